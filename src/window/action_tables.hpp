// The application's own actions and the window's shortcut table. The main
// menu, the accelerators and the shortcuts window are all made from these,
// so the shortcuts window always shows what is actually in force.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quendry::window {

struct AppActionRow {
    std::string_view label;
    std::string_view action;
    std::optional<std::string_view> accelerator;
};

inline constexpr std::array<AppActionRow, 3> APP_ACTIONS {{
    {"About Quendry", "app.about", std::nullopt},
    {"Keyboard Shortcuts", "app.shortcuts", "<Primary>question"},
    {"Quit", "app.quit", "<Primary>q"},
}};

struct WindowShortcut {
    std::string_view label;
    std::string_view action;
    std::span<const std::string_view> accelerators;
};

inline constexpr std::array<std::string_view, 2> REFRESH_PAGE_ACCELS {"<Primary>r", "F5"};
inline constexpr std::array<std::string_view, 1> SYNC_ALL_ACCELS {"<Primary><Shift>r"};
inline constexpr std::array<std::string_view, 1> FULLSCREEN_ACCELS {"F11"};

inline constexpr std::array<WindowShortcut, 3> WINDOW_SHORTCUTS {{
    {"Refresh page", "win.refresh-page", REFRESH_PAGE_ACCELS},
    {"Sync all sources", "win.sync-all", SYNC_ALL_ACCELS},
    {"Full screen", "win.fullscreen", FULLSCREEN_ACCELS},
}};

inline constexpr std::string_view SIDEBAR_TOGGLE = "win.show-sidebar";
inline constexpr std::string_view SIDEBAR_TOGGLE_ACCEL = "F9";

// Further fixed accelerators, in the order they are registered.
struct FixedAccel {
    std::string_view action;
    std::string_view accelerator;
};
inline constexpr std::array<FixedAccel, 6> FIXED_ACCELS {{
    {"win.show-sidebar", "F9"},
    {"win.metric-back", "<Alt>Left"},
    {"win.settings-back", "<Alt>Left"},
    {"win.sources-find", "<Primary>f"},
    {"win.places-find", "<Primary>f"},
    {"win.memory-find", "<Primary>f"},
}};

// The destinations an "app.nav-" action opens; notifications use them.
enum class AppTarget { Settings, Today };
inline constexpr std::array<AppTarget, 2> APP_TARGETS {AppTarget::Settings, AppTarget::Today};
std::string_view target_name(AppTarget target);

} // namespace quendry::window
