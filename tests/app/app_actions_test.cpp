#include "../window/window_fixture.hpp"

#include "app/app_actions.hpp"

#include <gtk/gtk.h>

#include <set>

using namespace quendry;
using AppActionsTest = test::WindowTest;

namespace {

std::vector<std::string> accels_of(GtkApplication* app, const char* action)
{
    std::vector<std::string> out;
    char** accels = gtk_application_get_accels_for_action(app, action);
    for (char** at = accels; at && *at; ++at)
        out.emplace_back(*at);
    g_strfreev(accels);
    return out;
}

GtkWindow* other_toplevel(GtkWindow* main)
{
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        g_object_unref(window);
        if (window != main && gtk_widget_get_visible(GTK_WIDGET(window))) return window;
    }
    return nullptr;
}

} // namespace

TEST_F(AppActionsTest, EveryAcceleratorIsRegistered)
{
    auto* app = GTK_APPLICATION(app_.get());
    using V = std::vector<std::string>;
    EXPECT_EQ(accels_of(app, "app.about"), V {});
    EXPECT_EQ(accels_of(app, "app.shortcuts"), V {"<Control>question"});
    EXPECT_EQ(accels_of(app, "app.quit"), V {"<Control>q"});
    EXPECT_EQ(accels_of(app, "win.refresh-page"), (V {"<Control>r", "F5"}));
    EXPECT_EQ(accels_of(app, "win.sync-all"), V {"<Shift><Control>r"});
    EXPECT_EQ(accels_of(app, "win.fullscreen"), V {"F11"});
    EXPECT_EQ(accels_of(app, "win.show-sidebar"), V {"F9"});
    EXPECT_EQ(accels_of(app, "win.metric-back"), V {"<Alt>Left"});
    EXPECT_EQ(accels_of(app, "win.places-find"), V {"<Control>f"});
    EXPECT_EQ(accels_of(app, "win.nav-chat"), V {"<Alt>0"});
    EXPECT_EQ(accels_of(app, "win.nav-settings"), V {"<Alt>9"});
}

TEST_F(AppActionsTest, TargetActionsNeverBuildAWindow)
{
    g_action_group_activate_action(G_ACTION_GROUP(app_.get()), "nav-settings", nullptr);
    test::drain_pending();
    EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app_.get())), nullptr);

    open();
    g_action_group_activate_action(G_ACTION_GROUP(app_.get()), "nav-settings", nullptr);
    EXPECT_EQ(*handles()->current, "settings");
    g_action_group_activate_action(G_ACTION_GROUP(app_.get()), "nav-today", nullptr);
    EXPECT_EQ(*handles()->current, "today");
}

TEST_F(AppActionsTest, AboutDialogOverTheWindow)
{
    open(1024, 720);
    g_action_group_activate_action(G_ACTION_GROUP(app_.get()), "about", nullptr);
    ASSERT_TRUE(
        test::run_until([&] { return adw_application_window_get_visible_dialog(ADW_APPLICATION_WINDOW(window_)); }));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    auto* dialog = ADW_ABOUT_DIALOG(adw_application_window_get_visible_dialog(ADW_APPLICATION_WINDOW(window_)));
    EXPECT_STREQ(adw_about_dialog_get_application_name(dialog), "Quendry");
    EXPECT_STREQ(adw_about_dialog_get_version(dialog), "1.9.26");
    EXPECT_STREQ(adw_about_dialog_get_developer_name(dialog), "Tamsveld");
    EXPECT_STREQ(adw_about_dialog_get_application_icon(dialog), "health.quendry.Quendry");
    EXPECT_STREQ(adw_about_dialog_get_comments(dialog),
        "The GNOME companion for your understory. Wellness only — it does not diagnose, treat, or dose.");
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "about-dialog").empty());
}

TEST_F(AppActionsTest, ShortcutsWindowListsEveryEntry)
{
    open();
    press("ctrl+question");
    GtkWindow* shortcuts = nullptr;
    ASSERT_TRUE(test::run_until([&] { return (shortcuts = other_toplevel(window_)) != nullptr; }));
    EXPECT_TRUE(GTK_IS_SHORTCUTS_WINDOW(shortcuts));
    EXPECT_EQ(gtk_window_get_transient_for(shortcuts), window_);
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(shortcuts)); }));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(shortcuts)));
    // The window keeps a second copy of each entry for its search page.
    std::set<std::string> titles;
    for (auto* entry : test::find_all(GTK_WIDGET(shortcuts), GTK_TYPE_SHORTCUTS_SHORTCUT)) {
        char* title = nullptr;
        g_object_get(entry, "title", &title, nullptr);
        titles.emplace(title);
        g_free(title);
    }
    EXPECT_EQ(titles.size(), 19u);
    EXPECT_TRUE(titles.contains("Search your memories"));
    EXPECT_TRUE(titles.contains("Ask"));
    EXPECT_FALSE(titles.contains("About Quendry"));
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(shortcuts), "shortcuts-window").empty());
    gtk_window_destroy(shortcuts);
}
