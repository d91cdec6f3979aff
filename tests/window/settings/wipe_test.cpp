// "Remove data and credentials from this computer…" in the real window,
// signed in through the real gnome-keyring on the test's private bus and
// the loopback fake device API.
#include "localdata/copy_fixture.hpp"
#include "storage/dirs.hpp"
#include "support/fake_api.hpp"
#include "support/folder_rights.hpp"
#include "support/keyring.hpp"
#include "support/log_guard.hpp"
#include "support/screenshot.hpp"
#include "window/auth/controller.hpp"
#include "window/settings/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::settings {
namespace {

using test::run_until;
namespace fs = std::filesystem;
namespace keyring = quendry::test::keyring;

const std::string ID = "0123456789abcdef0123456789abcdef";
// The keyring item holds the installation id and this credential on two lines; the revoke request
// must carry it as a bearer token.
const std::string CREDENTIAL = "cred-STORED-91ab";
// Config files the removal is expected to delete; `arrange` creates any that are not already
// there.
const std::vector<std::string> CONFIG_FILES = {"local-data.json", "local-sources.json", "desktop.json"};
const std::vector<std::string> STATE_FILES
    = {"onboarding.json", "navigation.json", "today-record.json", "installation-id"};

class WipeWindowTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // These tests wait for the shell or sign-in screen themselves, once the credential has
        // been restored from the keyring.
        show_shell_after_restore_ = false;
        login = keyring::default_alias();
        // "/" means no default collection is set, so the login collection's path is used and made
        // the default.
        if (login == "/") login = "/org/freedesktop/secrets/collection/login";
        keyring::set_default_alias(login);
        keyring::unlock(login);
        // Credential items are cleared so that each test starts from what it stores itself.
        keyring::delete_credential_items();
        env.set("QUENDRY_API_BASE_URL", api->base_url());
        api->script("POST", "/device/linux/verify", test::Script {.body = test::api_fixture("ok.json")});
        api->script("GET", "/device/profile", test::Script {.body = test::api_fixture("settings/profile-ada.json")});
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        // The alias and items are restored after the window is gone, so a later test finds the
        // keyring as it expects.
        keyring::set_default_alias(login);
        keyring::delete_credential_items();
    }

    // A signed-in person with a copy, consent records, preferences and the
    // two files that stay.
    void arrange()
    {
        keyring::create_credential_item(ID + "\n" + CREDENTIAL);
        copy = test::write_fixture_copy({.datasets = {{"heart_rate", "heart_rate.json", "[]"}}});
        dirs = storage::resolve_app_dirs();
        for (const auto& name : CONFIG_FILES) {
            // Only missing files are written, so files already made by the copy fixture keep their
            // contents.
            if (!fs::exists(*dirs.config / name)) test::write_file(*dirs.config / name, "{}");
        }
        fs::create_directories(*dirs.state);
        test::write_file(*dirs.state / "onboarding.json", R"({"0123456789abcdef01234567": true})");
        test::write_file(*dirs.state / "today-record.json", "{}");
        // analytics.json and crash.json are the two files that stay; the tests check that they
        // survive a removal.
        test::write_file(*dirs.config / "analytics.json", R"({"allowed":false})");
        test::write_file(*dirs.state / "crash.json", "{}");
    }
    SettingsWindow* start()
    {
        open(1024, 760);
        auto* stack = handles()->top_stack.get();
        // "shell" shows the stored credential was restored and verified through the fake API; the
        // visible page is printed on timeout.
        EXPECT_TRUE(run_until([&] { return test::visible(stack) == "shell"; }, 15000)) << test::visible(stack);
        settings = settings_of(window_);
        EXPECT_NE(settings, nullptr);
        activate("win.nav-settings");
        EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
        return settings;
    }
    AdwAlertDialog* confirm()
    {
        EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(settings->page.remove_data.get())));
        // The heading is longer than the first line libadwaita tries it on;
        // it warns while it measures.
        heading_noise.emplace("Trying to measure GtkLabel");
        g_signal_emit_by_name(settings->page.remove_data.get(), "activated");
        auto dialog = settings->wipe->dialog.upgrade();
        EXPECT_TRUE(dialog);
        return dialog.get();
    }
    void answer(AdwAlertDialog* dialog, const char* response)
    {
        // Emitting the response does not close the dialog, so it is closed by force, and one frame
        // is drawn before moving on.
        g_signal_emit_by_name(dialog, "response", response);
        adw_dialog_force_close(ADW_DIALOG(dialog));
        EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
        heading_noise.reset();
    }
    bool toast_shows(const std::string& text) const
    {
        auto* overlay = GTK_WIDGET(handles()->toast_overlay.get());
        // Toasts are found by label text anywhere under the overlay, so a toast counts however its
        // widgets are nested.
        for (auto* l : test::find_all(overlay, GTK_TYPE_LABEL)) {
            if (gtk_label_get_text(GTK_LABEL(l)) == text) return true;
        }
        return false;
    }
    std::size_t revokes() const
    {
        // Counts only revoke calls, so a retry or a missing call shows up in the total.
        std::size_t n = 0;
        for (const auto& r : api->requests())
            n += r.method == "POST" && r.path == "/device/linux/revoke";
        return n;
    }

    // Held by pointer so a test can destroy the fake server partway through and leave the API
    // unreachable.
    std::unique_ptr<test::FakeApi> api = std::make_unique<test::FakeApi>();
    std::string login;
    test::FixtureCopy copy;
    storage::AppDirs dirs;
    SettingsWindow* settings = nullptr;
    std::optional<test::ToleratedWarning> heading_noise;
};

