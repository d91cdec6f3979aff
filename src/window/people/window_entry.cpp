/*
 * Supplies the People page's entry in the page table. build creates a PeopleWindow with the page
 * widgets and the context's credential, and hands the page root and that state to the slot. init,
 * which needs the state build stored, adds the window actions and builds the controllers. shutdown
 * cancels their fetches. The canvas_stack and restore hooks let saved navigation read the visible
 * section and show it again.
 */
#include "window/people/window_entry.hpp"

#include "window/restore.hpp"

namespace quendry::window::people {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto people = std::make_shared<PeopleWindow>();
    people->page = build_page();
    people->credential = context.credential;
    slot.page = people->page.root;
    slot.state = people;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* people = page_state<PeopleWindow>(slot);
    auto window = context.window.upgrade();
    // A window that is already gone gives a null map, which is still passed to install_actions and
    // build_controllers.
    auto* map = window ? G_ACTION_MAP(window.get()) : nullptr;
    install_actions(map, people->page);
    people->controllers = build_controllers(
        map, people->page, context.toast_overlay, context.addresses.api_address(), people->credential);
}

void shutdown(PageSlot& slot)
{
    if (auto* people = page_state<PeopleWindow>(slot)) cancel_fetches(people->controllers);
}

AdwViewStack* sections(const PageSlot& slot)
{
    const auto* people = page_state<PeopleWindow>(slot);
    return people ? people->page.sections.get() : nullptr;
}

void restore(PageSlot& slot, std::string_view name)
{
    if (auto* people = page_state<PeopleWindow>(slot)) show_canvas(people->page, name);
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "people",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-people",
        .canvases = restore::PEOPLE_CANVASES,
        .canvas_stack = sections,
        .restore_canvas = restore,
        .shutdown_step = ui_glue::ShutdownStep::People,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::people
