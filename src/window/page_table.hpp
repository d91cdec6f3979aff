// The destinations' rows in build order. The shell reads only this table;
// adding a page means replacing its placeholder row.
#pragma once

#include "window/page_row.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quendry::window {

inline constexpr std::size_t PAGE_COUNT = 10;

// In build order: today, twin, data, sources, settings, money, calendar,
// people, map, chat.
const std::array<PageRow, PAGE_COUNT>& page_table();
const PageRow* page_row(std::string_view id);

// Which action refreshes a page, given whether its secondary view shows.
std::optional<std::string_view> refresh_action_for_page(std::string_view page_id, bool secondary_showing);

} // namespace quendry::window
