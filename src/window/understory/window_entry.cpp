/*
 * Registers the Understory page as a row of the page table. build creates the page widgets and the
 * per-page state and stores both in the slot. init later finds that state through page_state and
 * starts the controller on it, and shutdown stops the controller. Because of this, init and
 * shutdown rely on build having run for the same slot.
 */
#include "window/understory/window_entry.hpp"

namespace quendry::window::understory {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto understory = std::make_shared<UnderstoryWindow>();
    understory->page = std::make_shared<UnderstoryPage>(build_page());
    understory->credential = context.credential;
    understory->epoch = context.epoch;
    slot.page = understory->page->page;
    slot.state = understory;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* understory = page_state<UnderstoryWindow>(slot);
    auto window = context.window.upgrade();
    // If the window can no longer be upgraded, the controller receives a null action map instead
    // of the window's.
    understory->controller = init_controller(window ? G_ACTION_MAP(window.get()) : nullptr, understory->page,
        context.addresses.api_address(), understory->credential, understory->epoch);
}

void shutdown(PageSlot& slot)
{
    if (auto* understory = page_state<UnderstoryWindow>(slot); understory && understory->controller)
        understory->controller->stop();
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "twin",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-twin",
        .shutdown_step = ui_glue::ShutdownStep::Understory,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::understory
