/*
 * Tests client_error_text, which turns a page client error into the sentence shown in settings.
 * Each case scripts one failing answer, fetches a small record through api::fetch with the
 * settings rules, and compares the resulting text.
 */
#include "api/fetch.hpp"
#include "api/request.hpp"
#include "page/settings/client.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using page::settings::client_error_text;

namespace {

// A minimal record with one defaulted field, used only to drive a fetch that decodes.
struct Profile {
    std::string name;
    static constexpr std::string_view record_name = "Profile";
    static constexpr auto record_fields() { return std::tuple {core::record::defaulted("name", &Profile::name)}; }
};

} // namespace

TEST(SettingsClient, EachFailureReadsAsItsOwnText)
{
    struct Case {
        int status;
        std::string body;
        std::string text;
    };
    // A 401 drops its detail. Other refusals show the status and the detail, or "unknown error"
    // for a body that is not JSON. A 200 body that cannot be parsed reads as not understood.
    const Case cases[] = {
        {401, R"({"detail":"revoked"})", "this device is no longer signed in"},
        {409, R"({"detail":"already deleting"})", "server refused the request (409): already deleting"},
        {422, R"({"detail":"bad date"})", "server refused the request (422): bad date"},
        {500, "<html>", "server refused the request (500): unknown error"},
        {200, "[", "the server's response could not be understood"},
    };
    test::FakeApi fake;
    auto client = page::settings::new_client(fake.base_url());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        fake.script("GET", "/device/profile", {.status = c.status, .body = c.body});
        // The request is built the way the page builds its own: a method, the base URL and path,
        // then the bearer credential.
        auto request = api::bearer_auth(api::make_request(api::Method::Get, client.base_url, "/device/profile"), "c");
        auto outcome = api::fetch<Profile>(client.http, request, page::settings::SETTINGS_RULES, {});
        ASSERT_FALSE(outcome);
        EXPECT_EQ(client_error_text(outcome.error()), c.text);
    }
    EXPECT_EQ(client_error_text(api::PageClientError::network("refused")), "could not reach the server");
}
