/*
 * Registers the window's own actions on the application window's action map, and their closures
 * hold widgets weakly so they never keep the window or split view alive. refresh-page resolves the
 * page showing at activation time to that page's own refresh action and activates it by name.
 * fullscreen keeps a boolean state in step with the window, whichever side changes it. The sidebar
 * toggle takes its name from the shared table.
 */
#include "window/actions.hpp"

#include "core/fatal.hpp"
#include "core/weak.hpp"
#include "window/action_tables.hpp"
#include "window/page_table.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::actions {

using core::gobj::Ref;
using core::gobj::WeakRef;

namespace {

// "win.refresh-page" yields "refresh-page", the name the action map knows; anything without the
// prefix yields nothing.
std::optional<std::string_view> strip_win_prefix(std::string_view action)
{
    constexpr std::string_view prefix = "win.";
    if (!action.starts_with(prefix)) return std::nullopt;
    return action.substr(prefix.size());
}

} // namespace

GSimpleAction* add_window_action(AdwApplicationWindow* window, const char* name, std::function<void()> on_activate)
{
    // The map takes its own reference when the action is added, so the returned pointer stays
    // valid while the window holds the action, even though this Ref drops at return.
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [on_activate = std::move(on_activate)](GSimpleAction*, GVariant*) { on_activate(); });
    g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));
    return action.get();
}

void refresh_visible_page(GtkWindow* window, const std::string& current, const SecondaryViews& secondary)
{
    // No destination yet means there is nothing to refresh. An empty SecondaryViews counts as the
    // main view showing.
    if (current.empty()) return;
    bool alternate = secondary && secondary(current);
    auto action = refresh_action_for_page(current, alternate);
    if (!action) return;
    auto bare = strip_win_prefix(*action);
    // Only window-scoped actions can be found on the window's map, so a table entry without "win."
    // is skipped.
    if (!bare || !G_IS_ACTION_MAP(window)) return;
    if (auto found = ui_glue::lookup_action(G_ACTION_MAP(window), *bare)) g_action_activate(found.get(), nullptr);
}

void install_refresh_page(AdwApplicationWindow* window, CurrentDestination current, SecondaryViews secondary)
{
    add_window_action(window, "refresh-page",
        [weak = WeakRef<GtkWindow>(GTK_WINDOW(window)), current = std::move(current),
            secondary = std::move(secondary)] {
            auto strong = core::upgrade_or_log(weak, "window");
            if (!strong) return;
            // current is read at activation, so the refresh follows whichever page is showing
            // then.
            refresh_visible_page(strong.get(), *current, secondary);
        });
}

void install_fullscreen(AdwApplicationWindow* window)
{
    auto action
        = Ref<GSimpleAction>::adopt(g_simple_action_new_stateful("fullscreen", nullptr, g_variant_new_boolean(FALSE)));
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [weak = WeakRef<GtkWindow>(GTK_WINDOW(window))](GSimpleAction* self, GVariant*) {
            auto strong = core::upgrade_or_log(weak, "window");
            if (!strong) return;
            // The next state comes from the window rather than from the action's state, so the
            // toggle is correct even if the two had drifted apart.
            bool next = !gtk_window_is_fullscreen(strong.get());
            g_object_set(strong.get(), "fullscreened", next ? TRUE : FALSE, nullptr);
            g_simple_action_set_state(self, g_variant_new_boolean(next ? TRUE : FALSE));
        });
    g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));

    // The window manager can change full screen too; the state follows.
    core::gobj::connect<void(GtkWindow*, GParamSpec*)>(
        window, "notify::fullscreened", [weak = WeakRef<GSimpleAction>(action.get())](GtkWindow* self, GParamSpec*) {
            auto strong = core::upgrade_or_log(weak, "action");
            if (!strong) return;
            g_simple_action_set_state(strong.get(), g_variant_new_boolean(gtk_window_is_fullscreen(self)));
        });
}

void install_show_sidebar(AdwApplicationWindow* window, AdwNavigationSplitView* split_view)
{
    auto name = strip_win_prefix(window::SIDEBAR_TOGGLE);
    if (!name) core::fatal("SIDEBAR_TOGGLE is a window action");
    add_window_action(window, std::string(*name).c_str(), [weak = WeakRef<AdwNavigationSplitView>(split_view)] {
        auto strong = core::upgrade_or_log(weak, "split_view");
        if (!strong) return;
        // Only a collapsed split view hides the sidebar. There, showing the sidebar means hiding
        // the content; an expanded view already shows both.
        if (adw_navigation_split_view_get_collapsed(strong.get())) {
            adw_navigation_split_view_set_show_content(strong.get(), FALSE);
        }
    });
}

} // namespace quendry::window::actions
