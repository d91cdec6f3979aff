// The Sources page's widgets: a navigation view with the root page of linked
// sources, the search page over the whole catalogue and one source's detail
// page. Each is built once (the search page when it is first needed); the
// render functions write the inventory snapshot into them and may run any
// number of times.
#pragma once

#include "core/gobj.hpp"
#include "page/common/fetch_status.hpp"
#include "page/common/page_text.hpp"
#include "page/sources/catalog.hpp"
#include "page/sources/status.hpp"
#include "window/prompts.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendry::window::sources {

using core::gobj::Ref;

inline constexpr std::string_view REFRESH_SOURCES_ACTION = "win.refresh-sources";
inline constexpr std::string_view SOURCES_SYNC_ACTION = "win.sources-sync";
inline constexpr std::string_view SYNC_ALL_ACTION = "win.sync-all";
inline constexpr std::string_view SOURCES_FIND = "win.sources-find";

// What every renderer reads: the inventory as of the last pump render.
struct BrowseSnapshot {
    std::optional<page::sources::SourceRows> rows;
    page::common::LocalDateTime taken_at {};
    page::sources::Connectivity connectivity = page::sources::Connectivity::Fine;
    page::common::FetchStatus status = page::common::FetchStatus::NotLoaded;

    page::sources::InventoryView inventory() const { return {status, rows.has_value(), connectivity}; }
};
using SnapshotCell = std::shared_ptr<BrowseSnapshot>;

struct RootPageWidgets {
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    Ref<GtkListBox> connected;
    Ref<AdwActionRow> add_row;
    Ref<GtkListBox> add_list;
    prompts::PromptsSection prompts;
    // Opens a linked source's detail page; set by the controller.
    std::shared_ptr<std::function<void(const std::string&)>> open_detail
        = std::make_shared<std::function<void(const std::string&)>>();
};

struct BrowseSection {
    std::uint8_t category = 0;
    Ref<GtkLabel> heading;
    Ref<GtkListBox> list;
    std::vector<std::pair<const page::sources::CatalogEntry*, Ref<AdwActionRow>>> rows;
    std::vector<std::pair<const page::sources::ConnectorGroup*, Ref<AdwExpanderRow>>> expanders;
};

struct BrowseContext {
    std::vector<std::pair<std::uint8_t, Ref<GtkToggleButton>>> lenses;
    Ref<AdwNavigationPage> page;
    Ref<AdwBanner> banner;
    Ref<GtkWidget> loading;
    Ref<GtkLabel> caption;
    Ref<GtkSearchEntry> entry;
    // While set, the lens toggles' handlers do nothing.
    std::shared_ptr<bool> guard = std::make_shared<bool>(false);
    Ref<GtkStack> stack;
    Ref<GtkButton> clear;
    std::shared_ptr<std::vector<BrowseSection>> sections = std::make_shared<std::vector<BrowseSection>>();
    SnapshotCell snapshot;
    std::shared_ptr<std::string> last_query = std::make_shared<std::string>();
};

// The search page holds a row for every catalogue entry, which would cost the
// window's first frame for a page few people open: it is built, wired and
// rendered from the current snapshot the first time something needs it.
struct BrowseSlot {
    std::optional<BrowseContext> context;
    // Connects the built page's handlers; set by the controller.
    std::function<void(const BrowseContext&)> wire;
};

struct DetailPage {
    Ref<AdwNavigationPage> page;
    Ref<AdwBanner> banner;
    Ref<GtkWidget> loading;
    Ref<GtkListBox> status;
    Ref<GtkLabel> how_to;
    Ref<AdwActionRow> link;
    std::shared_ptr<std::optional<std::string>> selected;
    SnapshotCell snapshot;
    std::shared_ptr<bool> links_available = std::make_shared<bool>(false);
};

struct SourcesPage {
    Ref<AdwNavigationPage> page;
    Ref<AdwNavigationView> navigation;
    Ref<AdwNavigationPage> root_page;
    Ref<GSimpleAction> refresh;
    Ref<GSimpleAction> sync;
    Ref<GSimpleAction> sync_all;
    Ref<GSimpleAction> find;
    RootPageWidgets root;
    DetailPage detail;
    SnapshotCell snapshot = std::make_shared<BrowseSnapshot>();
    std::shared_ptr<std::optional<std::string>> selected = std::make_shared<std::optional<std::string>>();
    std::shared_ptr<BrowseSlot> browse_slot = std::make_shared<BrowseSlot>();

    // The search page, built on this first call.
    const BrowseContext& browse() const;
    // The search page when it has been built, else none.
    const BrowseContext* built_browse() const { return browse_slot->context ? &*browse_slot->context : nullptr; }
};

SourcesPage build_page();

void render_root_page(const RootPageWidgets& widgets, page::common::FetchStatus status,
    const std::optional<page::sources::SourceRows>& rows, const page::common::LocalDateTime& now);
void render_browse(const BrowseContext& browse);
// Renders the search page when it has been built; its first build renders
// whatever the snapshot holds by then.
void render_browse_if_built(const SourcesPage& page);
// Hands the search page's handlers to the page; a page already built is
// wired at once.
void set_browse_wiring(const SourcesPage& page, std::function<void(const BrowseContext&)> wire);
void render_detail(const DetailPage& detail);
void sync_lens_toggles(const BrowseContext& browse, std::uint8_t lens);
void reset_search(const BrowseContext& browse);
std::uint8_t active_lens(const BrowseContext& browse);

} // namespace quendry::window::sources
