// Keeping Quendry running without its window, through the real window
// build: the close question and its answers, the hold, the explainer notice
// (seen by a real notification server on the test's bus) and the tray item
// (registered with a watcher of the test's own).
#include "../notification_mock.hpp"
#include "../window_fixture.hpp"
#include "resident/tray/icon_path.hpp"
#include "storage/desktop.hpp"
#include "storage/dirs.hpp"
#include "support/fake_api.hpp"
#include "tray_watcher.hpp"
#include "window/resident/wiring.hpp"
#include "window/today/window_entry.hpp"

using namespace quendry;
using namespace std::chrono_literals;

namespace {

class ResidentTest : public test::WindowTest, protected test::NotificationMock {
protected:
    void SetUp() override
    {
        start_mock();
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        api.script("GET", "/device/today", test::Script {.body = test::api_fixture("today-full.json")});
        test::WindowTest::SetUp();
    }
    void TearDown() override
    {
        test::WindowTest::TearDown();
        stop_mock();
    }

    static void remember(const storage::DesktopPrefs& prefs) { ASSERT_TRUE(storage::save_desktop_prefs(prefs)); }
    static std::optional<storage::DesktopPrefs> remembered()
    {
        auto dir = storage::config_dir();
        if (!dir || !std::filesystem::exists(*dir / "desktop.json")) return std::nullopt;
        return storage::read_desktop_prefs(*dir);
    }

    AdwAlertDialog* close_dialog() const
    {
        auto* dialog = adw_application_window_get_visible_dialog(ADW_APPLICATION_WINDOW(window_));
        return dialog && ADW_IS_ALERT_DIALOG(dialog) ? ADW_ALERT_DIALOG(dialog) : nullptr;
    }
    // The question on screen, ready for input: the sheet maps its content
    // a frame after itself.
    bool asked() const
    {
        auto* dialog = close_dialog();
        if (!dialog) return false;
        for (auto* button : test::find_all(GTK_WIDGET(dialog), GTK_TYPE_BUTTON)) {
            if (gtk_widget_get_mapped(button)) return true;
        }
        return false;
    }
    std::size_t dialogs_in_window() const { return test::find_all(GTK_WIDGET(window_), ADW_TYPE_ALERT_DIALOG).size(); }
    // Clicks the dialog's button with this label, as a person would.
    void answer(const char* label)
    {
        auto* dialog = close_dialog();
        ASSERT_NE(dialog, nullptr);
        for (auto* button : test::find_all(GTK_WIDGET(dialog), GTK_TYPE_BUTTON)) {
            // The dialog keeps a second set of buttons for the other layout.
            if (!gtk_widget_get_mapped(button)) continue;
            for (auto* text : test::find_all(button, GTK_TYPE_LABEL)) {
                if (std::string_view(gtk_label_get_text(GTK_LABEL(text))) != label) continue;
                g_signal_emit_by_name(button, "clicked");
                ASSERT_TRUE(test::run_until([&] { return close_dialog() == nullptr; }));
                return;
            }
        }
        FAIL() << "no button " << label;
    }
    bool shown() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
    bool window_gone() const { return gtk_application_get_windows(GTK_APPLICATION(app_.get())) == nullptr; }
    window::ui_glue::HoldGuard* hold() const { return handles()->hold->get(); }
    std::size_t explainers()
    {
        std::size_t count = 0;
        for (auto* args : calls("Notify")) {
            if (arg_string(args, 3) == window::notice_text(window::NoticeKind::BackgroundModeExplainer).title) ++count;
            g_variant_unref(args);
        }
        return count;
    }

    std::size_t today_requests() const
    {
        std::size_t count = 0;
        for (const auto& request : api.requests())
            count += request.path == "/device/today";
        return count;
    }

    test::FakeApi api;
};

} // namespace

TEST_F(ResidentTest, AFirstCloseAsksOnceAndEscapeLeavesEverythingAsItWas)
{
    open();
    gtk_window_close(window_);
    ASSERT_TRUE(test::run_until([&] { return asked(); }));
    auto* dialog = close_dialog();
    EXPECT_EQ(std::string(adw_alert_dialog_get_heading(dialog)), "Close Quendry?");
    EXPECT_EQ(std::string(adw_alert_dialog_get_body(dialog)),
        "Quendry can keep refreshing in the background after its window closes. You can change this later in "
        "Settings.");
    EXPECT_EQ(std::string(adw_alert_dialog_get_default_response(dialog)), "background");
    EXPECT_EQ(std::string(adw_alert_dialog_get_close_response(dialog)), "cancel");
    EXPECT_EQ(adw_alert_dialog_get_response_appearance(dialog, "background"), ADW_RESPONSE_SUGGESTED);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    test::save_screenshot(GTK_WIDGET(window_), "resident-close-question");

    // A second close while the question is open asks nothing more: the
    // open question takes it as its own Cancel, and the window stays.
    gtk_window_close(window_);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_LE(dialogs_in_window(), 1u);
    EXPECT_TRUE(shown());
    EXPECT_EQ(remembered(), std::nullopt);

    // The question comes back; Escape answers Cancel.
    if (!close_dialog()) gtk_window_close(window_);
    ASSERT_TRUE(test::run_until([&] { return asked(); }));
    press("Escape");
    ASSERT_TRUE(test::run_until([&] { return close_dialog() == nullptr; }));
    EXPECT_TRUE(shown());
    EXPECT_EQ(remembered(), std::nullopt);
    EXPECT_EQ(hold(), nullptr);

    gtk_window_close(window_);
    EXPECT_TRUE(test::run_until([&] { return asked(); }));
}

