/*
 * Connects the metric page's two fetch controls to its widgets and window actions. The first is a
 * ledger list and the second is one source's series, opened from that list. Each control is driven
 * by the clock's ticker every PAGE_PUMP_MS and renders through a renderer set here. Row activation
 * goes through the open_source action, which passes the row's key to the dataset control. A
 * separate watch on the credential cell returns the navigation view to its root when sign-in is
 * lost. Call shutdown to stop all three pumps.
 */
#include "window/metric/controller.hpp"

#include "core/channel.hpp"
#include "core/main_thread.hpp"
#include "page/metric/request.hpp"

namespace quendry::window::metric {

namespace pm = page::metric;
using page::common::FetchStatus;

MetricClocks system_clocks()
{
    // Only the utc clock is filled here.
    return {.utc = [] { return std::chrono::system_clock::now(); }};
}

namespace {

template <typename F> void on_activate(GSimpleAction* action, F&& handler)
{
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(action, "activate", std::forward<F>(handler));
}

void wire_ledger(const MetricPage& page, const std::shared_ptr<pm::LedgerControl>& ledger, const MetricClocks& clocks)
{
    std::weak_ptr<pm::LedgerControl> weak = ledger;
    auto view = page.ledger;
    auto refresh = page.refresh_data;
    ledger->fetch().set_renderer([weak, view](FetchStatus status, std::optional<pm::LedgerModel> model) {
        // The render returns a key for each row it shows, and the control stores them so a row's
        // index can be mapped back to its key.
        auto keys = render_ledger(view, status, model);
        if (auto control = weak.lock()) control->set_row_keys(std::move(keys));
    });
    ledger->fetch().start(clocks.ticker, core::channel::PAGE_PUMP_MS, [weak, refresh] {
        core::assert_main_thread();
        auto control = weak.lock();
        if (!control) return;
        control->fetch().tick();
        // On each tick the Refresh action is enabled only while signed in and not loading.
        g_simple_action_set_enabled(refresh.get(), control->fetch().signed_in() && !control->fetch().slot().loading());
    });
    on_activate(page.refresh_data.get(), [weak](GSimpleAction*, GVariant*) {
        if (auto control = weak.lock()) control->refresh();
    });
}

void wire_dataset(
    const MetricPage& page, const std::shared_ptr<pm::DatasetControl>& dataset, const MetricClocks& clocks)
{
    std::weak_ptr<pm::DatasetControl> weak = dataset;
    auto view = page.dataset;
    auto refresh = page.refresh_dataset;
    dataset->fetch().set_renderer([weak, view](FetchStatus status, std::optional<pm::SeriesResponse> response) {
        auto control = weak.lock();
        // If the control has gone, the series is rendered with DEFAULT_RANGE.
        render_dataset(view, status, response, control ? control->range() : pm::DEFAULT_RANGE);
    });
    dataset->fetch().start(clocks.ticker, core::channel::PAGE_PUMP_MS, [weak, refresh] {
        core::assert_main_thread();
        auto control = weak.lock();
        if (!control) return;
        control->fetch().tick();
        g_simple_action_set_enabled(refresh.get(), control->fetch().signed_in() && !control->fetch().slot().loading());
    });
    on_activate(page.refresh_dataset.get(), [weak](GSimpleAction*, GVariant*) {
        if (auto control = weak.lock()) control->refresh();
    });
    for (const auto& [days, button] : page.dataset.range_buttons) {
        core::gobj::connect<void(GtkToggleButton*)>(
            button.get(), "toggled", [weak, days, sync = page.dataset.sync](GtkToggleButton* toggled) {
                // Switching between range buttons fires two toggled signals: one for the button
                // turning off, which is skipped, and one for the button turning on, which chooses
                // its range. Moves the program makes while sync is set are skipped too.
                if (*sync || !gtk_toggle_button_get_active(toggled)) return;
                if (auto control = weak.lock()) control->choose_range(days);
            });
    }
}

} // namespace

MetricControllers controller_new(GActionMap* window, const MetricPage& page,
    const std::optional<std::string>& api_base_url, page::common::CredentialCell credential, MetricClocks clocks)
{
    if (window) {
        // The actions are added even when no client can be made, so they exist but do nothing.
        g_action_map_add_action(window, G_ACTION(page.refresh_data.get()));
        g_action_map_add_action(window, G_ACTION(page.refresh_dataset.get()));
    }
    MetricControllers controllers;
    if (!credential) credential = page::common::new_credential_cell();
    auto data_client = api_base_url ? pm::new_data_client(*api_base_url) : std::nullopt;
    auto series_client = api_base_url ? pm::new_series_client(*api_base_url) : std::nullopt;
    // Both clients are needed. If either is missing, neither control is made, and the weak
    // pointers below stay empty so the handlers do nothing.
    if (data_client && series_client) {
        controllers.ledger
            = std::make_shared<pm::LedgerControl>(std::move(*data_client), credential, nullptr, clocks.utc);
        wire_ledger(page, controllers.ledger, clocks);
        controllers.dataset
            = std::make_shared<pm::DatasetControl>(std::move(*series_client), credential, nullptr, clocks.utc);
        wire_dataset(page, controllers.dataset, clocks);
    }

    std::weak_ptr<pm::LedgerControl> ledger = controllers.ledger;
    std::weak_ptr<pm::DatasetControl> dataset = controllers.dataset;
    core::gobj::connect<void(GtkWidget*)>(page.page.get(), "map", [ledger](GtkWidget*) {
        if (auto control = ledger.lock()) control->load_if_empty();
    });
    // Runs after the page's own handler, which titles and shows the page.
    on_activate(page.open_source.get(), [dataset](GSimpleAction*, GVariant* parameter) {
        // A missing or non-string parameter is ignored.
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        if (auto control = dataset.lock()) control->open_source(g_variant_get_string(parameter, nullptr));
    });
    auto open = page.open_source;
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(
        page.ledger.list.get(), "row-activated", [ledger, open](GtkListBox*, GtkListBoxRow* row) {
            auto control = ledger.lock();
            if (!control) return;
            // The index is the row's position in the list, matched against the keys from the last
            // render; a row with no key opens nothing.
            auto key = control->row_key(static_cast<std::size_t>(gtk_list_box_row_get_index(row)));
            // Goes through the action so that the page's own handler titles and shows the detail
            // page before the dataset opens.
            if (key) g_action_activate(G_ACTION(open.get()), g_variant_new_string(key->c_str()));
        });
    core::gobj::connect<void(AdwNavigationView*, AdwNavigationPage*)>(
        page.navigation.get(), "popped", [dataset](AdwNavigationView*, AdwNavigationPage*) {
            // Leaving the detail page cancels the dataset's fetch.
            if (auto control = dataset.lock()) control->cancel();
        });

    auto navigation = page.navigation;
    // Starts false, so a first tick with no credential pops nothing; only a change from signed in
    // to signed out returns to "metric-root".
    auto was_signed_in = std::make_shared<bool>(false);
    controllers.watch = std::make_shared<page::common::PageWatch>();
    controllers.watch->start(
        clocks.ticker, core::channel::PAGE_PUMP_MS, credential, [credential, navigation, was_signed_in] {
            bool present = credential->has_value();
            if (*was_signed_in && !present) adw_navigation_view_pop_to_tag(navigation.get(), "metric-root");
            *was_signed_in = present;
        });
    return controllers;
}

void shutdown(MetricControllers& controllers)
{
    // The controls may be absent when their clients failed, while the watch is always made.
    if (controllers.ledger) controllers.ledger->fetch().stop();
    if (controllers.dataset) controllers.dataset->fetch().stop();
    if (controllers.watch) controllers.watch->stop();
}

} // namespace quendry::window::metric
