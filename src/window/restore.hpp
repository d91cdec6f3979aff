// Which destination and sub-views the window reopens on, and the record
// changes that navigation makes.
#pragma once

#include "storage/navigation.hpp"
#include "window/destination.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendry::window::restore {

using storage::NavRecord;

// 1 to 32 letters a to z.
bool is_valid_id(std::string_view text);

inline constexpr std::array<std::string_view, 4> MONEY_CANVASES {"overview", "accounts", "spending", "recurring"};
inline constexpr std::array<std::string_view, 3> PEOPLE_CANVASES {"directory", "patterns", "linking"};
inline constexpr std::array<std::string_view, 3> PLACES_CANVASES {"places", "history", "named"};

// The row the record names, else the first row.
const Destination& find_destination(const NavRecord& record);

std::optional<std::string_view> saved_canvas(
    const NavRecord& record, std::string_view destination, std::span<const std::string_view> allowed);

// None when nothing would change or the id is not a valid id.
std::optional<NavRecord> with_destination(const NavRecord& record, std::string_view id);
std::optional<NavRecord> with_canvas(const NavRecord& record, std::string_view destination, std::string_view canvas);

} // namespace quendry::window::restore
