#include "window/calendar/window_entry.hpp"

namespace quendry::window::calendar {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto calendar = std::make_shared<CalendarWindow>();
    calendar->page = build_page(local_calendars_block_off());
    calendar->credential = context.credential;
    calendar->local = context.local_agenda;
    slot.page = calendar->page.page;
    slot.state = calendar;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* calendar = page_state<CalendarWindow>(slot);
    auto window = context.window.upgrade();
    calendar->controller = init_controller(
        window.get(), calendar->page, context.addresses.api_address(), calendar->credential, calendar->local);
}

void shutdown(PageSlot& slot)
{
    if (auto* calendar = page_state<CalendarWindow>(slot); calendar && calendar->controller) {
        calendar->controller->stop();
    }
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "calendar",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-calendar",
        .shutdown_step = ui_glue::ShutdownStep::Calendar,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::calendar
