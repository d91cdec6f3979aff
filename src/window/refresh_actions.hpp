#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quendry::window {

// Which window action refreshes a page, and which one refreshes its
// secondary view (the Metric dataset, the Money account sheet).
struct RefreshAction {
    std::string_view page_id;
    std::optional<std::string_view> action;
    std::optional<std::string_view> alternate;
};

inline constexpr std::array<RefreshAction, 10> REFRESH_ACTIONS {{
    {"today", "win.refresh", std::nullopt},
    {"twin", "win.refresh-twin", std::nullopt},
    {"calendar", "win.refresh-calendar", std::nullopt},
    {"people", "win.refresh-people", std::nullopt},
    {"map", "win.refresh-map", std::nullopt},
    {"data", "win.refresh-data", "win.refresh-dataset"},
    {"money", "win.refresh-money", "win.refresh-money-sheet"},
    {"chat", std::nullopt, std::nullopt},
    {"sources", "win.refresh-sources", std::nullopt},
    {"settings", std::nullopt, std::nullopt},
}};

std::optional<std::string_view> refresh_action_for_page(std::string_view page_id, bool secondary_showing);

} // namespace quendry::window
