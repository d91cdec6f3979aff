#include "app/app_actions.hpp"

#include "app/shortcuts_text.hpp"
#include "core/gobj.hpp"
#include "window/destination.hpp"
#include "window/ui_glue/widgets.hpp"

#include <array>
#include <functional>
#include <string>

namespace quendry::app {

// The action and accelerator tables belong to the window.
using namespace window;

using core::gobj::Ref;

namespace {

constexpr const char* WEBSITE = "https://quendry.health";
constexpr const char* COMMENTS
    = "The GNOME companion for your understory. Wellness only — it does not diagnose, treat, or dose.";

void add_plain_action(AdwApplication* application, const char* name, std::function<void(GtkApplication*)> handler)
{
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(action.get(), "activate",
        [application = GTK_APPLICATION(application), handler = std::move(handler)](
            GSimpleAction*, GVariant*) { handler(application); });
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

void set_accels(AdwApplication* application, std::string_view action, std::span<const std::string_view> accels)
{
    window::ui_glue::set_accels_for_action(GTK_APPLICATION(application), action, accels);
}

} // namespace

void install_app_actions(AdwApplication* application)
{
    // The application owns its actions; the handlers never outlive it, so
    // they hold it as a plain pointer.
    add_plain_action(application, "about", show_about);
    add_plain_action(application, "shortcuts", show_shortcuts_window);
    add_plain_action(application, "quit", [](GtkApplication* app) { g_application_quit(G_APPLICATION(app)); });
    add_target_actions(application);

    for (const auto& row : APP_ACTIONS) {
        if (row.accelerator) set_accels(application, row.action, std::span(&*row.accelerator, 1));
    }
    for (const auto& fixed : FIXED_ACCELS)
        set_accels(application, fixed.action, std::span(&fixed.accelerator, 1));
    for (const auto& destination : window::DESTINATIONS) {
        set_accels(application, destination.action, std::span(&destination.accelerator, 1));
    }
    for (const auto& row : WINDOW_SHORTCUTS)
        set_accels(application, row.action, row.accelerators);
}

void add_target_actions(AdwApplication* application)
{
    for (auto target : APP_TARGETS) {
        std::string name = "nav-" + std::string(target_name(target));
        add_plain_action(application, name.c_str(), [target](GtkApplication* app) { on_target_action(app, target); });
    }
}

void on_target_action(GtkApplication* application, window::AppTarget target)
{
    // A notification clicked while the program runs without its window must
    // not build one; it is ignored.
    GList* windows = gtk_application_get_windows(application);
    if (!windows) return;
    auto* window = GTK_WINDOW(windows->data);
    gtk_window_present(window);
    if (!GTK_IS_APPLICATION_WINDOW(window)) return;
    std::string name = "nav-" + std::string(target_name(target));
    if (auto action = window::ui_glue::lookup_action(G_ACTION_MAP(window), name)) {
        g_action_activate(action.get(), nullptr);
    }
}

void show_about(GtkApplication* application)
{
    auto* dialog = ADW_DIALOG(g_object_new(ADW_TYPE_ABOUT_DIALOG, "application-name", "Quendry", "application-icon",
        QUENDRY_APP_ID, "version", QUENDRY_VERSION, "developer-name", "Tamsveld", "comments", COMMENTS, "website",
        WEBSITE, nullptr));
    adw_dialog_present(dialog, GTK_WIDGET(gtk_application_get_active_window(application)));
}

void show_shortcuts_window(GtkApplication* application)
{
    auto text = shortcuts_interface_text();
    auto builder = Ref<GtkBuilder>::adopt(gtk_builder_new_from_string(text.c_str(), static_cast<gssize>(text.size())));
    GObject* object = gtk_builder_get_object(builder.get(), "shortcuts");
    if (!object || !GTK_IS_SHORTCUTS_WINDOW(object)) return;
    auto* shortcuts = GTK_WINDOW(object);
    if (auto* active = gtk_application_get_active_window(application)) gtk_window_set_transient_for(shortcuts, active);
    gtk_window_present(shortcuts);
}

} // namespace quendry::app
