/*
 * Checks that learning the privacy namespace fetches the device profile with the device credential
 * and turns the profile's numeric id into a key joined with this installation's id. It also checks
 * that bad profiles and failed requests come back as export errors of the right kind. Each test
 * scripts the profile endpoint on the `api` member, then calls `learn`, which builds
 * `NamespaceInputs` and runs `learn_namespace` with a fresh cancel token. The installation id kept
 * in storage is what makes two learns give the same key.
 */
#include "page/settings/privacy/namespace_job.hpp"
#include "storage/installation_id.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

using namespace quendry;
namespace privacy = page::settings::privacy;
using localdata::export_::ExportError;

namespace {

class PrivacyNamespaceTest : public test::IsolatedTest {
protected:
    // Scripts the GET reply first, then runs `learn_namespace` once with sweeping allowed.
    // `status` defaults to 200, so only the failure test passes it.
    privacy::NamespaceOutcome learn(const std::string& profile, int status = 200)
    {
        api.script("GET", "/device/profile", {.status = status, .body = profile});
        // The client points at the scripted API's base URL, so the scripted profile is the reply
        // `learn_namespace` reads.
        privacy::NamespaceInputs in {.client = localdata::export_::new_client(api.base_url()),
            .credential = core::SecretString("cred-n"),
            .dirs = localdata::export_::copy::local_dirs_from_env(),
            .sweep_allowed = true};
        return privacy::learn_namespace(in, core::CancelToken());
    }

    // Records every request it receives; the first test reads the last one back to check the path
    // and header.
    test::FakeApi api;
};

} // namespace

TEST_F(PrivacyNamespaceTest, KeyJoinsTheInstallationAndTheAccountNumber)
{
    auto outcome = learn(R"({"id":4711,"handle":"ada"})");
    // On failure, the streamed kind number shows which failure branch was taken.
    ASSERT_TRUE(outcome) << static_cast<int>(outcome.error().kind);
    auto installation = storage::load_installation_id();
    ASSERT_TRUE(installation);
    // The expected key is `namespace_key` of the stored installation id and 4711, so an
    // installation id must exist after `learn_namespace` returns.
    EXPECT_EQ(*outcome, storage::namespace_key(*installation, 4711));
    // The learned key is expected to be exactly 24 characters long.
    EXPECT_EQ(outcome->size(), 24u);
    // The profile is asked for with the device credential.
    auto requests = api.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/device/profile");
    // The header is looked up under its lower-case name.
    auto auth = requests.back().headers.find("authorization");
    ASSERT_NE(auth, requests.back().headers.end());
    EXPECT_EQ(auth->second, "Bearer cred-n");
    // Learned twice, the key stays the same: the installation id is kept.
    EXPECT_EQ(*learn(R"({"id":4711})"), *outcome);
}

TEST_F(PrivacyNamespaceTest, AProfileWithoutAUsableIdIsMalformed)
{
    // No entry gives an unsigned integer id at the top level: the id is missing, a string, a
    // float, negative, the largest 64-bit unsigned value, null, inside an array, or nested under
    // another key. Every one must be rejected as malformed.
    const char* profiles[] = {
        R"({"handle":"ada"})",
        R"({"id":"4711"})",
        R"({"id":4711.0})",
        R"({"id":-3})",
        R"({"id":18446744073709551615})",
        R"({"id":null})",
        R"([4711])",
        R"({"user":{"id":4711}})",
    };
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        auto outcome = learn(profile);
        ASSERT_FALSE(outcome);
        // A bad profile is reported as an Export failure wrapping `ExportError::malformed()`, not
        // as some other namespace failure.
        EXPECT_EQ(outcome.error().kind, privacy::NamespaceFailure::Kind::Export);
        EXPECT_EQ(outcome.error().error, ExportError::malformed());
    }
}

TEST_F(PrivacyNamespaceTest, RequestFailuresKeepTheirKind)
{
    // A 401 reply maps to SignedOut whatever detail the body carries.
    auto refused = learn(R"({"detail":"revoked"})", 401);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error.kind, ExportError::Kind::SignedOut);

    api.script("GET", "/device/profile", {.status = 200, .body = "{}"});
    // This client targets a loopback port with nothing expected to answer, so the request fails
    // before any reply. `sweep_allowed` is left at its default.
    privacy::NamespaceInputs in {.client = localdata::export_::new_client(std::string("http://127.0.0.1:9")),
        .credential = core::SecretString("cred-n"),
        .dirs = localdata::export_::copy::local_dirs_from_env()};
    auto unreachable = privacy::learn_namespace(in, core::CancelToken());
    ASSERT_FALSE(unreachable);
    // A connection failure keeps the Network kind rather than collapsing into malformed.
    EXPECT_EQ(unreachable.error().error.kind, ExportError::Kind::Network);
}
