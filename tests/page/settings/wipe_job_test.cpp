// The removal job against the real gnome-keyring on the test's private bus,
// the loopback fake device API and a local copy on disk.
#include "localdata/copy_fixture.hpp"
#include "page/settings/wipe.hpp"
#include "support/fake_api.hpp"
#include "support/folder_rights.hpp"
#include "support/keyring.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendry;
using namespace quendry::page::settings;
namespace fs = std::filesystem;
namespace keyring = quendry::test::keyring;

namespace {

// The keyring item created in SetUp holds this credential on the second line of its secret, and
// the revoke request is expected to send it as a bearer token.
const std::string CREDENTIAL = "cred-WIPE-42aa";
const std::vector<std::string> CONFIG_FILES = {"local-data.json", "local-sources.json", "desktop.json"};
// Together with CONFIG_FILES, these are the files a wipe must remove.
const std::vector<std::string> STATE_FILES
    = {"onboarding.json", "navigation.json", "today-record.json", "installation-id"};
// Files SetUp writes that must survive every wipe; `expect_everything_gone` checks both.
const std::vector<std::string> KEPT = {"analytics.json", "crash.json"};

class WipeJobTest : public keyring::KeyringTest {
protected:
    // The keyring fixture is set up before the credential item is created in it. Because SetUp
    // only writes files and creates the item, calling it again restores whatever an earlier run
    // removed.
    void SetUp() override
    {
        KeyringTest::SetUp();
        keyring::create_credential_item("0123456789abcdef0123456789abcdef\n" + CREDENTIAL);
        copy = test::write_fixture_copy({.datasets = {{"heart_rate", "heart_rate.json", "[]"}}});
        dirs = storage::resolve_app_dirs();
        for (const auto& name : CONFIG_FILES)
            test::write_file(*dirs.config / name, "{}");
        fs::create_directories(*dirs.state);
        for (const auto& name : STATE_FILES)
            test::write_file(*dirs.state / name, "{}");
        test::write_file(*dirs.config / "analytics.json", R"({"allowed":true})");
        test::write_file(*dirs.state / "crash.json", "{}");
    }
    void TearDown() override
    {
        keyring::delete_credential_items();
        KeyringTest::TearDown();
    }

    // A credential of nullopt models a signed-out device. An empty base URL means the member
    // `api`. The copy is opened from `dirs` on each call, so a copy a test rewrote beforehand is
    // the one wiped.
    WipeMessage run(std::optional<std::string> credential = CREDENTIAL, std::string base_url = {})
    {
        WipeInputs inputs {.credential = std::nullopt,
            .dirs = dirs,
            .copy = open_copy_for_wipe(dirs),
            .client = account::provisioning::new_client(base_url.empty() ? api.base_url() : base_url)};
        // The credential is set only when one is given, so `run(std::nullopt)` takes the path
        // where no revoke is sent.
        if (credential) inputs.credential = core::SecretString(*credential);
        return wipe_local_state(inputs, core::CancelToken());
    }
    std::size_t revokes() const
    {
        std::size_t n = 0;
        // Adding the comparison's bool counts 1 for each revoke POST.
        for (const auto& r : api.requests())
            n += r.method == "POST" && r.path == "/device/linux/revoke";
        return n;
    }
    // A full wipe clears all six failure flags, empties the keyring, removes the copy's generation
    // folder and current.json along with every listed file, and keeps analytics.json and
    // crash.json.
    void expect_everything_gone(const WipeMessage& m)
    {
        EXPECT_FALSE(m.keyring_failed);
        EXPECT_FALSE(m.copy_failed);
        EXPECT_FALSE(m.local_data_failed);
        EXPECT_FALSE(m.local_sources_failed);
        EXPECT_FALSE(m.preferences_failed);
        EXPECT_FALSE(m.identity_failed);
        EXPECT_TRUE(keyring::credential_items().empty());
        EXPECT_FALSE(fs::exists(copy.gen_dir));
        EXPECT_FALSE(fs::exists(copy.dirs.copy_root / "current.json"));
        for (const auto& name : CONFIG_FILES)
            EXPECT_FALSE(fs::exists(*dirs.config / name)) << name;
        for (const auto& name : STATE_FILES)
            EXPECT_FALSE(fs::exists(*dirs.state / name)) << name;
        EXPECT_TRUE(fs::exists(*dirs.config / "analytics.json"));
        EXPECT_TRUE(fs::exists(*dirs.state / "crash.json"));
    }

