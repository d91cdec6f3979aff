// The main window's connections to the session: closing and hiding, user
// activity, the network and sleep. The background services decide what
// each one does; these only make the connection and the decision the
// window itself owns.
#pragma once

#include "core/dbus.hpp"
#include "core/gobj.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace quendry::window::ui_glue {

struct ClosePrefs {
    bool keep_running = false;
    bool background_explained = false;
};

struct CloseTargets {
    std::function<ClosePrefs()> read_prefs;
    // Takes the hold, may show the notice once, hides the window.
    std::function<void()> hide_to_background;
    // Shows "Close Quendry?"; its answer clears `dialog_open`.
    std::function<void()> ask_close;
    std::shared_ptr<bool> dialog_open;
    // Runs when the close goes ahead.
    std::function<void()> closing;
};

void connect_close_request_resident(GtkWindow* window, CloseTargets targets);

// A button press, key press or touch counts as activity; the event always
// goes on to the window.
void connect_event_user_activity(GtkWindow* window, std::function<void(gint64 wall_time_us)> report_opened);

void connect_map_resident(GtkWindow* window, std::shared_ptr<bool> window_shown, std::function<void()> refresh_on_map);
void connect_unmap_resident(GtkWindow* window, std::shared_ptr<bool> window_shown);

// Runs `run` once, from an idle after the window's first painted frame (or
// after it is hidden before painting one), for work the first frame does not
// show. Never runs if the window goes first.
void after_first_frame(GtkWindow* window, std::function<void()> run);

// The monitor outlives every window: the connection ends with the holder.
core::gobj::SignalConnection connect_network_changed_resident(
    GNetworkMonitor* monitor, std::function<void()> schedule_wake_refresh);

// login1 on the system bus; only a resume (false) schedules the refresh.
core::DbusSubscription subscribe_prepare_for_sleep(
    GDBusConnection* system_bus, std::function<void()> schedule_wake_refresh);

} // namespace quendry::window::ui_glue
