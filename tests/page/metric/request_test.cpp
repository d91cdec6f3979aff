/*
 * Tests the metric page's HTTP layer. new_data_client and new_series_client build clients from a
 * base URL. get_data and get_series send bearer GETs to a FakeApi and either decode the answer or
 * classify the failure. series_span computes the window for the series query. Each test first
 * scripts the fake route, then builds the client, then calls, and finally inspects the recorded
 * request.
 */
#include "core/worker_cancel.hpp"
#include "page/metric/request.hpp"
#include "page/metric/span.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::metric {
namespace {

using Kind = api::PageClientError::Kind;
using namespace std::chrono;

class MetricRequest : public test::IsolatedTest {
protected:
    // Scripts /device/data with the given status and body before any request is sent, then calls
    // with a fixed credential and a fresh cancel token. EXPECT_TRUE is used because ASSERT_* needs
    // a void function.
    DataOutcome data(int status, std::string body)
    {
        api.script("GET", "/device/data", test::Script {.status = status, .body = std::move(body)});
        auto client = new_data_client(api.base_url());
        EXPECT_TRUE(client);
        return get_data(*client, core::SecretString("cred-1"), core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(MetricRequest, DataIsABearerGetWithoutQuery)
{
    auto answer = data(200, test::api_fixture("metric/data-mixed.json"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->sources.size(), 5u);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->raw_path, "/device/data");
    EXPECT_EQ(sent->query, "");
    // The secret is sent as the bearer token.
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-1");
}

// With now at 15:00 on the 12th and 90 days, the window is midnight on 14 September up to midnight
// on the 13th. The parameters go out in the order from, to, source. Form encoding turns ':' into
// %3A, '+' into %2B, a space into '+' and '&' into %26, so the source text cannot split the query.
TEST_F(MetricRequest, SeriesQueryIsFormEncodedInOrder)
{
    api.script("GET", "/device/series", test::Script {.body = test::api_fixture("metric/series-gaps.json")});
    auto client = new_series_client(api.base_url());
    ASSERT_TRUE(client);
    auto span = series_span(sys_days(2026y / 12 / 12) + 15h, 90);
    auto answer = get_series(*client, core::SecretString("cred-2"), span, "apple health&co", core::CancelToken());
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->series.size(), 3u);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->raw_path, "/device/series");
    EXPECT_EQ(sent->query,
        "from=2026-09-14T00%3A00%3A00%2B00%3A00&to=2026-12-13T00%3A00%3A00%2B00%3A00&source=apple+health%26co");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-2");
}

struct StatusCase {
    int status;
    std::string body;
    Kind kind;
    std::uint16_t api_status;
    const char* text;
};

// Reuses MetricRequest's fake server and data helper for each status case.
class MetricStatus : public MetricRequest, public ::testing::WithParamInterface<StatusCase> { };

// The HTTP status is compared only for the Api kind. The text is compared only when the case
// supplies one.
TEST_P(MetricStatus, ClassifiesTheAnswer)
{
    const auto& c = GetParam();
    auto answer = data(c.status, c.body);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, c.kind);
    if (c.kind == Kind::Api) {
        EXPECT_EQ(answer.error().status, c.api_status);
    }
    if (c.text) {
        EXPECT_EQ(answer.error().text, c.text);
    }
}

// 401 becomes SignedOut. 422 becomes Unprocessable carrying the server's detail, or "unknown
// error" when the detail is empty. Other error statuses become Api with status and detail. A 200
// whose body does not decode becomes Malformed.
INSTANTIATE_TEST_SUITE_P(Cases, MetricStatus,
    ::testing::Values(StatusCase {401, R"({"detail":"revoked"})", Kind::SignedOut, 0, nullptr},
        StatusCase {422, test::api_fixture("metric/error-422.json"), Kind::Unprocessable, 0, "source is not known"},
        StatusCase {422, R"({"detail":""})", Kind::Unprocessable, 0, "unknown error"},
        StatusCase {503, R"({"detail":"busy"})", Kind::Api, 503, "busy"},
        StatusCase {200, test::api_fixture("metric/data-malformed.json"), Kind::Malformed, 0, nullptr},
        StatusCase {200, "not json", Kind::Malformed, 0, nullptr}));

// A non-HTTP scheme and an empty address both fail at construction, before any request.
TEST(MetricClient, RefusesAnAddressThatIsNoHttpUrl)
{
    EXPECT_FALSE(new_data_client("ftp://x"));
    EXPECT_FALSE(new_series_client(""));
}

struct SpanCase {
    sys_seconds now;
    std::uint64_t range;
    const char* from;
    const char* to;
};

class SeriesSpanCases : public ::testing::TestWithParam<SpanCase> { };

// The end is the midnight after now's UTC day, and the start lies range days earlier. For example,
// 13 December minus 30 days is 13 November. In 2028, 2 March minus 30 days crosses the 29-day
// February and lands on 1 February.
TEST_P(SeriesSpanCases, WholeUtcDaysEndingToday)
{
    const auto& c = GetParam();
    EXPECT_EQ(series_span(c.now, c.range), (SeriesSpan {c.from, c.to}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesSpanCases,
    ::testing::Values(
        SpanCase {sys_days(2026y / 12 / 12) + 9h, 30, "2026-11-13T00:00:00+00:00", "2026-12-13T00:00:00+00:00"},
        SpanCase {sys_days(2026y / 12 / 12), 90, "2026-09-14T00:00:00+00:00", "2026-12-13T00:00:00+00:00"},
        SpanCase {sys_days(2026y / 12 / 12) + 23h + 59min + 59s, 365, "2025-12-13T00:00:00+00:00",
            "2026-12-13T00:00:00+00:00"},
        SpanCase {sys_days(2026y / 12 / 31) + 12h, 30, "2026-12-02T00:00:00+00:00", "2027-01-01T00:00:00+00:00"},
        SpanCase {sys_days(2028y / 3 / 1) + 1h, 30, "2028-02-01T00:00:00+00:00", "2028-03-02T00:00:00+00:00"}));

} // namespace
} // namespace quendry::page::metric
