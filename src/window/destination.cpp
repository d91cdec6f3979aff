/*
 * Looks up rows in the DESTINATIONS table by id, splits them into the two sidebar lists, and
 * strips the "win." prefix from their actions. The list spans point into the constexpr table,
 * which lives for the whole program, so they stay valid.
 */
#include "window/destination.hpp"

#include "core/fatal.hpp"

#include <vector>

namespace quendry::window {

namespace {

std::vector<const Destination*> rows_where(bool utility)
{
    std::vector<const Destination*> rows;
    for (const auto& row : DESTINATIONS) {
        if (row.utility == utility) rows.push_back(&row);
    }
    return rows;
}

} // namespace

const Destination* destination_by_id(std::string_view id)
{
    for (const auto& row : DESTINATIONS) {
        // Ids must match exactly; if two rows shared an id, the first in table order would win.
        if (row.id == id) return &row;
    }
    return nullptr;
}

std::span<const Destination* const> primary_destinations()
{
    // Built once, on the first call; with the table as it stands this holds eight rows and the
    // utility list holds two.
    static const std::vector<const Destination*> rows = rows_where(false);
    return rows;
}

std::span<const Destination* const> utility_destinations()
{
    static const std::vector<const Destination*> rows = rows_where(true);
    return rows;
}

std::span<const Destination* const> list_of(const Destination& destination)
{
    return destination.utility ? utility_destinations() : primary_destinations();
}

std::string_view bare_nav_action(const Destination& destination)
{
    constexpr std::string_view prefix = "win.";
    if (!destination.action.starts_with(prefix)) core::fatal("every destination action is a win.nav-* action");
    // For "win.nav-today" this returns "nav-today".
    return destination.action.substr(prefix.size());
}

} // namespace quendry::window
