/*
 * Looks up a page's refresh action in REFRESH_ACTIONS, preferring the alternate when the secondary
 * view shows and the row has one.
 */
#include "window/refresh_actions.hpp"

namespace quendry::window {

std::optional<std::string_view> refresh_action_for_page(std::string_view page_id, bool secondary_showing)
{
    for (const auto& row : REFRESH_ACTIONS) {
        if (row.page_id != page_id) continue;
        if (secondary_showing && row.alternate) return row.alternate;
        return row.action;
    }
    return std::nullopt;
}

} // namespace quendry::window
