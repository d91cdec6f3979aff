// The "Desktop" switches over desktop.json and the autostart entry.
#pragma once

#include "core/gobj.hpp"
#include "storage/desktop.hpp"
#include "storage/dirs.hpp"
#include "window/settings/view.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::settings {

inline constexpr const char* TURN_ON_FAILED = "Couldn't turn this on. Try again.";
inline constexpr const char* TURN_OFF_FAILED = "Couldn't turn this off. Try again.";
inline constexpr const char* NOT_AVAILABLE_IN_BUILD = "Not available in this build";

struct DesktopRowsState {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    DesktopRows rows;
    std::shared_ptr<storage::DesktopPrefs> prefs;
    std::shared_ptr<bool> notifications_allowed;
    bool keep_running_guard = false;
    bool notifications_guard = false;
    bool launch_guard = false;
    std::optional<std::string> launch_path;
    storage::OptPath autostart_dir;
    // Where the preferences go; tests make it fail.
    std::function<storage::IoResult<>(const storage::DesktopPrefs&)> write = storage::save_desktop_prefs;
    core::gobj::WeakRef<AdwAlertDialog> dialog;
    // A switch is put back from the main loop, not from inside its own
    // change notification.
    core::gobj::SourceId keep_running_put_back;
    core::gobj::SourceId notifications_put_back;
    core::gobj::SourceId launch_put_back;
    std::weak_ptr<DesktopRowsState> self;
};

using DesktopRef = std::shared_ptr<DesktopRowsState>;

struct DesktopSetup {
    std::optional<std::string> launch_path;
    storage::OptPath autostart_dir;
    std::function<storage::IoResult<>(const storage::DesktopPrefs&)> write = storage::save_desktop_prefs;
};

DesktopRef wire_desktop_switches(AdwApplicationWindow* window, const SettingsPage& page,
    std::shared_ptr<storage::DesktopPrefs> prefs, std::shared_ptr<bool> notifications_allowed, DesktopSetup setup);

// Saves and, only when that worked, keeps the values as current.
bool save_desktop_prefs(DesktopRowsState& state, const storage::DesktopPrefs& prefs);
// The switches as the shared preferences say now (resident mode's close
// question writes them too).
void sync_desktop_switches(DesktopRowsState& state);
void confirm_keep_running(const DesktopRef& state);
void keep_running_response(DesktopRowsState& state, std::string_view response);

} // namespace quendry::window::settings
