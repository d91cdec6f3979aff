// The Metric page's widgets: a navigation view with the ledger of sources
// as its root page and one source's dataset as its second page. Built once;
// the render functions write the data into them and may run any number of
// times.
#pragma once

#include "core/gobj.hpp"
#include "page/common/fetch_status.hpp"
#include "page/metric/ledger.hpp"
#include "page/metric/records.hpp"
#include "window/charts/mod.hpp"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendry::window::metric {

using core::gobj::Ref;

inline constexpr std::string_view METRIC_OPEN_SOURCE_ACTION = "win.metric-open-source";
inline constexpr std::string_view METRIC_BACK = "win.metric-back";

struct LedgerView {
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    Ref<GtkListBox> list;
    Ref<GtkLabel> summary;
    Ref<GtkListBox> attention;
};

struct DatasetView {
    std::vector<std::pair<std::uint64_t, Ref<GtkToggleButton>>> range_buttons;
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    // Set while the renderer moves the range buttons, so their "toggled"
    // handler tells the renderer's moves from the person's.
    std::shared_ptr<bool> sync = std::make_shared<bool>(false);
    Ref<GtkLabel> headline;
    charts::ChartArea chart;
    Ref<GtkLabel> notes;
    Ref<GtkListBox> stats;
    Ref<GtkListBox> others;
    Ref<GtkListBox> days;
};

struct MetricPage {
    DatasetView dataset;
    Ref<AdwNavigationPage> page;
    Ref<AdwNavigationView> navigation;
    Ref<AdwNavigationPage> root_page;
    Ref<AdwNavigationPage> dataset_page;
    Ref<GSimpleAction> refresh_data;
    Ref<GSimpleAction> refresh_dataset;
    Ref<GSimpleAction> open_source;
    Ref<GSimpleAction> back;
    LedgerView ledger;
};

MetricPage build_page();
// Adds the open and back actions to the window; back is enabled only while
// the dataset page shows.
void register_actions(GActionMap* window, const MetricPage& page);

// Titles the dataset page after the source and shows it.
void open_source_page(const MetricPage& page, std::string_view source);

// Returns the source keys of the rows when they can be opened.
std::vector<std::string> render_ledger(
    const LedgerView& view, page::common::FetchStatus status, const std::optional<page::metric::LedgerModel>& model);
void render_dataset(const DatasetView& view, page::common::FetchStatus status,
    const std::optional<page::metric::SeriesResponse>& response, std::uint64_t range);

} // namespace quendry::window::metric