TEST_F(ResidentTest, TheFirstKeyOfASignedInRunIsReportedEvenWhenADialogOrShortcutTakesIt)
{
    struct Case {
        const char* label;
        bool ask_close_first;
        const char* keys;
    };
    const Case cases[] = {
        {"Escape answering the close question", true, "Escape"},
        {"a navigation shortcut", false, "alt+2"},
        {"the refresh shortcut", false, "F5"},
    };
    api.script("POST", "/device/opened", test::Script {.status = 204});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto opened = [&] {
            std::size_t count = 0;
            for (const auto& request : api.requests())
                count += request.method == "POST" && request.path == "/device/opened";
            return count;
        };
        const auto before = opened();
        open();
        // Signed in from here on; nothing has been pressed in this run yet.
        auto context = handles()->context;
        context->epoch->fetch_add(1);
        *context->credential = core::SecretString("cred-opened-5e21");
        if (c.ask_close_first) {
            gtk_window_close(window_);
            ASSERT_TRUE(test::run_until([&] { return asked(); }));
        }
        EXPECT_EQ(opened(), before);
        press(c.keys);
        if (c.ask_close_first) {
            ASSERT_TRUE(test::run_until([&] { return close_dialog() == nullptr; }));
        }
        EXPECT_TRUE(test::run_until([&] { return opened() == before + 1; }, 10000));
        auto sent = api.last_request();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->header("authorization"), "Bearer cred-opened-5e21");
        *context->credential = std::nullopt;
        gtk_window_destroy(window_);
        window_ = nullptr;
        ASSERT_TRUE(test::run_until([&] { return window_gone(); }));
    }
}

TEST_F(ResidentTest, KeepRunningHidesWithOneHoldAndExplainsOnceEver)
{
    open();
    gtk_window_close(window_);
    ASSERT_TRUE(test::run_until([&] { return asked(); }));
    answer("Keep running");
    EXPECT_FALSE(shown());
    EXPECT_FALSE(*handles()->context->window_shown);
    ASSERT_NE(hold(), nullptr);
    auto* first_hold = hold();
    auto saved = remembered();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->keep_running);
    EXPECT_TRUE(saved->background_explained);
    EXPECT_TRUE(saved->background_notice_shown);
    ASSERT_TRUE(test::run_until([&] { return explainers() == 1; }, 10000));
    {
        auto notify = calls("Notify");
        EXPECT_EQ(arg_string(notify[0], 4), window::notice_text(window::NoticeKind::BackgroundModeExplainer).body);
        for (auto* args : notify)
            g_variant_unref(args);
    }

    // Shown again, a later close hides at once: no question, no second
    // hold, no second notice.
    gtk_window_present(window_);
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
    EXPECT_TRUE(*handles()->context->window_shown);
    gtk_window_close(window_);
    EXPECT_FALSE(shown());
    EXPECT_EQ(dialogs_in_window(), 0u);
    EXPECT_EQ(hold(), first_hold);
    // The window is hidden; a notice the close sent reaches the server
    // ahead of the question explainers() asks it.
    test::drain_pending();
    EXPECT_EQ(explainers(), 1u);

    // A later run remembers that the notice was shown.
    gtk_window_destroy(window_);
    open();
    gtk_window_close(window_);
    EXPECT_FALSE(shown());
    test::drain_pending();
    EXPECT_EQ(explainers(), 1u);
}

TEST_F(ResidentTest, QuitRemembersTheAnswerAndTheNextRunClosesWithoutAsking)
{
    open();
    gtk_window_close(window_);
    ASSERT_TRUE(test::run_until([&] { return asked(); }));
    answer("Quit");
    auto saved = remembered();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->background_explained);
    EXPECT_FALSE(saved->keep_running);
    EXPECT_EQ(hold(), nullptr);

    gtk_window_destroy(window_);
    open();
    gtk_window_close(window_);
    EXPECT_TRUE(test::run_until([&] { return window_gone(); }));
    EXPECT_EQ(explainers(), 0u);
}

