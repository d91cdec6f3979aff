/*
 * Tests the money HTTP client against a fake API server. Each get_* call gets a scripted response,
 * and the last recorded request is checked for its method, raw and decoded path, query and bearer
 * header. A parameterised suite sends one scripted failure to all five endpoints and checks that
 * each classifies it into the same PageClientError kind, status and text. Clients come from
 * new_client, which refuses addresses that are not HTTP. A dead port shows that a refused
 * connection is a network error.
 */
#include "page/money/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::money {
namespace {

using Kind = api::PageClientError::Kind;

// Each test gets its own fake API and the credential "cred-7". The cancel token is never cancelled
// here, so every request runs to completion.
class MoneyRequest : public test::IsolatedTest {
protected:
    // Dereferences new_client's result unchecked, relying on api.base_url() being an HTTP address
    // that new_client accepts.
    MoneyClient client() { return *new_client(api.base_url()); }
    // If nothing was recorded, the EXPECT fails and a default request is returned, so later field
    // checks fail instead of crashing.
    test::RecordedRequest sent()
    {
        auto last = api.last_request();
        EXPECT_TRUE(last);
        return last.value_or(test::RecordedRequest {});
    }

    test::FakeApi api;
    core::SecretString credential {"cred-7"};
    core::CancelToken cancel;
};

TEST_F(MoneyRequest, RefusesAnAddressThatIsNotHttp)
{
    EXPECT_FALSE(new_client("file:///etc"));
    EXPECT_FALSE(new_client(""));
}

TEST_F(MoneyRequest, OverviewCarriesItsOneRangePair)
{
    api.script("GET", "/device/money/overview", {.body = test::api_fixture("money/overview-negative.json")});
    // "year" becomes the single pair range=year. The credential travels as a "Bearer cred-7"
    // authorization header.
    auto answer = get_overview(client(), credential, "year", cancel);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->linked.banks, 3u);
    auto request = sent();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.raw_path, "/device/money/overview");
    EXPECT_EQ(request.query, "range=year");
    EXPECT_EQ(request.header("authorization"), "Bearer cred-7");
}

TEST_F(MoneyRequest, ListsCarryNoQuery)
{
    api.script("GET", "/device/money/accounts", {.body = test::api_fixture("money/accounts-liabilities.json")});
    api.script("GET", "/device/money/recurring", {.body = test::api_fixture("money/recurring-forecast.json")});
    api.script("GET", "/device/money/spending", {.body = test::api_fixture("money/spending-november.json")});
    ASSERT_TRUE(get_accounts(client(), credential, cancel));
    EXPECT_EQ(sent().query, "");
    ASSERT_TRUE(get_recurring(client(), credential, cancel));
    EXPECT_EQ(sent().query, "");
    // With no month, spending sends no query at all rather than an empty month= pair.
    ASSERT_TRUE(get_spending(client(), credential, std::nullopt, cancel));
    EXPECT_EQ(sent().query, "");
    EXPECT_EQ(sent().header("authorization"), "Bearer cred-7");
}

TEST_F(MoneyRequest, SpendingMonthIsFormEncoded)
{
    api.script("GET", "/device/money/spending", {.body = test::api_fixture("money/spending-october.json")});
    // The space becomes '+' and '&' becomes %26, so the whole text stays one month value instead
    // of starting a second pair.
    ASSERT_TRUE(get_spending(client(), credential, std::string("2026-10 & more"), cancel));
    EXPECT_EQ(sent().query, "month=2026-10+%26+more");
}

TEST_F(MoneyRequest, AnAccountKeyStaysOneSegment)
{
    // "/", "?", "#" and "%" in a key would otherwise ask for another
    // resource or carry a query.
    api.script("GET", "/device/money/accounts/acct%2F42%3Fview%3Dfull%23top%2520x",
        {.body = test::api_fixture("money/sheet-credit.json")});
    auto answer = get_sheet(client(), credential, "acct/42?view=full#top%20x", cancel);
    ASSERT_TRUE(answer) << answer.error().text;
    auto request = sent();
    EXPECT_EQ(request.path, "/device/money/accounts/acct/42?view=full#top%20x");
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(answer->name, "Rewards <Visa> & Co");
}

// api_status is checked only when kind is Api, and a null text skips the text check.
struct StatusCase {
    const char* name;
    int status;
    const char* body;
    const char* content_type;
    Kind kind;
    std::uint16_t api_status;
    const char* text;
};

class MoneyStatus : public MoneyRequest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(MoneyStatus, ClassifiesEveryRequestAlike)
{
    const auto& c = GetParam();
    test::Script script {.status = c.status, .body = c.body, .content_type = c.content_type};
    // All five endpoints, including a sheet for key "k", get the same reply, so any difference in
    // classification shows up.
    for (const char* path : {"/device/money/overview", "/device/money/accounts", "/device/money/accounts/k",
             "/device/money/spending", "/device/money/recurring"})
        api.script("GET", path, script);
    auto money = client();
    std::vector<std::optional<api::PageClientError>> errors;
    // A success is stored as nullopt, so the ASSERT_TRUE below fails for any request that wrongly
    // succeeds.
    auto keep = [&](const auto& outcome) { errors.push_back(outcome ? std::nullopt : std::optional(outcome.error())); };
    keep(get_overview(money, credential, "quarter", cancel));
    keep(get_accounts(money, credential, cancel));
    keep(get_sheet(money, credential, "k", cancel));
    keep(get_spending(money, credential, std::nullopt, cancel));
    keep(get_recurring(money, credential, cancel));
    for (const auto& error : errors) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        if (c.kind == Kind::Api) {
            EXPECT_EQ(error->status, c.api_status);
        }
        if (c.text) {
            EXPECT_EQ(error->text, c.text);
        }
    }
}

// 401 is SignedOut whatever the body says. Other non-2xx statuses are Api with their status, and
// their text is the JSON detail, or "unknown error" when the body is not JSON. A 200 whose body is
// empty, not JSON, or JSON null is Malformed.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyStatus,
    ::testing::Values(
        StatusCase {"signed_out_with_body", 401, R"({"detail":"expired"})", "application/json", Kind::SignedOut, 0, ""},
        StatusCase {"html_error", 500, "<html>oops</html>", "text/html", Kind::Api, 500, "unknown error"},
        StatusCase {
            "not_found", 404, R"({"detail":"no such account"})", "application/json", Kind::Api, 404, "no such account"},
        StatusCase {"unprocessable_is_plain_api", 422, R"({"detail":"bad range"})", "application/json", Kind::Api, 422,
            "bad range"},
        StatusCase {"empty_body", 200, "", "application/json", Kind::Malformed, 0, nullptr},
        StatusCase {"not_json", 200, "hello", "text/plain", Kind::Malformed, 0, nullptr},
        StatusCase {"null_body", 200, "null", "application/json", Kind::Malformed, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoneyRequest, NoConnectionIsANetworkFailure)
{
    // Nothing listens on port 1 of the loopback address, so the connection is refused before any
    // HTTP status exists, and the error is classed as Network.
    auto dead = *new_client("http://127.0.0.1:1");
    auto answer = get_accounts(dead, credential, cancel);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, Kind::Network);
}

} // namespace
} // namespace quendry::page::money
