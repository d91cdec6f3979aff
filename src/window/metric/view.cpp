/*
 * Builds the Metric page's widgets once and redraws them from fetched data on each render call.
 * build_page assembles two views, the ledger of sources and one source's dataset, each a hidden
 * banner over a stack that switches between content and an empty status page, and wraps them in a
 * navigation view with the ledger as root. Its open-source action titles the dataset page after a
 * source and pushes it, and its back action pops to the page tagged "metric-root". The render
 * functions clear and refill their lists, so they can run repeatedly against the same widgets.
 */
#include "window/metric/view.hpp"

#include "core/text.hpp"
#include "page/metric/dataset.hpp"
#include "page/metric/span.hpp"
#include "page/sources/catalog.hpp"
#include "window/content.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <format>

namespace quendry::window::metric {

namespace pm = page::metric;
using core::gobj::Ref;
using page::common::FetchStatus;

namespace {

// Takes ownership of a freshly built widget through Ref::sink, so the view's root holds the
// reference that keeps the whole tree alive.
template <typename T> Ref<T> keep(T* widget)
{
    return Ref<T>::sink(widget);
}

// Scrolls vertically only, and vexpand lets the scroller fill the stack's height. A null name
// leaves the widget unnamed.
GtkWidget* scroller_for(GtkWidget* child, const char* name)
{
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    ui_glue::set_margins(scroller, 16);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    if (name) gtk_widget_set_name(scroller, name);
    return scroller;
}

// The banner sits above the stack in a vertical box, so a revealed notice pushes the content down
// instead of covering it.
GtkWidget* banner_over(AdwBanner* banner, GtkStack* stack)
{
    auto* root = GTK_WIDGET(ui_glue::vertical_box(0));
    gtk_box_append(GTK_BOX(root), GTK_WIDGET(banner));
    gtk_box_append(GTK_BOX(root), GTK_WIDGET(stack));
    return root;
}

// Starts hidden with an empty title; show_notice sets both when a notice exists.
AdwBanner* hidden_banner()
{
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_revealed(banner, FALSE);
    return banner;
}

// With no notice, the banner is hidden but keeps its last title, which is not visible while
// hidden.
void show_notice(AdwBanner* banner, const std::optional<std::string>& notice)
{
    if (notice) adw_banner_set_title(banner, notice->c_str());
    adw_banner_set_revealed(banner, notice.has_value());
}

GtkLabel* dim_label()
{
    return ui_glue::styled_label("", {.classes = {"dim-label"}});
}

// The ledger list and a side column of summary and attention rows share a two-column layout. The
// stack starts on "field", and render_ledger switches it to "empty" when there is nothing to show.
LedgerView build_ledger_view()
{
    LedgerView view;
    auto* list = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(list), "metric-ledger");
    auto* summary = dim_label();
    auto* attention = ui_glue::boxed_list();
    auto* side = ui_glue::vertical_box(12);
    gtk_box_append(side, GTK_WIDGET(summary));
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("Sources needing attention")));
    gtk_box_append(side, GTK_WIDGET(attention));
    auto* layout = content::two_column_layout(GTK_WIDGET(list), GTK_WIDGET(side));
    gtk_widget_set_hexpand(layout, TRUE);
    gtk_widget_set_halign(layout, GTK_ALIGN_FILL);
    gtk_widget_set_name(layout, "metric-field");

    auto* go = ui_glue::pill_button("Go to Sources", "suggested-action", "win.nav-sources");
    auto* empty = ui_glue::status_page({.name = "metric-ledger-empty",
        .icon = "view-grid-symbolic",
        .title = "Nothing here yet",
        .description = "Once a source reports something, it will show up here.",
        .child = go});
    auto* stack = GTK_STACK(gtk_stack_new());
    // Stacked, the ledger is taller than the view: the page scrolls over
    // its full height rather than cut the layout to the window.
    auto* field = content::page_scroller(layout);
    ui_glue::set_margins(field, 16);
    gtk_stack_add_named(stack, field, "field");
    gtk_stack_add_named(stack, empty, "empty");
    gtk_stack_set_visible_child_name(stack, "field");
    auto* banner = hidden_banner();

    // Each retained Ref gives the render functions their own handle on a child widget, alongside
    // the root's ownership of the tree.
    view.root = keep(banner_over(banner, stack));
    view.banner = Ref<AdwBanner>::retain(banner);
    view.stack = Ref<GtkStack>::retain(stack);
    view.list = Ref<GtkListBox>::retain(list);
    view.summary = Ref<GtkLabel>::retain(summary);
    view.attention = Ref<GtkListBox>::retain(attention);
    return view;
}

