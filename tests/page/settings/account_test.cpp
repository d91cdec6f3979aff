/*
 * Tests the settings account requests against a fake server scripted per method and path:
 * fetch_profile, put_ai_processing and request_account_deletion. Each case scripts one answer,
 * sends the request with a bearer credential, and checks either the decoded value or the
 * classified error. last_request then shows what was actually sent. A final test points a client
 * at a server that no longer runs, to get network errors.
 */
#include "page/settings/account.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace quendry;
using namespace quendry::page::settings;
using Kind = AccountError::Kind;

namespace {

// Each test gets its own fake server and a client bound to its base URL.
class AccountRequests : public ::testing::Test {
protected:
    test::FakeApi fake;
    SettingsClient client = new_client(fake.base_url());
};

std::string fixture(const char* name)
{
    // Fixtures are read from the settings folder of the API fixtures.
    return test::api_fixture(std::string("settings/") + name);
}

} // namespace

TEST_F(AccountRequests, ProfileDecodesByItsFieldRules)
{
    struct Case {
        const char* fixture;
        bool decodes;
    };
    const Case cases[] = {
        {"profile-ada.json", true},
        {"profile-minimal.json", true},
        {"profile-no-name.json", false},
        {"profile-twice.json", false},
    };
    // One client serves every case, and each case replaces the scripted answer for the profile
    // path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        fake.script("GET", "/device/profile", {.body = fixture(c.fixture)});
        auto outcome = fetch_profile(client, "cred-1", {});
        EXPECT_EQ(outcome.has_value(), c.decodes);
        if (!c.decodes) {
            ASSERT_FALSE(outcome);
            // A profile that cannot be decoded fails as PageClientError Malformed, not as an
            // AccountError.
            EXPECT_EQ(outcome.error().kind, api::PageClientError::Kind::Malformed);
        }
    }
    // After the loop this is the last case's request; the check shows the credential is sent as a
    // bearer header.
    auto request = fake.last_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("authorization"), "Bearer cred-1");

    fake.script("GET", "/device/profile", {.body = fixture("profile-ada.json")});
    auto ada = fetch_profile(client, "c", {});
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->handle, "ada");
    EXPECT_EQ(ada->ai_processing, AiChoice::Granted);
    EXPECT_FALSE(ada->deletion_scheduled_for);

    fake.script("GET", "/device/profile", {.body = fixture("profile-minimal.json")});
    auto minimal = fetch_profile(client, "c", {});
    ASSERT_TRUE(minimal);
    // In the minimal profile, absent optional fields stay empty and the timezone defaults to an
    // empty string.
    EXPECT_FALSE(minimal->handle);
    EXPECT_FALSE(minimal->ai_processing);
    EXPECT_EQ(minimal->timezone, "");
    EXPECT_FALSE(minimal->twin_reads_correspondence);
}

TEST_F(AccountRequests, AiProcessingSendsTheChoiceAndClassifiesTheAnswer)
{
    struct Case {
        int status;
        std::string body;
        std::optional<AccountError> error;
    };
    // Any 200 or 204 counts as saved without reading the body, even text that is not JSON. A 401
    // is SignedOut with an empty detail whatever the body says. Other failures carry the body's
    // detail, or "unknown error" when it is missing or empty. Deletion refusals stay plain Api
    // errors here.
    const Case cases[] = {
        {200, "", std::nullopt},
        {204, "", std::nullopt},
        {200, "not json at all", std::nullopt},
        {401, R"({"detail":"revoked"})", AccountError {Kind::SignedOut, 401, ""}},
        {429, fixture("error-rate-limited.json"), AccountError {Kind::Api, 429, "rate_limited"}},
        // Only the deletion request singles these details out.
        {403, fixture("error-deletion-pending.json"), AccountError {Kind::Api, 403, "deletion_pending"}},
        {422, fixture("error-age-ineligible.json"), AccountError {Kind::Api, 422, "age_ineligible"}},
        {500, "<html>", AccountError {Kind::Api, 500, "unknown error"}},
        {500, R"({"detail":""})", AccountError {Kind::Api, 500, "unknown error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        fake.script("PUT", "/device/account/ai-processing", {.status = c.status, .body = c.body});
        auto outcome = put_ai_processing(client, "cred-2", AiChoice::Declined, {});
        if (c.error) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), *c.error);
        } else {
            EXPECT_TRUE(outcome);
        }
    }
    fake.script("PUT", "/device/account/ai-processing", {.status = 200});
    ASSERT_TRUE(put_ai_processing(client, "cred-2", AiChoice::Granted, {}));
    auto request = fake.last_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "PUT");
    // The body is compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(request->body), nlohmann::json({{"choice", "granted"}}));
    EXPECT_EQ(request->header("authorization"), "Bearer cred-2");
}

TEST_F(AccountRequests, DeletionSinglesOutItsRefusals)
{
    struct Case {
        int status;
        std::string body;
        std::optional<AccountError> error;
    };
    // A 200 without the scheduled date is Malformed. Each of the three known refusals gets its own
    // kind only with its matching status and detail, while any other detail, and rate limiting,
    // stays an Api error.
    const Case cases[] = {
        {200, fixture("deletion-scheduled.json"), std::nullopt},
        {200, "{}", AccountError {Kind::Malformed}},
        {401, "", AccountError {Kind::SignedOut, 401, ""}},
        {403, fixture("error-deletion-pending.json"), AccountError {Kind::DeletionPending, 403, "deletion_pending"}},
        {403, R"({"detail":"forbidden"})", AccountError {Kind::Api, 403, "forbidden"}},
        {422, fixture("error-age-ineligible.json"), AccountError {Kind::AgeIneligible, 422, "age_ineligible"}},
        {422, fixture("error-invalid-birth-date.json"),
            AccountError {Kind::InvalidBirthDate, 422, "invalid_birth_date"}},
        {422, R"({"detail":"other"})", AccountError {Kind::Api, 422, "other"}},
        {429, fixture("error-rate-limited.json"), AccountError {Kind::Api, 429, "rate_limited"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body);
        fake.script("POST", "/device/account/deletion", {.status = c.status, .body = c.body});
        auto outcome = request_account_deletion(client, "cred-3", {});
        if (!c.error) {
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->deletion_scheduled_for, "2027-01-12T10:00:00Z");
            continue;
        }
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, c.error->kind);
        // Malformed is compared by kind alone, because its status and detail are not fixed by
        // these cases.
        if (c.error->kind != Kind::Malformed) {
            EXPECT_EQ(outcome.error(), *c.error);
        }
    }
    auto request = fake.last_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // The deletion request is a POST with an empty body.
    EXPECT_EQ(request->body, "");
}

TEST(AccountRequestsOffline, AnUnreachableServerIsANetworkError)
{
    std::string base;
    {
        // The fake server ends with this block, so the client gets the address of a server that no
        // longer runs.
        test::FakeApi gone;
        base = gone.base_url();
    }
    auto client = new_client(base);
    auto saved = put_ai_processing(client, "c", AiChoice::Granted, {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, Kind::Network);
    auto deleted = request_account_deletion(client, "c", {});
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().kind, Kind::Network);
    auto profile = fetch_profile(client, "c", {});
    ASSERT_FALSE(profile);
    // Profile failures use PageClientError's kinds, while the other two requests use
    // AccountError's.
    EXPECT_EQ(profile.error().kind, api::PageClientError::Kind::Network);
}