TEST_F(ResidentTest, KeepRunningThatCannotBeSavedLeavesTheWindowOpen)
{
    open();
    // A file where the configuration folder should be: nothing can be
    // written.
    auto dir = storage::config_dir();
    ASSERT_TRUE(dir);
    std::filesystem::remove_all(*dir);
    test::write_file(*dir, "not a folder");
    gtk_window_close(window_);
    ASSERT_TRUE(test::run_until([&] { return asked(); }));
    answer("Keep running");
    EXPECT_TRUE(shown());
    EXPECT_EQ(hold(), nullptr);
    EXPECT_FALSE(handles()->context->desktop_prefs->keep_running);
    EXPECT_FALSE(handles()->context->desktop_prefs->background_explained);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    test::save_screenshot(GTK_WIDGET(window_), "resident-keep-running-unsaved");
}

TEST_F(ResidentTest, TurningBackgroundRunningOffLetsTheNextCloseEndTheApplication)
{
    remember({.keep_running = true, .background_explained = true, .background_notice_shown = true});
    open();
    gtk_window_close(window_);
    EXPECT_FALSE(shown());
    ASSERT_NE(hold(), nullptr);

    // Turned off (as Settings does), shown again and closed: the hold taken
    // earlier goes with the window, so no process without a window stays.
    handles()->context->desktop_prefs->keep_running = false;
    gtk_window_present(window_);
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
    auto h = handles();
    gtk_window_close(window_);
    EXPECT_TRUE(test::run_until([&] { return window_gone(); }));
    EXPECT_EQ(h->hold->get(), nullptr);
    window_ = nullptr;
}

TEST_F(ResidentTest, WithoutATrayWatcherTheWindowStillHides)
{
    remember({.keep_running = true, .background_explained = true, .background_notice_shown = true});
    open();
    gtk_window_close(window_);
    EXPECT_FALSE(shown());
    EXPECT_NE(hold(), nullptr);
    gtk_window_present(window_);
    EXPECT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
}

TEST_F(ResidentTest, TheTrayShowsSyncsAndNeverReachesForAClosedWindow)
{
    remember({.keep_running = true, .background_explained = true, .background_notice_shown = true});
    test::TrayWatcher watcher;
    open();
    auto* today = window::today::today_of(window_);
    ASSERT_NE(today, nullptr);
    *today->credential = core::SecretString("device-cred");
    ASSERT_TRUE(test::run_until([&] { return today_requests() == 1; }, 10000));

    ASSERT_EQ(watcher.items().size(), 1u);
    auto name = watcher.items().front();
    auto* bus = test::tray_client_bus();
    auto property = [&](const char* key) {
        GVariant* value = test::item_property(bus, name, key);
        std::string text = value ? g_variant_get_string(value, nullptr) : "<none>";
        if (value) g_variant_unref(value);
        return text;
    };
    EXPECT_EQ(property("Id"), "health.quendry.Quendry");
    EXPECT_EQ(property("Title"), "Quendry");
    EXPECT_EQ(property("IconName"), "health.quendry.Quendry-symbolic");
    EXPECT_EQ(property("IconThemePath"), resident::tray::icon_theme_path_of_self());
    EXPECT_EQ(
        test::menu_labels(bus, name), (std::vector<std::string> {"Show Quendry", "Sync now", "Settings", "-", "Quit"}));

    // Show brings the hidden window back, with its state.
    gtk_window_close(window_);
    ASSERT_FALSE(shown());
    ASSERT_TRUE(test::click_entry(bus, name, "Show Quendry"));
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
    EXPECT_TRUE(test::run_until([&] { return !today->handle.controller->state().loading(); }, 10000));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    test::save_screenshot(GTK_WIDGET(window_), "resident-shown-from-tray");

    // Sync now on a hidden window whose last refresh is old (cleared here,
    // as if more than five minutes had passed) shows it and refreshes Today.
    gtk_window_close(window_);
    ASSERT_FALSE(shown());
    auto before = today_requests();
    today->last_success->reset();
    ASSERT_TRUE(test::click_entry(bus, name, "Sync now"));
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
    EXPECT_TRUE(test::run_until([&] { return today_requests() > before; }, 10000));

    // Background running off, the window closes for good: the tray goes
    // with it and Show cannot reach the destroyed window.
    handles()->context->desktop_prefs->keep_running = false;
    gtk_window_close(window_);
    ASSERT_TRUE(test::run_until([&] { return window_gone(); }));
    EXPECT_TRUE(test::run_until([&] { return !test::name_has_owner(bus, name.c_str()); }, 10000));
    window_ = nullptr;
    g_object_unref(bus);
}