// The range buttons are built first and recorded with their day counts, so render_dataset can mark
// the button for the current range.
DatasetView build_dataset_view()
{
    DatasetView view;
    auto* ranges = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    gtk_widget_add_css_class(GTK_WIDGET(ranges), "linked");
    gtk_widget_set_halign(GTK_WIDGET(ranges), GTK_ALIGN_START);
    GtkToggleButton* first = nullptr;
    for (auto days : pm::RANGES) {
        // For a range of 7, the button would read "7 days" and be named "metric-window-7".
        auto* button = GTK_TOGGLE_BUTTON(gtk_toggle_button_new_with_label(std::format("{} days", days).c_str()));
        gtk_widget_set_name(GTK_WIDGET(button), std::format("metric-window-{}", days).c_str());
        // Every later button joins the first one's group, which makes the buttons exclusive, and
        // the first starts active.
        if (first) {
            gtk_toggle_button_set_group(button, first);
        } else {
            first = button;
            gtk_toggle_button_set_active(button, TRUE);
        }
        gtk_box_append(ranges, GTK_WIDGET(button));
        view.range_buttons.emplace_back(days, Ref<GtkToggleButton>::retain(button));
    }

    auto* headline = dim_label();
    view.chart = charts::new_chart_area(false);
    auto* chart_box = ui_glue::vertical_box(8);
    gtk_box_append(chart_box, GTK_WIDGET(headline));
    gtk_box_append(chart_box, view.chart.widget.get());

    auto* stats = ui_glue::boxed_list();
    auto* others = ui_glue::boxed_list();
    auto* notes = dim_label();
    auto* days = ui_glue::boxed_list();
    auto* content = ui_glue::vertical_box(16);
    gtk_box_append(content, GTK_WIDGET(ranges));
    gtk_box_append(content, GTK_WIDGET(chart_box));
    gtk_box_append(content, GTK_WIDGET(ui_glue::heading_label("Statistics")));
    gtk_box_append(content, GTK_WIDGET(stats));
    gtk_box_append(content, GTK_WIDGET(others));
    gtk_box_append(content, GTK_WIDGET(notes));
    gtk_box_append(content, GTK_WIDGET(ui_glue::heading_label("Recent days")));
    auto* explanation = dim_label();
    gtk_label_set_text(explanation, "Each row is one UTC day, not an individual reading.");
    gtk_box_append(content, GTK_WIDGET(explanation));
    gtk_box_append(content, GTK_WIDGET(days));

    // A maximum size and a tightening threshold of 840 keep the statistics column at that width on
    // wide windows.
    auto* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), 840);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), 840);
    adw_clamp_set_child(ADW_CLAMP(clamp), GTK_WIDGET(content));
    auto* empty = ui_glue::status_page({.name = "metric-dataset-empty",
        .icon = "view-grid-symbolic",
        .title = "No chartable series from this source yet",
        .description = "Once this source reports a metric, it will show up here."});
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, scroller_for(clamp, "metric-dataset-scroller"), "content");
    gtk_stack_add_named(stack, empty, "empty");
    gtk_stack_set_visible_child_name(stack, "content");
    auto* banner = hidden_banner();

    view.root = keep(banner_over(banner, stack));
    view.banner = Ref<AdwBanner>::retain(banner);
    view.stack = Ref<GtkStack>::retain(stack);
    view.headline = Ref<GtkLabel>::retain(headline);
    view.notes = Ref<GtkLabel>::retain(notes);
    view.stats = Ref<GtkListBox>::retain(stats);
    view.others = Ref<GtkListBox>::retain(others);
    view.days = Ref<GtkListBox>::retain(days);
    return view;
}

