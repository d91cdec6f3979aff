/*
 * Hooks the Money page into the window's page table. build creates the widgets and a shared
 * MoneyWindow, keeps it in the slot and copies the credential into it; init, run later once the
 * window exists, registers the page's actions and starts the controllers from that state. The
 * remaining hooks find the state through page_state<MoneyWindow> and, when the slot holds none,
 * return false or null or do nothing.
 */
#include "window/money/window_entry.hpp"

#include "window/restore.hpp"

namespace quendry::window::money {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto money = std::make_shared<MoneyWindow>();
    money->page = build_page();
    money->credential = context.credential;
    slot.page = money->page.page;
    slot.state = money;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* money = page_state<MoneyWindow>(slot);
    auto window = context.window.upgrade();
    // If the window is already gone, both calls get a null action map instead of failing here.
    auto* map = window ? G_ACTION_MAP(window.get()) : nullptr;
    register_actions(map, money->page);
    // Runs after register_actions, so the controllers start with the page's open and back actions
    // already added to the window.
    money->controllers = controller_new(
        map, money->page, context.toast_overlay.get(), context.addresses.api_address(), money->credential);
}

void shutdown(PageSlot& slot)
{
    if (auto* money = page_state<MoneyWindow>(slot)) money::shutdown(money->controllers);
}

bool sheet_visible(const PageSlot& slot)
{
    const auto* money = page_state<MoneyWindow>(slot);
    return money && sheet_showing(money->page);
}

AdwViewStack* canvas_stack(const PageSlot& slot)
{
    const auto* money = page_state<MoneyWindow>(slot);
    return money ? money->page.tabs.get() : nullptr;
}

void restore_saved_canvas(PageSlot& slot, std::string_view name)
{
    if (auto* money = page_state<MoneyWindow>(slot)) restore_canvas(money->page, name);
}

} // namespace

PageRow page_row()
{
    // The window's refresh uses "win.refresh-money-sheet" while sheet_visible reports the account
    // sheet as shown, and "win.refresh-money" otherwise.
    return PageRow {
        .id = "money",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-money",
        .alternate_refresh_action = "win.refresh-money-sheet",
        .secondary_showing = sheet_visible,
        .canvases = restore::MONEY_CANVASES,
        .canvas_stack = canvas_stack,
        .restore_canvas = restore_saved_canvas,
        .shutdown_step = ui_glue::ShutdownStep::Money,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::money