TEST_F(WipeWindowTest, ConfirmedRemovalSignsOutAndLeavesNothingBehind)
{
    arrange();
    start();
    ASSERT_TRUE(settings->page.nav.view);
    ASSERT_TRUE(handles()->context->credential->has_value());
    // The revoke endpoint is scripted only after start, so that only the confirmed removal reaches
    // it.
    api->script("POST", "/device/linux/revoke", test::Script {.body = test::api_fixture("ok.json")});

    // Cancel keeps everything.
    answer(confirm(), "cancel");
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(handles()->context->credential->has_value());
    EXPECT_EQ(keyring::credential_items().size(), 1u);

    auto* dialog = confirm();
    EXPECT_STREQ(adw_alert_dialog_get_heading(dialog), "Remove data and credentials from this computer?");
    EXPECT_STREQ(adw_alert_dialog_get_body(dialog),
        "This computer will forget you completely:\n\n"
        "· this device's credential, and its access to your account\n"
        "· the local copy of your data, and the folder it lives in\n"
        "· your agent connections and their consent records\n"
        "· which local calendars you chose to read\n"
        "· your desktop preferences for this app\n\n"
        "Files you exported yourself are not touched, and nothing is deleted from your account. To delete your "
        "account, use Delete account instead.");
    EXPECT_STREQ(adw_alert_dialog_get_default_response(dialog), "cancel");
    EXPECT_STREQ(adw_alert_dialog_get_close_response(dialog), "cancel");
    EXPECT_EQ(adw_alert_dialog_get_response_appearance(dialog, "remove"), ADW_RESPONSE_DESTRUCTIVE);
    shot("settings-remove-dialog");

    answer(dialog, "remove");
    // Signed out at once, before the removal finishes.
    EXPECT_FALSE(handles()->context->credential->has_value());
    const char* all_gone = "This computer no longer holds your data or credentials.";
    ASSERT_TRUE(run_until([&] { return toast_shows(all_gone); }, 20000));
    EXPECT_EQ(revokes(), 1u);
    // The sign-in screen is what shows now: its notice line says it too.
    auto* notice = auth::controller_of(window_)->shell.steps.message.get();
    EXPECT_STREQ(gtk_label_get_text(notice), all_gone);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(notice)));
    for (const auto& r : api->requests()) {
        if (r.path == "/device/linux/revoke") {
            // The revoke is sent with the credential read from the keyring, even though the window
            // has already forgotten it.
            EXPECT_EQ(r.header("authorization"), "Bearer " + CREDENTIAL);
        }
    }
    EXPECT_TRUE(keyring::credential_items().empty());
    EXPECT_FALSE(fs::exists(copy.gen_dir));
    for (const auto& name : CONFIG_FILES)
        EXPECT_FALSE(fs::exists(*dirs.config / name)) << name;
    // Only the state files that `arrange` wrote are checked for removal; crash.json must stay.
    for (const auto& name : {"onboarding.json", "today-record.json"})
        EXPECT_FALSE(fs::exists(*dirs.state / name)) << name;
    EXPECT_TRUE(fs::exists(*dirs.config / "analytics.json"));
    EXPECT_TRUE(fs::exists(*dirs.state / "crash.json"));
    shot("settings-removed");
}

