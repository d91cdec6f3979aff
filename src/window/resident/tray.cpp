/*
 * Turns tray commands into window or application actions on the main thread. The tray service's
 * thread sends commands as bytes over a channel. start_tray starts the service and a pump that
 * drains the channel every TRAY_DRAIN_MS. Each byte is decoded, mapped by tray_command_action and
 * carried out by dispatch_tray_action against weak references to the window and application.
 * stop_tray drops the pump before asking the service to shut down.
 */
#include "window/resident/tray.hpp"

#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/fatal.hpp"
#include "window/action_tables.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::resident {

using quendry::resident::tray::TrayCommand;

namespace {

// Finds the sync action by its shortcut label, so the tray and the shortcut table share one action
// name; a table without that row is fatal.
std::string_view sync_all_action()
{
    for (const auto& row : WINDOW_SHORTCUTS) {
        if (row.label == "Sync all sources") return row.action;
    }
    core::fatal("WINDOW_SHORTCUTS must define Sync all sources");
}

// An action the group does not have does nothing.
void activate_if_present(GActionGroup* group, std::string_view name)
{
    // The std::string copy gives the C call a terminated name, since a string_view made by substr
    // need not end in a null byte.
    if (!group || !g_action_group_has_action(group, std::string(name).c_str())) return;
    ui_glue::activate_action(group, name);
}

// A destroyed window may still be referenced somewhere; only a window the
// application still lists can be shown again.
GtkWindow* live_window(GApplication* application, GtkWindow* window)
{
    if (!window || !application || !GTK_IS_APPLICATION(application)) return nullptr;
    GList* windows = gtk_application_get_windows(GTK_APPLICATION(application));
    // g_list_find compares pointers, so a stale pointer is rejected unless the application still
    // lists that window.
    return g_list_find(windows, window) ? window : nullptr;
}

} // namespace

CommandAction tray_command_action(TrayCommand command)
{
    switch (command) {
    case TrayCommand::Show:
        // Show has no action name, so dispatch only presents the window.
        return {"", true};
    case TrayCommand::SyncNow:
        return {sync_all_action(), true};
    case TrayCommand::Settings:
        return {"app.nav-settings", false};
    case TrayCommand::Quit:
        return {"app.quit", false};
    }
    return {};
}

void dispatch_tray_action(const CommandAction& action, GApplication* application, GtkWindow* window)
{
    if (action.present_window) {
        if (window)
            gtk_window_present(window);
        else if (application)
            g_application_activate(application);
    }
    // The prefix picks the action group and substr(4) strips it: "app.quit" activates "quit" on
    // the application. An empty action matches neither prefix and does nothing.
    if (action.action.starts_with("win.")) {
        if (window) activate_if_present(G_ACTION_GROUP(window), action.action.substr(4));
    } else if (action.action.starts_with("app.")) {
        if (application) activate_if_present(G_ACTION_GROUP(application), action.action.substr(4));
    }
}

std::shared_ptr<TrayHandle> start_tray(GtkWindow* window, GApplication* application)
{
    auto handle = std::make_shared<TrayHandle>();
    auto [sender, receiver] = core::channel::make_channel<std::uint8_t>();
    auto service
        = quendry::resident::tray::TrayService::start(quendry::resident::tray::program_tray_item(), std::move(sender));
    if (!service) return handle;
    handle->service = std::move(*service);

    // Attached when the tray's thread sends a command, gone once it is done.
    handle->drain_timer = core::channel::start_pump<std::uint8_t>(std::move(receiver), TRAY_DRAIN_MS,
        [weak_window = core::gobj::WeakRef<GtkWindow>(window),
            weak_app = core::gobj::WeakRef<GApplication>(application)](std::uint8_t byte) {
            auto command = quendry::resident::tray::tray_command_from_byte(byte);
            if (!command) return;
            // Looked up for each command: an earlier one may have closed the
            // window.
            auto window = weak_window.upgrade();
            auto app = weak_app.upgrade();
            dispatch_tray_action(tray_command_action(*command), app.get(), live_window(app.get(), window.get()));
        });
    return handle;
}

void stop_tray(TrayHandle& handle)
{
    handle.drain_timer = {};
    if (handle.service) handle.service->shutdown();
}

} // namespace quendry::window::resident
