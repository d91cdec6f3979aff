#include "window/calendar/window_entry.hpp"

namespace quendry::window::calendar {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto calendar = std::make_shared<CalendarWindow>();
    auto web = context.addresses.web ? std::optional<std::string>(*context.addresses.web) : std::nullopt;
    calendar->local_sources = localsource::build_views(web);
    // Settings shows the Local sources page; it is built once, here.
    context.local_sources_page = calendar->local_sources->page.root;
    calendar->page = build_page(calendar->local_sources->block.root.get());
    calendar->credential = context.credential;
    calendar->local = context.local_agenda;
    slot.page = calendar->page.page;
    slot.state = calendar;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* calendar = page_state<CalendarWindow>(slot);
    auto window = context.window.upgrade();
    // The local calendars first, so the Calendar page's hooks find them.
    localsource::controller_new(calendar->local_sources,
        {.parent = GTK_WIDGET(window.get()),
            .toast_overlay = context.toast_overlay.get(),
            .api_base_url = context.addresses.api_address(),
            .credential = context.credential,
            .sign_in_counter = context.epoch,
            .agenda = context.local_agenda});
    calendar->controller = init_controller(
        window.get(), calendar->page, context.addresses.api_address(), calendar->credential, calendar->local);
    // Second handlers: refreshing or showing the Calendar page reads this
    // computer's calendars too.
    std::weak_ptr<localsource::LocalSources> weak = calendar->local_sources;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        calendar->page.refresh.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto local = weak.lock()) localsource::on_calendar_refresh(*local);
        });
    core::gobj::connect<void(GtkWidget*)>(GTK_WIDGET(calendar->page.page.get()), "map", [weak](GtkWidget*) {
        if (auto local = weak.lock()) localsource::on_calendar_map(*local);
    });
}

void shutdown(PageSlot& slot)
{
    auto* calendar = page_state<CalendarWindow>(slot);
    if (!calendar) return;
    // The Calendar page stops before the local calendars that feed it.
    if (calendar->controller) calendar->controller->stop();
    if (calendar->local_sources) localsource::shutdown(*calendar->local_sources);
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