// The header bar's refresh button triggers the given action. The tag lets back navigation and
// visibility checks find the page.
Ref<AdwNavigationPage> toolbar_page(std::string_view refresh_action, GtkWidget* content, const char* tag)
{
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(ui_glue::page_header_bar(refresh_action)));
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), content);
    return Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(toolbar, "Metric", tag));
}

// A new GSimpleAction is not floating, so adopt takes its reference. The actions start disabled.
Ref<GSimpleAction> disabled_action(const char* name, const GVariantType* parameter = nullptr)
{
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new(name, parameter));
    g_simple_action_set_enabled(action.get(), FALSE);
    return action;
}

} // namespace

MetricPage build_page()
{
    MetricPage page;
    page.refresh_data = disabled_action("refresh-data");
    page.refresh_dataset = disabled_action("refresh-dataset");
    page.ledger = build_ledger_view();
    page.dataset = build_dataset_view();
    // Each page's refresh button names its own action, so the ledger and the dataset refresh
    // separately.
    page.root_page = toolbar_page("win.refresh-data", page.ledger.root.get(), "metric-root");
    page.dataset_page = toolbar_page("win.refresh-dataset", page.dataset.root.get(), "metric-dataset");
    page.navigation = Ref<AdwNavigationView>::sink(ADW_NAVIGATION_VIEW(adw_navigation_view_new()));
    // Only the ledger is pushed here; the dataset page is pushed when open_source is activated.
    adw_navigation_view_push(page.navigation.get(), page.root_page.get());

    page.open_source
        = ui_glue::new_window_action(METRIC_OPEN_SOURCE_ACTION, "METRIC_OPEN_SOURCE_ACTION", G_VARIANT_TYPE_STRING);
    // The handler captures bare pointers; the Refs in the returned page keep both objects alive.
    auto* navigation = page.navigation.get();
    auto* dataset_page = page.dataset_page.get();
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page.open_source.get(), "activate", [navigation, dataset_page](GSimpleAction*, GVariant* parameter) {
            // A missing parameter or one that is not a string is ignored, and nothing is pushed.
            if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
            auto source = std::string_view(g_variant_get_string(parameter, nullptr));
            adw_navigation_page_set_title(dataset_page, page::sources::provider_label(source).c_str());
            ui_glue::push_detail_page(navigation, dataset_page);
        });
    // Back pops to the ledger by its tag, however many pages sit above it.
    page.back = ui_glue::pop_to_tag_action(METRIC_BACK, "METRIC_BACK", navigation, "metric-root");

    // The whole navigation view becomes the page the window shows, tagged "data-page".
    page.page
        = Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(GTK_WIDGET(navigation), "Metric", "data-page"));
    gtk_widget_set_name(GTK_WIDGET(page.page.get()), "data-page");
    return page;
}

// With no window, the actions are not added, but back still tracks whether the dataset page is
// visible.
void register_actions(GActionMap* window, const MetricPage& page)
{
    if (window) {
        g_action_map_add_action(window, G_ACTION(page.open_source.get()));
        g_action_map_add_action(window, G_ACTION(page.back.get()));
    }
    ui_glue::connect_visible_page_enable_action(page.navigation.get(), page.back.get(), page.dataset_page.get());
}

void open_source_page(const MetricPage& page, std::string_view source)
{
    // The copy to std::string supplies the NUL terminator that a string_view lacks.
    // g_action_activate consumes the floating variant.
    g_action_activate(G_ACTION(page.open_source.get()), g_variant_new_string(std::string(source).c_str()));
}

