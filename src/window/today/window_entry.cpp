#include "window/today/window_entry.hpp"

#include "window/mod.hpp"

namespace quendry::window::today {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto today = std::make_shared<TodayWindow>();
    today->page = build_page(context.badge);
    today->credential = context.credential;
    today->last_success = std::make_shared<std::optional<Instant>>();
    slot.page = today->page.page;
    slot.state = today;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* today = page_state<TodayWindow>(slot);
    auto window = context.window.upgrade();
    today->handle = init_controller(window.get(), today->page, context.addresses.api_address(), today->credential,
        context.notifier, context.window_shown, context.notifications_allowed, context.first_run, today->last_success);
}

void shutdown(PageSlot& slot)
{
    if (auto* today = page_state<TodayWindow>(slot)) teardown(today->handle);
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "today",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh",
        // The background services' step: Today keeps refreshing while the
        // window is hidden, so it stops with them.
        .shutdown_step = ui_glue::ShutdownStep::Resident,
        .shutdown = shutdown,
    };
}

TodayWindow* today_of(GtkWindow* window)
{
    auto handles = handles_of(window);
    if (!handles) return nullptr;
    auto* slot = slot_for_destination(*handles->pages, "today");
    return slot ? page_state<TodayWindow>(*slot) : nullptr;
}

} // namespace quendry::window::today
