/*
 * Registers the Metric page in the page table. build creates the page's widgets and a shared
 * MetricWindow that holds them with the credential. init then adds the page's actions to the
 * window and starts the controllers. shutdown stops those controllers, and dataset_showing reports
 * whether the dataset page is the visible one.
 */
#include "window/metric/window_entry.hpp"

namespace quendry::window::metric {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    // The state lives in the slot as a shared pointer, so init, shutdown and dataset_showing find
    // it again through page_state.
    auto metric = std::make_shared<MetricWindow>();
    metric->page = build_page();
    metric->credential = context.credential;
    slot.page = metric->page.page;
    slot.state = metric;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* metric = page_state<MetricWindow>(slot);
    // The window may already be gone. The map is then null: no actions are added, and
    // controller_new receives a null map.
    auto window = context.window.upgrade();
    auto* map = window ? G_ACTION_MAP(window.get()) : nullptr;
    register_actions(map, metric->page);
    metric->controllers = controller_new(map, metric->page, context.addresses.api_address(), metric->credential);
}

void shutdown(PageSlot& slot)
{
    // A slot without MetricWindow state is skipped, so there is nothing to stop.
    if (auto* metric = page_state<MetricWindow>(slot)) metric::shutdown(metric->controllers);
}

bool dataset_showing(const PageSlot& slot)
{
    const auto* metric = page_state<MetricWindow>(slot);
    if (!metric) return false;
    // True only while the dataset page, not the ledger, is the navigation view's visible page.
    return adw_navigation_view_get_visible_page(metric->page.navigation.get()) == metric->page.dataset_page.get();
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "data",
        .build = build,
        .init = init,
        .refresh_action = "win.refresh-data",
        .alternate_refresh_action = "win.refresh-dataset",
        .secondary_showing = dataset_showing,
        .shutdown_step = ui_glue::ShutdownStep::Metric,
        .shutdown = shutdown,
    };
}

} // namespace quendry::window::metric
