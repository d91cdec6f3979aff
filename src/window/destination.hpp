// The ten destinations of the window: one table feeds the sidebar, the
// navigation actions and accelerators, restore and the shortcuts window.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quendry::window {

struct Destination {
    std::string_view id;
    // Title, label and heading are equal for every destination today; they
    // stay separate because the sidebar, tooltips and headings read them.
    std::string_view title;
    std::string_view label;
    std::string_view heading;
    std::string_view icon_name;
    std::string_view action;
    std::string_view accelerator;
    // True puts the row in the lower sidebar list.
    bool utility;
};

inline constexpr std::array<Destination, 10> DESTINATIONS {{
    {"today", "Today", "Today", "Today", "weather-clear-symbolic", "win.nav-today", "<Alt>1", false},
    {"twin", "Understory", "Understory", "Understory", "avatar-default-symbolic", "win.nav-twin", "<Alt>2", false},
    {"calendar", "Calendar", "Calendar", "Calendar", "x-office-calendar-symbolic", "win.nav-calendar", "<Alt>3", false},
    {"people", "People", "People", "People", "system-users-symbolic", "win.nav-people", "<Alt>4", false},
    {"map", "Places", "Places", "Places", "mark-location-symbolic", "win.nav-map", "<Alt>5", false},
    {"data", "Metric", "Metric", "Metric", "view-grid-symbolic", "win.nav-data", "<Alt>6", false},
    {"money", "Money", "Money", "Money", "x-office-spreadsheet-symbolic", "win.nav-money", "<Alt>7", false},
    {"chat", "Ask", "Ask", "Ask", "user-available-symbolic", "win.nav-chat", "<Alt>0", false},
    {"sources", "Sources", "Sources", "Sources", "application-x-addon-symbolic", "win.nav-sources", "<Alt>8", true},
    {"settings", "Settings", "Settings", "Settings", "preferences-system-symbolic", "win.nav-settings", "<Alt>9", true},
}};

// The registry row with this id, or null.
const Destination* destination_by_id(std::string_view id);

// The rows of one sidebar list (utility or not), in registry order.
std::span<const Destination* const> primary_destinations();
std::span<const Destination* const> utility_destinations();

// The list (primary or utility) a destination belongs to.
std::span<const Destination* const> list_of(const Destination& destination);

// The action name without its "win." prefix; a row without the prefix is a
// broken table and stops the program.
std::string_view bare_nav_action(const Destination& destination);

} // namespace quendry::window
