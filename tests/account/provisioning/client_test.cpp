#include "account/provisioning/client.hpp"
#include "api/client_error.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using account::provisioning::post_credential_action;
using Kind = api::ClientError::Kind;

TEST(CredentialAction, ClassifiesEveryStatusAsTheSignInClientDoes)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<api::ClientError> error; // none: ok == true
    };
    const Case cases[] = {
        {"verified", 200, R"({"ok":true})", {}},
        {"2xx without ok", 200, R"({})", api::ClientError::malformed("")},
        {"2xx not JSON", 200, "ok", api::ClientError::malformed("")},
        {"401 is only Api here", 401, R"({"detail":"revoked"})", api::ClientError::api(401, "revoked")},
        {"empty detail is kept", 409, R"({"detail":""})", api::ClientError::api(409, "")},
        {"missing detail", 500, R"({})", api::ClientError::api(500, "unknown error")},
        {"HTML body", 503, "<html>", api::ClientError::api(503, "unknown error")},
    };
    test::FakeApi fake;
    auto client = account::provisioning::new_client(fake.base_url());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.script("POST", "/device/linux/verify", {.status = c.status, .body = c.body});
        auto outcome = post_credential_action("verify", client.base_url, client.long_client, "cred-1", {});
        auto sent = fake.last_request();
        EXPECT_EQ(sent->header("authorization"), "Bearer cred-1");
        EXPECT_EQ(sent->body, "");
        if (!c.error) {
            ASSERT_TRUE(outcome) << api::debug_text(outcome.error());
            EXPECT_TRUE(outcome->ok);
            continue;
        }
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, c.error->kind) << api::debug_text(outcome.error());
        if (c.error->kind == Kind::Api) {
            EXPECT_EQ(outcome.error(), *c.error);
        }
    }
}

TEST(CredentialAction, RevokeGoesToItsOwnPath)
{
    test::FakeApi fake;
    fake.script("POST", "/device/linux/revoke", {.body = R"({"ok":true})"});
    auto client = account::provisioning::new_client(fake.base_url());
    EXPECT_TRUE(post_credential_action("revoke", client.base_url, client.short_client, "c", {}));
    EXPECT_EQ(fake.last_request()->raw_path, "/device/linux/revoke");
}

TEST(ClientErrorText, NamesTheVariantsAndFields)
{
    EXPECT_EQ(api::debug_text(api::ClientError::network("refused")), R"(Network("refused"))");
    EXPECT_EQ(api::debug_text(api::ClientError::api(500, "a \"b\"")), R"(Api { status: 500, detail: "a \"b\"" })");
    EXPECT_EQ(api::debug_text(api::ClientError::malformed("eof")), R"(Malformed("eof"))");
}
