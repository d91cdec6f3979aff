/*
 * Works on the stored navigation record without side effects. The helpers pick the destination and
 * saved sub-view to reopen on. They also build a changed copy of the record when navigation moves,
 * returning none when an id is invalid or nothing would change.
 */
#include "window/restore.hpp"

#include "storage/state_file.hpp"

#include <algorithm>

namespace quendry::window::restore {

namespace {

// The calendar's agenda window is chosen fresh each time; a stale canvas
// for it would be misleading, so it is never stored or restored.
constexpr std::string_view NO_CANVAS_DESTINATION = "calendar";

} // namespace

bool is_valid_id(std::string_view text)
{
    return storage::is_valid_view_id(text);
}

const Destination& find_destination(const NavRecord& record)
{
    if (record.destination) {
        if (const auto* row = destination_by_id(*record.destination)) return *row;
    }
    return DESTINATIONS.front();
}

std::optional<std::string_view> saved_canvas(
    const NavRecord& record, std::string_view destination, std::span<const std::string_view> allowed)
{
    if (destination == NO_CANVAS_DESTINATION) return std::nullopt;
    auto it = record.canvases.find(std::string(destination));
    if (it == record.canvases.end()) return std::nullopt;
    // A stored canvas counts only if it is in the caller's allowed list, for example "spending"
    // against MONEY_CANVASES. The returned view points into that list, not into the record.
    auto found = std::ranges::find(allowed, std::string_view(it->second));
    if (found == allowed.end()) return std::nullopt;
    return *found;
}

std::optional<NavRecord> with_destination(const NavRecord& record, std::string_view id)
{
    // Comparing the optional with id is false when no destination is stored, so the first valid
    // choice always yields a new record.
    if (!is_valid_id(id) || record.destination == id) return std::nullopt;
    NavRecord next = record;
    next.destination = std::string(id);
    return next;
}

std::optional<NavRecord> with_canvas(const NavRecord& record, std::string_view destination, std::string_view canvas)
{
    if (destination == NO_CANVAS_DESTINATION || !is_valid_id(destination) || !is_valid_id(canvas)) return std::nullopt;
    auto it = record.canvases.find(std::string(destination));
    if (it != record.canvases.end() && it->second == canvas) return std::nullopt;
    NavRecord next = record;
    next.canvases[std::string(destination)] = std::string(canvas);
    return next;
}

} // namespace quendry::window::restore
