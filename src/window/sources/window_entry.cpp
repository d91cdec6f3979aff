#include "window/sources/window_entry.hpp"

#include "window/auth/controller.hpp"

namespace quendry::window::sources {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto sources = std::make_shared<SourcesWindow>();
    sources->page = std::make_shared<SourcesPage>(build_page());
    sources->credential = context.credential;
    slot.page = sources->page->page;
    slot.state = sources;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* sources = page_state<SourcesWindow>(slot);
    auto window = context.window.upgrade();
    // The detail page links into the web application, so it takes the web
    // address; requests take the API address.
    SourcesLinks links {context.addresses.web ? std::optional<std::string>(*context.addresses.web) : std::nullopt,
        context.toast_overlay};
    sources->controllers = build_inventory_controller(
        GTK_WINDOW(window.get()), sources->page, links, context.addresses.api_address(), sources->credential);
    // A sign-out cancels the inventory's request at once.
    if (auto sign_in = window ? auth::controller_of(GTK_WINDOW(window.get())) : nullptr)
        lend_job_slot(sources->controllers, sign_in->state.shared_job);
}

void shutdown(PageSlot& slot)
{
    if (auto* sources = page_state<SourcesWindow>(slot)) teardown(sources->controllers);
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "sources",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-sources",
        .shutdown_step = ui_glue::ShutdownStep::Sources,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::sources
