// The Places page's widgets: three canvases ("places", "history", "named")
// under one view switcher, and the place detail page that opens over them.
// Built once; the renderers write the data into them and may run any number
// of times. Places are shown by name only, never drawn on a map.
#pragma once

#include "core/gobj.hpp"
#include "page/places/records.hpp"
#include "window/charts/mod.hpp"
#include "window/prompts.hpp"

#include <adwaita.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quendry::window::places {

using core::gobj::Ref;

inline constexpr std::string_view REFRESH_MAP = "win.refresh-map";
inline constexpr std::string_view PLACES_FIND = "win.places-find";

// A place row of the ranked list and the place it shows; never a
// placeholder, note or notice row.
struct PlaceRowEntry {
    Ref<GtkWidget> row;
    page::places::RankedPlace place;
};
using RowList = std::shared_ptr<std::vector<PlaceRowEntry>>;

struct RankedCanvas {
    Ref<GtkBox> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> state_stack;
    Ref<GtkSearchEntry> search;
    Ref<GtkLabel> count;
    Ref<GtkStack> list_stack;
    Ref<GtkButton> clear_search;
    Ref<GtkListBox> list;
    RowList rows = std::make_shared<std::vector<PlaceRowEntry>>();
    Ref<GtkLabel> window_label;
    Ref<GtkLabel> naming_label;
    Ref<GtkLabel> ordering_label;
    prompts::PromptsSection prompts;
};

struct HistoryCanvas {
    Ref<GtkBox> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> state_stack;
    Ref<GtkLabel> summary;
    Ref<GtkLabel> chart_caption;
    charts::ChartArea chart;
    Ref<GtkListBox> years_list;
    Ref<GtkListBox> sources_list;
};

struct NamedCanvas {
    Ref<GtkBox> root;
    Ref<AdwBanner> banner;
    Ref<GtkListBox> list;
};

struct PlacesPage {
    Ref<AdwNavigationPage> page;
    Ref<GSimpleAction> refresh;
    Ref<GSimpleAction> find;
    Ref<AdwViewStack> stack;
    RankedCanvas ranked;
    HistoryCanvas history;
    NamedCanvas named;
    Ref<AdwNavigationView> navigation;
    Ref<AdwNavigationPage> canvas_page;
    Ref<AdwNavigationPage> detail_page;
    Ref<GtkListBox> detail_list;
    // The ranked generation the pump reported last, and the one the open
    // detail page was opened from (none while no detail is open).
    std::shared_ptr<std::uint64_t> generation_seen = std::make_shared<std::uint64_t>(0);
    std::shared_ptr<std::optional<std::uint64_t>> open_detail = std::make_shared<std::optional<std::uint64_t>>();
};

PlacesPage build_page();

// Shows a saved canvas; a name the page does not have is ignored.
void restore_canvas(const PlacesPage& page, std::string_view name);

// The detail page's title and one row per fact, then the closing note.
void render_place_detail(const PlacesPage& page, const page::places::RankedPlace& place);

// Focuses the search entry from an idle callback; nothing while it is
// insensitive (no place rows).
void focus_search_later(const RankedCanvas& canvas, bool select_all);

} // namespace quendry::window::places
