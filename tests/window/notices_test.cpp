// The desktop notices through a real notification server on the test's
// session bus (python-dbusmock's notification daemon), and the browser
// launcher with no browser installed.
#include "window_fixture.hpp"

#include "window/notifier.hpp"
#include "window/ui_glue/launch.hpp"

#include <signal.h>
#include <sys/wait.h>

using namespace quendry;

namespace {

class NoticesTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        const char* argv[] = {"python3", "-m", "dbusmock", "--template", "notification_daemon", nullptr};
        ASSERT_TRUE(g_spawn_async(
            nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &mock_, nullptr));
        bus_ = core::gobj::Ref<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        ASSERT_TRUE(test::run_until([&] { return name_owned(); }, 15000)) << "notification mock did not appear";
        // The application picks its notification server when it registers.
        test::WindowTest::SetUp();
    }
    void TearDown() override
    {
        test::WindowTest::TearDown();
        if (mock_ > 0) kill(mock_, SIGTERM), waitpid(mock_, nullptr, 0);
    }

    bool name_owned()
    {
        GVariant* reply = g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }

    // The arguments of every call of `method` the server received.
    std::vector<GVariant*> calls(const char* method)
    {
        std::vector<GVariant*> out;
        GVariant* reply = g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.Notifications",
            "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock", "GetMethodCalls",
            g_variant_new("(s)", method), G_VARIANT_TYPE("(a(tav))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return out;
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a(tav))", &iter);
        guint64 stamp = 0;
        GVariant* args = nullptr;
        while (g_variant_iter_next(iter, "(t@av)", &stamp, &args))
            out.push_back(args);
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return out;
    }

    static std::string arg_string(GVariant* args, gsize index)
    {
        GVariant* boxed = g_variant_get_child_value(args, index);
        GVariant* value = g_variant_get_variant(boxed);
        std::string text
            = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
        g_variant_unref(value);
        g_variant_unref(boxed);
        return text;
    }
    static guint32 arg_uint(GVariant* args, gsize index)
    {
        GVariant* boxed = g_variant_get_child_value(args, index);
        GVariant* value = g_variant_get_variant(boxed);
        guint32 number = g_variant_get_uint32(value);
        g_variant_unref(value);
        g_variant_unref(boxed);
        return number;
    }

    GPid mock_ = 0;
    core::gobj::Ref<GDBusConnection> bus_;
};

} // namespace

TEST_F(NoticesTest, ShowingTwiceReplacesAndWithdrawClosesTheNotice)
{
    auto notifier = window::application_notifier(G_APPLICATION(app_.get()));
    notifier->show(window::NoticeKind::RefreshFailing);
    ASSERT_TRUE(test::run_until([&] { return calls("Notify").size() == 1; }));
    // The server's answer (the notice's number) reaches the application
    // on its main loop.
    test::settle(300);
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

    test::settle(300);
    notifier->withdraw(window::NoticeKind::RefreshFailing);
    ASSERT_TRUE(test::run_until([&] { return calls("CloseNotification").size() == 1; }));
    notifier->withdraw(window::NoticeKind::BackgroundModeExplainer);
    test::settle(200);
    EXPECT_EQ(calls("CloseNotification").size(), 1u);
    EXPECT_EQ(window::notice_text(window::NoticeKind::BackgroundModeExplainer).default_action, "app.nav-settings");
}

TEST_F(NoticesTest, ABrowserThatCannotStartBecomesAToast)
{
    open();
    window::ui_glue::launch_uri(window_, handles()->toast_overlay.get(), "https://quendry.invalid/terms");
    auto toast_shown = [&] {
        for (auto* label : test::find_all(GTK_WIDGET(window_), GTK_TYPE_LABEL)) {
            if (std::string_view(gtk_label_get_text(GTK_LABEL(label))) == window::ui_glue::BROWSER_FAILED_TOAST)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(test::run_until(toast_shown, 10000));
    test::settle(400);
    test::save_screenshot(GTK_WIDGET(window_), "browser-failed-toast");
}
