/*
 * Registers the Places page in the window's page table as destination "map". build creates the
 * widget tree and the PlacesWindow kept in slot.state. init creates the controller once the window
 * context is available, and shutdown stops it. canvas_stack and show_canvas reach the page's view
 * stack through that same state.
 */
#include "window/places/window_entry.hpp"

#include "window/restore.hpp"

namespace quendry::window::places {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto places = std::make_shared<PlacesWindow>();
    // The page lives in a shared_ptr so the controller and the weak handlers can share it.
    places->page = std::make_shared<PlacesPage>(build_page());
    places->credential = context.credential;
    slot.page = places->page->page;
    slot.state = places;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* places = page_state<PlacesWindow>(slot);
    auto window = context.window.upgrade();
    // The window may already be gone. The controller then receives a null action map.
    places->controller = controller_new(window ? G_ACTION_MAP(window.get()) : nullptr, places->page,
        context.addresses.api_address(), places->credential);
}

void shutdown(PageSlot& slot)
{
    // Does nothing when there is no state or init never created a controller.
    if (auto* places = page_state<PlacesWindow>(slot); places && places->controller) places->controller->stop();
}

AdwViewStack* canvas_stack(const PageSlot& slot)
{
    const auto* places = page_state<PlacesWindow>(slot);
    // Null when the slot holds no PlacesWindow.
    return places ? places->page->stack.get() : nullptr;
}

void show_canvas(PageSlot& slot, std::string_view name)
{
    if (auto* places = page_state<PlacesWindow>(slot)) restore_canvas(*places->page, name);
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "map",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-map",
        .canvases = restore::PLACES_CANVASES,
        .canvas_stack = canvas_stack,
        .restore_canvas = show_canvas,
        .shutdown_step = ui_glue::ShutdownStep::Places,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::places