std::vector<std::string> render_ledger(
    const LedgerView& view, FetchStatus status, const std::optional<pm::LedgerModel>& model)
{
    // One view state drives the stack, the banner, the rows and the summary, so they stay
    // consistent.
    auto state = pm::ledger_view_state(status, model);
    gtk_stack_set_visible_child_name(view.stack.get(), state == pm::ViewState::Empty ? "empty" : "field");
    show_notice(view.banner.get(), pm::failure_notice(state, model.has_value()));

    // When the keys are empty, rows are drawn without a chevron and cannot be activated. The keys
    // are returned so the caller can map an activated row back to its source.
    auto keys = pm::activatable_keys(state, model);
    // Rows are rebuilt from scratch on each render, so nothing from an earlier model remains.
    ui_glue::clear_list_box(view.list.get());
    for (const auto& row : pm::ledger_rows(state, model)) {
        auto* action_row = ui_glue::title_subtitle_row(row.title, row.subtitle);
        gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(action_row), !keys.empty());
        if (!keys.empty()) adw_action_row_add_suffix(action_row, gtk_image_new_from_icon_name("go-next-symbolic"));
        gtk_list_box_append(view.list.get(), GTK_WIDGET(action_row));
    }

    auto summary = pm::ledger_summary(state, model);
    gtk_label_set_text(view.summary.get(), summary.title.c_str());
    ui_glue::clear_list_box(view.attention.get());
    for (const auto& line : summary.lines) {
        gtk_list_box_append(view.attention.get(), GTK_WIDGET(ui_glue::title_subtitle_row_settings(line, "")));
    }
    return keys;
}

void render_dataset(
    const DatasetView& view, FetchStatus status, const std::optional<pm::SeriesResponse>& response, std::uint64_t range)
{
    // The densest series alone feeds the headline, the chart, the statistics and the day rows; the
    // other series appear only as summary rows.
    auto state = pm::dataset_view_state(status, response);
    const pm::MetricSeries* densest = response ? pm::densest_series(*response) : nullptr;
    gtk_stack_set_visible_child_name(view.stack.get(), state == pm::ViewState::Empty ? "empty" : "content");
    show_notice(view.banner.get(), pm::failure_notice(state, response.has_value()));

    gtk_label_set_text(view.headline.get(), pm::dataset_headline(state, densest).c_str());
    // The chart is cleared both on an empty state and when a response has no series to pick.
    if (state == pm::ViewState::Empty || !densest) {
        charts::clear_model(view.chart);
    } else {
        charts::show_model(view.chart,
            graphics::charts::ChartModel {.name = core::capitalize_first(densest->metric),
                .unit = densest->unit,
                .days = response->days,
                .values = densest->values});
    }

    // The lists and the notes are emptied before the densest check, so a response without a
    // densest series leaves them blank instead of stale.
    ui_glue::clear_list_box(view.stats.get());
    ui_glue::clear_list_box(view.others.get());
    ui_glue::clear_list_box(view.days.get());
    gtk_label_set_text(view.notes.get(), "");
    if (densest) {
        for (const auto& row : pm::dataset_stats(*densest)) {
            gtk_list_box_append(
                view.stats.get(), GTK_WIDGET(ui_glue::title_subtitle_row_settings(row.title, row.subtitle)));
        }
        for (const auto& other : pm::other_series(*response, densest->metric)) {
            auto row = pm::other_series_row(other);
            gtk_list_box_append(
                view.others.get(), GTK_WIDGET(ui_glue::title_subtitle_row_settings(row.title, row.subtitle)));
        }
        // Notes are joined with single spaces: "A" and "B" give "A B".
        std::string notes;
        for (const auto& note : pm::dataset_notes(*response))
            notes += (notes.empty() ? "" : " ") + note;
        gtk_label_set_text(view.notes.get(), notes.c_str());
        for (const auto& day : pm::recent_day_rows(response->days, densest->values, densest->counts, densest->unit)) {
            gtk_list_box_append(view.days.get(),
                GTK_WIDGET(ui_glue::title_subtitle_row_settings(day.date, pm::recent_day_subtitle(day))));
        }
    }
    // The others list appears only when the response holds more than one series, since the densest
    // one is already shown above it.
    gtk_widget_set_visible(GTK_WIDGET(view.others.get()), densest && response->series.size() > 1);

    *view.sync = true;
    // Inside the sync window, the button whose day count equals range is made active, and the
    // toggled handler can tell this move from a click.
    for (const auto& [days, button] : view.range_buttons)
        gtk_toggle_button_set_active(button.get(), days == range);
    *view.sync = false;
}

} // namespace quendry::window::metric
