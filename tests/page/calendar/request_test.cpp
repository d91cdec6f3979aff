#include "core/worker_cancel.hpp"
#include "page/calendar/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::calendar {
namespace {

using Kind = api::PageClientError::Kind;
using namespace std::chrono;

class CalendarRequest : public test::IsolatedTest {
protected:
    AgendaOutcome get(int status, std::string body)
    {
        api.script("GET", "/device/calendar/agenda", test::Script {.status = status, .body = std::move(body)});
        auto client = new_client(api.base_url());
        EXPECT_TRUE(client);
        return get_agenda(*client, core::SecretString("cred-7"), {"2026-12-07", "2026-12-14"}, core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(CalendarRequest, SendsBearerGetWithTheSpanInOrder)
{
    auto window = get(200, test::api_fixture("calendar/busy-week.json"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->events.size(), 7u);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->raw_path, "/device/calendar/agenda");
    EXPECT_EQ(sent->query, "from=2026-12-07&to=2026-12-14");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-7");
}

struct StatusCase {
    int status;
    const char* body;
    Kind kind;
    std::uint16_t api_status;
    const char* text;
};

class CalendarStatus : public CalendarRequest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(CalendarStatus, BecomesItsError)
{
    const auto& c = GetParam();
    auto outcome = get(c.status, c.body);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, c.kind);
    if (c.kind == Kind::Api) {
        EXPECT_EQ(outcome.error().status, c.api_status);
    }
    if (c.text) {
        EXPECT_EQ(outcome.error().text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarStatus,
    ::testing::Values(StatusCase {401, R"({"detail":"revoked"})", Kind::SignedOut, 0, nullptr},
        StatusCase {
            422, R"({"detail":"from must come before to"})", Kind::Unprocessable, 0, "from must come before to"},
        StatusCase {500, R"({"detail":"busy"})", Kind::Api, 500, "busy"},
        StatusCase {200, R"({"events":[{"title":null}]})", Kind::Malformed, 0, nullptr},
        StatusCase {200, "not json", Kind::Malformed, 0, nullptr}));

TEST(CalendarClient, RefusesAnAddressThatIsNoHttpUrl)
{
    EXPECT_FALSE(new_client("file:///etc"));
    EXPECT_FALSE(new_client(""));
}

struct SpanCase {
    sys_seconds now;
    const char* from;
    const char* to;
};

class CalendarSpan : public ::testing::TestWithParam<SpanCase> { };

// The span follows the UTC date, whatever the computer's zone says.
TEST_P(CalendarSpan, AWeekBackAndFortySixDaysAhead)
{
    auto span = agenda_span(GetParam().now);
    EXPECT_EQ(span, (AgendaSpan {GetParam().from, GetParam().to}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarSpan,
    ::testing::Values(SpanCase {sys_days(2026y / 12 / 13) + 13h, "2026-12-06", "2027-01-28"},
        SpanCase {sys_days(2026y / 12 / 13) + 23h + 59min, "2026-12-06", "2027-01-28"},
        SpanCase {sys_days(2024y / 3 / 1), "2024-02-23", "2024-04-16"}));

} // namespace
} // namespace quendry::page::calendar
