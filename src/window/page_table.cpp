#include "window/page_table.hpp"

#include "window/calendar/window_entry.hpp"
#include "window/chat/window_entry.hpp"
#include "window/metric/window_entry.hpp"
#include "window/money/window_entry.hpp"
#include "window/people/window_entry.hpp"
#include "window/places/window_entry.hpp"
#include "window/restore.hpp"
#include "window/settings/window_entry.hpp"
#include "window/sources/window_entry.hpp"
#include "window/today/window_entry.hpp"
#include "window/understory/window_entry.hpp"

#include <string>

namespace quendry::window {

namespace {

PageRow with_window(PageRow row)
{
    row.built_with_window = true;
    return row;
}

// Built with the window: Today refreshes while hidden and feeds the
// background services; Sources' "Sync all sources" is in every page's menu,
// the accelerators and the tray; Settings asks for the account's profile at
// each sign-in. Calendar, whose build makes the local calendars' page, is
// built when Settings first links to that page; Ask's prompt action, which
// the other pages' prompt buttons use, builds Ask when first activated.
const std::array<PageRow, PAGE_COUNT> PAGE_TABLE {{
    with_window(today::page_row()),
    understory::page_row(),
    metric::page_row(),
    with_window(sources::page_row()),
    with_window(settings::page_row()),
    money::page_row(),
    calendar::page_row(),
    people::page_row(),
    places::page_row(),
    chat::page_row(),
}};

} // namespace

const std::array<PageRow, PAGE_COUNT>& page_table()
{
    return PAGE_TABLE;
}

const PageRow* page_row(std::string_view id)
{
    for (const auto& row : PAGE_TABLE) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

std::optional<std::string_view> refresh_action_for_page(std::string_view page_id, bool secondary_showing)
{
    const auto* row = page_row(page_id);
    if (!row) return std::nullopt;
    if (secondary_showing && row->alternate_refresh_action) return row->alternate_refresh_action;
    return row->refresh_action;
}

} // namespace quendry::window
