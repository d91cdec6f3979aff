/*
 * Tests get_today against a fake server. It checks that one GET goes to a fixed path with a bearer
 * header and no query. It also checks that every failure spreads the same error across profile,
 * series, data and animal while leaving lede and sections unset.
 */
#include "core/worker_cancel.hpp"
#include "page/today/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::today {
namespace {

using Kind = api::PageClientError::Kind;

// Each get() rescripts the reply and builds a new client, and the number 9 is passed as the
// request number.
class TodayRequest : public test::IsolatedTest {
protected:
    TodayMessage get(int status, std::string body)
    {
        api.script("GET", "/device/today", test::Script {.status = status, .body = std::move(body)});
        auto client = new_client(api.base_url());
        EXPECT_TRUE(client);
        return get_today(*client, core::SecretString("cred-123"), 9, core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(TodayRequest, SendsBearerGetWithoutQuery)
{
    auto message = get(200, test::api_fixture("today-full.json"));
    // The request number given to get_today comes back unchanged on the message.
    EXPECT_EQ(message.request, 9u);
    EXPECT_TRUE(message.profile && message.series && message.data && message.animal);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->raw_path, "/device/today");
    EXPECT_EQ(sent->query, "");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-123");
}

struct StatusCase {
    int status;
    const char* body;
    Kind kind;
    std::uint16_t api_status;
    const char* text;
};

class TodayStatus : public TodayRequest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(TodayStatus, EveryPartCarriesTheError)
{
    const auto& c = GetParam();
    auto message = get(c.status, c.body);
    ASSERT_FALSE(message.profile);
    EXPECT_EQ(message.profile.error().kind, c.kind);
    if (c.kind == Kind::Api) {
        EXPECT_EQ(message.profile.error().status, c.api_status);
    }
    if (c.text) {
        EXPECT_EQ(message.profile.error().text, c.text);
    }
    // The error is compared whole, so every part must carry an identical copy.
    EXPECT_EQ(message.series.error(), message.profile.error());
    EXPECT_EQ(message.data.error(), message.profile.error());
    EXPECT_EQ(message.animal.error(), message.profile.error());
    EXPECT_FALSE(message.lede.has_value());
    EXPECT_FALSE(message.sections.has_value());
}

// A 401 is SignedOut whatever its detail. A 422 with an empty body reads "unknown error", and a
// 500 keeps both its status and its detail. A 204 with no body and a 200 that fails decoding are
// both Malformed.
INSTANTIATE_TEST_SUITE_P(Cases, TodayStatus,
    ::testing::Values(StatusCase {401, R"({"detail":"revoked"})", Kind::SignedOut, 0, nullptr},
        StatusCase {422, "", Kind::Unprocessable, 0, "unknown error"},
        StatusCase {500, R"({"detail":"busy"})", Kind::Api, 500, "busy"},
        StatusCase {204, "", Kind::Malformed, 0, nullptr},
        StatusCase {200, R"({"unavailable":null})", Kind::Malformed, 0, nullptr}));

TEST(TodayClient, RefusesAnAddressThatIsNoHttpUrl)
{
    // A non-URL string and an empty string both fail client creation.
    EXPECT_FALSE(new_client("not a url"));
    EXPECT_FALSE(new_client(""));
}

} // namespace
} // namespace quendry::page::today
