/*
 * Tests the connectors-sync request and the toast text built from its outcome. The fixture scripts
 * the fake server's reply for one POST path, builds a client against it and returns the parsed
 * outcome. Tests check that outcome directly and through sync_result_text. Parameterized cases map
 * each status and body pair to the exact toast, covering empty, push-only, undecodable and error
 * replies.
 */
#include "core/worker_cancel.hpp"
#include "page/sources/sync_text.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::sources {
namespace {

using Error = api::PageClientError;

// Each post() rescripts the reply and builds a new client. The api field outlives the call, so
// last_request can still be read after post returns.
class SyncRequest : public test::IsolatedTest {
protected:
    SyncOutcome post(int status, std::string body)
    {
        api.script("POST", "/device/connectors/sync", test::Script {.status = status, .body = std::move(body)});
        auto client = new_client(api.base_url());
        EXPECT_TRUE(client);
        return post_connectors_sync(*client, core::SecretString("cred-9"), core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(SyncRequest, SendsBearerPostWithoutBody)
{
    auto outcome = post(200, test::api_fixture("sources/sync-partial.json"));
    ASSERT_TRUE(outcome);
    // The queued list holds two sources, but queued_accounts says 3, and the toast uses the
    // account count.
    EXPECT_EQ(outcome->queued, (std::vector<std::string> {"oura", "strava"}));
    EXPECT_EQ(outcome->queued_accounts, 3u);
    EXPECT_EQ(sync_result_text(outcome), "Fetching 3 sources now.");
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->raw_path, "/device/connectors/sync");
    // The request carries no body, and the credential travels only in the authorization header as
    // a bearer token.
    EXPECT_EQ(sent->body, "");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-9");
}

struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    const char* toast;
};

class SyncAnswer : public SyncRequest, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(SyncAnswer, BecomesTheToast)
{
    EXPECT_EQ(sync_result_text(post(GetParam().status, GetParam().body)), GetParam().toast);
}

// The toast counts queued_accounts, not the queued list, so a missing count reads "0 sources" even
// though one source is queued. A repeated key and a negative count are both refused by decoding
// and give the generic text. A non-empty detail is shown verbatim for any error status. An empty
// detail falls back to "unknown error", and 401 has its own message.
INSTANTIATE_TEST_SUITE_P(Cases, SyncAnswer,
    ::testing::Values(AnswerCase {"empty_object", 200, "{}", "Nothing linked yet."},
        AnswerCase {"one", 200, R"({"queued":["oura"],"queued_accounts":1})", "Fetching 1 source now."},
        AnswerCase {"accounts_missing", 200, R"({"queued":["oura"]})", "Fetching 0 sources now."},
        AnswerCase {"push_only", 202, R"({"queued":[],"push":["apple_health"]})",
            "Nothing to fetch — your linked sources push to us."},
        AnswerCase {
            "repeated_key", 200, R"({"queued":[],"queued":["a"]})", "The server's response could not be understood."},
        AnswerCase {"negative_accounts", 200, R"({"queued":["a"],"queued_accounts":-1})",
            "The server's response could not be understood."},
        AnswerCase {"forbidden_detail", 403, R"({"detail":"Syncing is paused for this account."})",
            "Syncing is paused for this account."},
        AnswerCase {"empty_detail", 500, R"({"detail":""})", "unknown error"},
        AnswerCase {"signed_out", 401, "{}", "This device is no longer signed in."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncText, NetworkFailure)
{
    // A network error gets a fixed message, whatever text it carries.
    EXPECT_EQ(sync_result_text(std::unexpected(Error::network("refused"))), "Couldn't reach the server.");
}

} // namespace
} // namespace quendry::page::sources