TEST_F(WipeWindowTest, AfterRemovalTheSignInScreenHoldsNothingOfThePerson)
{
    arrange();
    // Nobody is signed in; the form holds what the person typed.
    keyring::delete_credential_items();
    open(1024, 760);
    auto sign_in = auth::controller_of(window_);
    ASSERT_TRUE(sign_in);
    auto& steps = sign_in->shell.steps;
    const auto entry_text = [](GtkEntry* entry) { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry))); };
    ASSERT_TRUE(run_until([&] { return test::visible(handles()->top_stack.get()) == "sign_in"; }, 15000));
    ASSERT_TRUE(run_until([&] { return static_cast<bool>(steps.phone.box); }, 10000));
    // What a person leaves in the form: the number typed, the code step's
    // line about it and the code.
    gtk_editable_set_text(GTK_EDITABLE(steps.phone.entry.get()), "+44 20 7946 0000");
    gtk_editable_set_text(GTK_EDITABLE(steps.code.entry.get()), "123456");
    gtk_label_set_text(steps.code.sent.get(), "A code was sent to +442079460000. It expires in 5 minutes.");
    sign_in->state.pending_handle = "+442079460000";
    ASSERT_FALSE(entry_text(steps.phone.entry.get()).empty());
    settings = settings_of(window_);
    ASSERT_NE(settings, nullptr);

    activate("win.nav-settings");
    answer(confirm(), "remove");
    // `last_result` is set when the removal finishes, with or without a revoke, since nobody was
    // signed in.
    ASSERT_TRUE(run_until([&] { return settings->wipe->last_result.has_value(); }, 20000));
    EXPECT_EQ(test::visible(steps.stack.get()), "phone");
    EXPECT_EQ(entry_text(steps.phone.entry.get()), "");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(steps.phone.error.get())));
    EXPECT_EQ(entry_text(steps.code.entry.get()), "");
    EXPECT_STREQ(gtk_label_get_text(steps.code.sent.get()), "");
    EXPECT_TRUE(sign_in->state.pending_handle.empty());
    // What the removal did is still said.
    EXPECT_STREQ(gtk_label_get_text(steps.message.get()), "This computer no longer holds your data or credentials.");
    shot("settings-removed-sign-in-form");
}

TEST_F(WipeWindowTest, UnreachableServerStillRemovesEverythingLocal)
{
    arrange();
    start();
    // With the fake server destroyed the revoke cannot be confirmed; the toast says so, yet every
    // local item is still removed.
    api.reset(); // the server goes down
    answer(confirm(), "remove");
    ASSERT_TRUE(run_until(
        [&] {
            return toast_shows("You're signed out here, but we couldn't confirm the server revoked this device. It "
                               "may still be able to sign back in from elsewhere.");
        },
        30000));
    EXPECT_TRUE(keyring::credential_items().empty());
    EXPECT_FALSE(fs::exists(copy.gen_dir));
    EXPECT_FALSE(fs::exists(*dirs.config / "local-data.json"));
    shot("settings-removed-offline");
}

TEST_F(WipeWindowTest, ReadOnlyConfigurationFolderGivesThePartialResult)
{
    arrange();
    // The revoke is refused with 401, so the server side is not what this test checks.
    api->script("POST", "/device/linux/revoke", test::Script {.status = 401, .body = R"({"detail":"revoked"})"});
    // The window's workers start without the rights that pass over a
    // folder's mode, as a person's would.
    test::WithoutFolderRights rights;
    start();
    ::chmod(dirs.config->c_str(), 0500);
    // If the folder is still writable, for example with elevated rights, the test cannot make
    // removal fail, so it restores the mode and skips.
    if (test::can_write_in(*dirs.config)) {
        ::chmod(dirs.config->c_str(), 0700);
        GTEST_SKIP() << "running with rights over every folder";
    }
    answer(confirm(), "remove");
    const std::string partial = "Couldn't remove everything: your agent and calendar consent records and your "
                                "desktop preferences may still be here.";
    ASSERT_TRUE(run_until([&] { return toast_shows(partial); }, 20000));
    ::chmod(dirs.config->c_str(), 0700);
    ASSERT_TRUE(settings->wipe->last_result);
    // A partial result points "Show files" at the folder that still holds files; the toast must
    // offer that button.
    EXPECT_EQ(settings->wipe->last_result->show_files, dirs.config);
    bool button = false;
    for (auto* b : test::find_all(GTK_WIDGET(handles()->toast_overlay.get()), GTK_TYPE_BUTTON)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(b));
        button = button || (text && std::string_view(text) == "Show files");
    }
    EXPECT_TRUE(button);
    // What lies outside the config folder, the keyring item and the copy, is removed; files inside
    // it are left.
    EXPECT_TRUE(keyring::credential_items().empty());
    EXPECT_FALSE(fs::exists(copy.gen_dir));
    EXPECT_TRUE(fs::exists(*dirs.config / "local-data.json"));
    EXPECT_TRUE(fs::exists(*dirs.config / "analytics.json"));
    shot("settings-removed-partly");
}

} // namespace
} // namespace quendry::window::settings