    test::FakeApi api;
    test::FixtureCopy copy;
    storage::AppDirs dirs;
};

} // namespace

TEST_F(WipeJobTest, RevokeAnswersAndWhatTheyMean)
{
    struct Case {
        const char* name;
        std::optional<test::Script> answer; // none: the server is unreachable
        RevokeOutcome revoke;
    };
    // A 401 counts as confirmed, because the server no longer accepts that credential. A server
    // error, an undecodable body or no answer leaves the revoke unconfirmed. The local removal
    // must finish in every case.
    const Case cases[] = {
        {"accepted", test::Script {.body = R"({"ok":true})"}, RevokeOutcome::Confirmed},
        {"credential unknown", test::Script {.status = 401, .body = R"({"detail":"revoked"})"},
            RevokeOutcome::Confirmed},
        {"server error", test::Script {.status = 500, .body = R"({"detail":"boom"})"}, RevokeOutcome::NotConfirmed},
        {"undecodable", test::Script {.body = "not json"}, RevokeOutcome::NotConfirmed},
        {"unreachable", std::nullopt, RevokeOutcome::NotConfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs SetUp again so each case starts with the item and files present. `api` keeps its
        // earlier requests, so revokes are counted relative to `before`.
        SetUp();
        auto before = revokes();
        std::string base;
        if (c.answer) {
            api.script("POST", "/device/linux/revoke", *c.answer);
        } else {
            // A port nobody listens on.
            base = test::FakeApi().base_url();
        }
        auto m = run(CREDENTIAL, base);
        EXPECT_EQ(m.revoke, c.revoke);
        expect_everything_gone(m);
        if (c.answer) {
            // Exactly one revoke is sent per run when the server answers.
            ASSERT_EQ(revokes(), before + 1);
            EXPECT_EQ(api.last_request()->header("authorization"), "Bearer " + CREDENTIAL);
        }
        // Everything local went in each case, so the title depends only on the revoke outcome.
        EXPECT_EQ(wipe_result(m).title,
            c.revoke == RevokeOutcome::Confirmed
                ? "This computer no longer holds your data or credentials."
                : "You're signed out here, but we couldn't confirm the server revoked this device. It may still "
                  "be able to sign back in from elsewhere.");
    }
}

TEST_F(WipeJobTest, SignedOutRemovesEverythingWithoutARevoke)
{
    // Without a credential no revoke is sent, and the wipe still counts as complete.
    auto m = run(std::nullopt);
    EXPECT_EQ(m.revoke, RevokeOutcome::NotAttempted);
    EXPECT_EQ(revokes(), 0u);
    expect_everything_gone(m);
    EXPECT_TRUE(wipe_result(m).complete);
}

TEST_F(WipeJobTest, NothingThereIsNoFailure)
{
    keyring::delete_credential_items();
    // A keyring with no item to delete is not reported as a keyring failure.
    ASSERT_TRUE(run(std::nullopt).keyring_failed == false);
    // A second run finds nothing at all.
    auto again = run(std::nullopt);
    // The second run also finds no copy and no files, and still reports no failure.
    expect_everything_gone(again);
    EXPECT_EQ(wipe_result(again).title, "This computer no longer holds your data or credentials.");
}

TEST_F(WipeJobTest, ChosenFolderGoesWithTheCopy)
{
    // The chosen folder sits inside a parent. The wipe must delete the chosen folder itself but
    // leave that parent in place.
    auto chosen = env.root() / "disk" / "Quendry local copy";
    copy = test::write_fixture_copy({.location = chosen.string()});
    auto m = run();
    EXPECT_EQ(m.copy_folder, chosen);
    EXPECT_FALSE(m.copy_failed);
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_TRUE(fs::exists(env.root() / "disk"));
}

TEST_F(WipeJobTest, UnreachableKeyringIsReportedFirstAndTheRestStillGoes)
{
    // A default alias of "/" makes the keyring unreachable. It is restored straight after `run`,
    // before any check, so TearDown can reach the keyring again.
    keyring::set_default_alias("/");
    auto m = run();
    keyring::set_default_alias(login);
    EXPECT_TRUE(m.keyring_failed);
    // No revoke reply is scripted here and the outcome is expected to be NotConfirmed, so the
    // title carries both the keyring and the revoke sentences.
    EXPECT_EQ(m.revoke, RevokeOutcome::NotConfirmed);
    EXPECT_FALSE(m.copy_failed);
    for (const auto& name : STATE_FILES)
        EXPECT_FALSE(fs::exists(*dirs.state / name)) << name;
    EXPECT_EQ(wipe_result(m).title,
        "Couldn't remove everything: your keyring credential may still be here. We couldn't confirm the server "
        "revoked this device.");
}

TEST_F(WipeJobTest, ReadOnlyConfigurationFolderLeavesItsFilesAndSaysSo)
{
    // The revoke is scripted to succeed, so the only failures left come from the read-only folder.
    api.script("POST", "/device/linux/revoke", test::Script {.body = R"({"ok":true})"});
    ::chmod(dirs.config->c_str(), 0500);
    WipeMessage m;
    {
        test::WithoutFolderRights rights;
        // When the process can still write in a 0500 folder, the folder is made writable again and
        // the test is skipped.
        if (test::can_write_in(*dirs.config)) {
            ::chmod(dirs.config->c_str(), 0700);
            GTEST_SKIP() << "running with rights over every folder";
        }
        m = run();
    }
    ::chmod(dirs.config->c_str(), 0700);
    // All three configuration files stay. The state files and the keyring item still go, because
    // one folder failing does not stop the rest.
    EXPECT_TRUE(m.local_data_failed);
    EXPECT_TRUE(m.local_sources_failed);
    EXPECT_TRUE(m.preferences_failed);
    EXPECT_FALSE(m.identity_failed);
    EXPECT_FALSE(m.keyring_failed);
    for (const auto& name : CONFIG_FILES)
        EXPECT_TRUE(fs::exists(*dirs.config / name)) << name;
    for (const auto& name : STATE_FILES)
        EXPECT_FALSE(fs::exists(*dirs.state / name)) << name;
    auto result = wipe_result(m);
    EXPECT_EQ(result.title,
        "Couldn't remove everything: your agent and calendar consent records and your desktop preferences may still "
        "be here.");
    // With only configuration files left, "Show files" leads to the configuration folder.
    EXPECT_EQ(result.show_files, dirs.config);
}

TEST_F(WipeJobTest, StateFileThatCannotGoNamesTheStateFolder)
{
    // A folder where a file should be cannot be unlinked, whatever the rights.
    fs::remove(*dirs.state / "navigation.json");
    // The folder gets a child so that deleting it as if it were a file cannot succeed.
    fs::create_directories(*dirs.state / "navigation.json" / "inner");
    auto m = run(std::nullopt);
    EXPECT_TRUE(m.preferences_failed);
    EXPECT_EQ(m.preferences_folder, dirs.state);
    // Another state file is still removed after navigation.json fails.
    EXPECT_FALSE(fs::exists(*dirs.state / "today-record.json"));
    // The failing preference lives in the state folder, so the button leads there rather than to
    // the configuration folder.
    EXPECT_EQ(wipe_result(m).show_files, dirs.state);
}
