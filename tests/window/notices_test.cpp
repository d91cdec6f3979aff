// The desktop notices through a real notification server on the test's
// session bus (python-dbusmock's notification daemon), and the browser
// launcher with no browser installed.
#include "window_fixture.hpp"

#include "notification_mock.hpp"
#include "support/log_guard.hpp"

#include "window/notifier.hpp"
#include "window/ui_glue/launch.hpp"

using namespace quendry;

namespace {

class NoticesTest : public test::WindowTest, protected test::NotificationMock {
protected:
    void SetUp() override
    {
        start_mock();
        // The application picks its notification server when it registers.
        test::WindowTest::SetUp();
    }
    void TearDown() override
    {
        test::WindowTest::TearDown();
        stop_mock();
    }
};

// Whether a label in the window (a toast's among them) shows `text`.
bool label_shown(GtkWindow* window, std::string_view text)
{
    for (auto* label : test::find_all(GTK_WIDGET(window), GTK_TYPE_LABEL)) {
        if (gtk_label_get_text(GTK_LABEL(label)) == text) return true;
    }
    return false;
}

} // namespace

TEST_F(NoticesTest, ShowingTwiceReplacesAndWithdrawClosesTheNotice)
{
    auto notifier = window::application_notifier(G_APPLICATION(app_.get()));
    notifier->show(window::NoticeKind::RefreshFailing);
    ASSERT_TRUE(test::run_until([&] { return calls("Notify").size() == 1; }));
    // The server's answer (the notice's number) reaches the application
    // on its main loop. It answered before it told calls() above, over the
    // same connection, so that answer waits in the main context now.
    test::drain_pending();
    notifier->show(window::NoticeKind::RefreshFailing);
    ASSERT_TRUE(test::run_until([&] { return calls("Notify").size() == 2; }));

    auto notify = calls("Notify");
    EXPECT_EQ(arg_string(notify[0], 3), "Quendry can't refresh right now");
    EXPECT_EQ(arg_string(notify[0], 4),
        "Quendry hasn't been able to reach the server recently. Open the app to check your connection.");
    EXPECT_EQ(arg_uint(notify[0], 1), 0u);
    // The second one replaces the first on the desktop.
    EXPECT_NE(arg_uint(notify[1], 1), 0u);
    for (auto* args : notify)
        g_variant_unref(args);

    test::drain_pending();
    notifier->withdraw(window::NoticeKind::RefreshFailing);
    ASSERT_TRUE(test::run_until([&] { return calls("CloseNotification").size() == 1; }));
    notifier->withdraw(window::NoticeKind::BackgroundModeExplainer);
    // Anything the withdrawal sent would reach the server ahead of the
    // question calls() asks on the same connection.
    test::drain_pending();
    EXPECT_EQ(calls("CloseNotification").size(), 1u);
    EXPECT_EQ(window::notice_text(window::NoticeKind::BackgroundModeExplainer).default_action, "app.nav-settings");
}

TEST_F(NoticesTest, ABrowserThatCannotStartBecomesAToast)
{
    open();
    window::ui_glue::launch_uri(window_, handles()->toast_overlay.get(), "https://quendry.invalid/terms");
    EXPECT_TRUE(test::run_until([&] { return label_shown(window_, window::ui_glue::BROWSER_FAILED_TOAST); }, 10000));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    test::save_screenshot(GTK_WIDGET(window_), "browser-failed-toast");
}

// The test's bus has no file manager and no portal, so showing a folder
// that exists fails after the request went out; that failure must reach
// the person instead of leaving the click looking ignored.
TEST_F(NoticesTest, AFileManagerThatCannotShowTheFolderBecomesAToast)
{
    // The toolkit's own note that the test bus offers no portal.
    test::ToleratedWarning no_portal("OpenURI portal");
    open();
    auto folder = env.home() / "copy";
    std::filesystem::create_directories(folder);
    window::ui_glue::open_folder(window_, handles()->toast_overlay.get(), folder);
    EXPECT_TRUE(
        test::run_until([&] { return label_shown(window_, window::ui_glue::FILE_MANAGER_FAILED_TOAST); }, 10000));
    EXPECT_STREQ(window::ui_glue::FILE_MANAGER_FAILED_TOAST, "Couldn't open the file manager.");
}
