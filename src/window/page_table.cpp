#include "window/page_table.hpp"

#include "window/calendar/window_entry.hpp"
#include "window/canvas.hpp"
#include "window/chat/window_entry.hpp"
#include "window/metric/window_entry.hpp"
#include "window/money/window_entry.hpp"
#include "window/people/window_entry.hpp"
#include "window/places/window_entry.hpp"
#include "window/restore.hpp"
#include "window/settings/window_entry.hpp"
#include "window/sources/window_entry.hpp"
#include "window/today/window_entry.hpp"

#include <string>

namespace quendry::window {

namespace {

using ui_glue::ShutdownStep;

constexpr PageRow placeholder(std::string_view id, std::optional<std::string_view> refresh, ShutdownStep step,
    std::optional<std::string_view> alternate = std::nullopt)
{
    return PageRow {
        .id = id,
        .build = build_placeholder_page,
        .refresh_action = refresh,
        .alternate_refresh_action = alternate,
        .shutdown_step = step,
    };
}

PageRow with_window(PageRow row)
{
    row.built_with_window = true;
    return row;
}

// Built with the window: Today refreshes while hidden and feeds the
// background services; Sources' "Sync all sources" is in every page's menu,
// the accelerators and the tray; Settings asks for the account's profile at
// each sign-in and links to the local calendars' page; Ask's prompt action
// serves the prompt buttons of the other pages.
const std::array<PageRow, PAGE_COUNT> PAGE_TABLE {{
    with_window(today::page_row()),
    placeholder("twin", "win.refresh-twin", ShutdownStep::Understory),
    metric::page_row(),
    with_window(sources::page_row()),
    with_window(settings::page_row()),
    money::page_row(),
    with_window(calendar::page_row()),
    people::page_row(),
    places::page_row(),
    with_window(chat::page_row()),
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

void build_placeholder_page(WindowContext&, const Destination& destination, PageSlot& slot)
{
    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    auto* status = adw_status_page_new();
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(status), std::string(destination.icon_name).c_str());
    adw_status_page_set_title(ADW_STATUS_PAGE(status), std::string(destination.heading).c_str());
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), status);
    std::string tag(destination.id);
    tag += "-page";
    auto* page = adw_navigation_page_new_with_tag(toolbar, std::string(destination.heading).c_str(), tag.c_str());
    gtk_widget_set_name(GTK_WIDGET(page), tag.c_str());
    slot.page = core::gobj::Ref<AdwNavigationPage>::sink(page);
}

std::optional<std::string_view> refresh_action_for_page(std::string_view page_id, bool secondary_showing)
{
    const auto* row = page_row(page_id);
    if (!row) return std::nullopt;
    if (secondary_showing && row->alternate_refresh_action) return row->alternate_refresh_action;
    return row->refresh_action;
}

} // namespace quendry::window
