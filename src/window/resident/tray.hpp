// The tray item seen from the main thread: a click's byte becomes an action
// on the window or the application, drained every 100 ms.
#pragma once

#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "resident/tray/menu.hpp"
#include "resident/tray/service.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string_view>

namespace quendry::window::resident {

struct CommandAction {
    // "win.<name>", "app.<name>" or empty.
    std::string_view action;
    bool present_window = false;
};

CommandAction tray_command_action(quendry::resident::tray::TrayCommand command);

// Presents the window first when asked; a window that is gone is never
// presented, the application is activated instead, which shows a window.
void dispatch_tray_action(const CommandAction& action, GApplication* application, GtkWindow* window);

struct TrayHandle {
    // Absent when the service did not start.
    std::unique_ptr<quendry::resident::tray::TrayService> service;
    std::unique_ptr<core::channel::Pump> drain_timer;
};

inline constexpr guint TRAY_DRAIN_MS = 100;

// Without a session bus or a watcher the handle holds nothing and the
// program runs without a tray.
std::shared_ptr<TrayHandle> start_tray(GtkWindow* window, GApplication* application);
// Removes the drain timer and asks the service to end; safe to repeat.
void stop_tray(TrayHandle& handle);

} // namespace quendry::window::resident
