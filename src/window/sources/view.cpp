/*
 * Builds the Sources page's widgets and renders them from the shared snapshot. build_page creates
 * four disabled actions, the root page, the detail page and the navigation view. It hands the
 * detail page the same snapshot and selection pointers the page owns. The search page is built
 * lazily by SourcesPage::browse on first access, which then runs any stored wiring and renders it.
 * The render functions read the snapshot, selection, search text and lens toggles, then set
 * visibility and text, so a controller can call them again after every fetch.
 */
#include "window/sources/view.hpp"

#include "core/text.hpp"
#include "page/sources/browse.hpp"
#include "page/sources/landing.hpp"
#include "window/canvas.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <algorithm>

namespace quendry::window::sources {

using core::gobj::retain;

namespace ps = page::sources;
using page::common::FetchStatus;

namespace {

// Maximum size and tightening threshold are equal, so content widens up to 840 px and then stops,
// with no gradual tightening.
constexpr int CLAMP_SIZE = 840;
constexpr const char* CHECKING = "Checking which of these are connected…";

// Actions start disabled; controllers enable them from sign-in, fetch state or page mapping.
Ref<GSimpleAction> new_action(std::string_view constant, const char* constant_name)
{
    auto action = ui_glue::new_window_action(constant, constant_name);
    g_simple_action_set_enabled(action.get(), FALSE);
    return action;
}
// Title is empty and the banner hidden until a render sets text and reveals it.
AdwBanner* hidden_banner()
{
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_revealed(banner, FALSE);
    return banner;
}

GtkWidget* clamp_of(GtkWidget* child)
{
    auto* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), CLAMP_SIZE);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), CLAMP_SIZE);
    adw_clamp_set_child(ADW_CLAMP(clamp), child);
    return clamp;
}

GtkWidget* scroller_of(GtkWidget* child)
{
    auto* scroller = gtk_scrolled_window_new();
    // Never scrolls sideways; scrolls vertically only when content is taller.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    return scroller;
}

GtkWidget* banner_over(AdwBanner* banner, GtkWidget* content)
{
    auto* box = ui_glue::vertical_box(0);
    gtk_box_append(box, GTK_WIDGET(banner));
    gtk_box_append(box, content);
    return GTK_WIDGET(box);
}

// Every page gets the refresh button; with_sync adds a "Sync now" button bound to the sync action,
// which only the root page asks for. The tag is also used as the widget name.
AdwNavigationPage* toolbar_page(GtkWidget* content, const char* title, const char* tag, bool with_sync)
{
    auto* header = ui_glue::page_header_bar(REFRESH_SOURCES_ACTION);
    if (with_sync) {
        auto* sync = gtk_button_new_with_label("Sync now");
        gtk_actionable_set_action_name(GTK_ACTIONABLE(sync), std::string(SOURCES_SYNC_ACTION).c_str());
        gtk_widget_set_name(sync, "sources-sync-now");
        adw_header_bar_pack_end(header, sync);
    }
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(header));
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), content);
    auto* page = adw_navigation_page_new_with_tag(toolbar, title, tag);
    gtk_widget_set_name(GTK_WIDGET(page), tag);
    return page;
}

// Hidden at first; show_notice shows it only in the Checking state.
GtkWidget* loading_box()
{
    auto* box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8));
    auto* spinner = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_box_append(box, spinner);
    gtk_box_append(box, GTK_WIDGET(ui_glue::text_label(CHECKING)));
    gtk_widget_set_visible(GTK_WIDGET(box), FALSE);
    return GTK_WIDGET(box);
}

void button_runs_refresh(AdwBanner* banner)
{
    // A null label hides the banner button until show_notice supplies one.
    adw_banner_set_button_label(banner, nullptr);
    core::gobj::connect<void(AdwBanner*)>(banner, "button-clicked", [](AdwBanner* b) {
        // Whatever the button says, it activates the refresh action found through the banner's
        // ancestors.
        gtk_widget_activate_action(GTK_WIDGET(b), std::string(REFRESH_SOURCES_ACTION).c_str(), nullptr);
    });
}

// The root page is a stack of four states, with "loading" shown first; render_root_page picks the
// child through landing_child. "loaded" holds the connected list, the add row, a note and the
// prompts section.
RootPageWidgets build_root_page()
{
    RootPageWidgets widgets;
    auto* connected = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(connected), "sources-connected");
    auto* add_list = ui_glue::boxed_list();
    auto* add_row = ui_glue::go_next_row("Add a source");
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(add_row), TRUE);
    gtk_widget_set_name(GTK_WIDGET(add_row), "sources-add");
    gtk_list_box_append(add_list, GTK_WIDGET(add_row));
    auto* note = ui_glue::styled_label("File imports happen in the browser.", {.classes = {"dim-label"}});
    widgets.prompts = prompts::build_section();

    auto* loaded = ui_glue::vertical_box(16);
    gtk_box_append(loaded, GTK_WIDGET(connected));
    gtk_box_append(loaded, GTK_WIDGET(add_list));
    gtk_box_append(loaded, GTK_WIDGET(note));
    gtk_box_append(loaded, GTK_WIDGET(widgets.prompts.section));

    auto* loading = ui_glue::vertical_box(12);
    gtk_widget_set_halign(GTK_WIDGET(loading), GTK_ALIGN_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(loading), GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(GTK_WIDGET(loading), TRUE);
    auto* spinner = gtk_spinner_new();
    gtk_widget_set_size_request(spinner, 32, 32);
    gtk_widget_set_halign(spinner, GTK_ALIGN_CENTER);
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_box_append(loading, spinner);
    gtk_box_append(
        loading, GTK_WIDGET(ui_glue::styled_label("Loading Sources…", {.align = ui_glue::TextAlign::Centre})));

    auto* find = ui_glue::pill_button("Find a source", "suggested-action", std::string(SOURCES_FIND).c_str());
    auto* get_connected = ui_glue::status_page({.name = "sources-get-connected",
        .icon = "application-x-addon-symbolic",
        .title = "Nothing connected yet",
        .description = "Link a source in the phone app or on the web to see it here.",
        .child = find});
    auto* again = ui_glue::pill_button("Try again", "suggested-action", std::string(REFRESH_SOURCES_ACTION).c_str());
    auto* error = ui_glue::status_page({.name = "sources-error",
        .icon = "dialog-error-symbolic",
        .title = "Couldn't load Sources",
        .description = "Check your connection, then try again.",
        .child = again});

    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, GTK_WIDGET(loading), "loading");
    gtk_stack_add_named(stack, get_connected, "get_connected");
    gtk_stack_add_named(stack, GTK_WIDGET(loaded), "loaded");
    gtk_stack_add_named(stack, error, "error");
    gtk_stack_set_visible_child_name(stack, "loading");

    auto* scroller = scroller_of(clamp_of(GTK_WIDGET(stack)));
    ui_glue::set_margins(scroller, 16);
    auto* banner = hidden_banner();
    gtk_widget_set_name(GTK_WIDGET(banner), "sources-root-banner");

    // The outer box's floating reference is sunk into root; retain keeps the inner widgets
    // reachable for the render functions.
    widgets.root = Ref<GtkWidget>::sink(banner_over(banner, scroller));
    widgets.banner = retain(banner);
    widgets.stack = retain(stack);
    widgets.connected = retain(connected);
    widgets.add_row = retain(add_row);
    widgets.add_list = retain(add_list);
    return widgets;
}

// Builds one category's list. Entries of a group go under an expander created for its first member
// and found by linear search for later ones, so two entries of one group share one expander. Every
// row is recorded in rows either way, so render_browse can show or hide each.
BrowseSection build_section(std::uint8_t category)
{
    BrowseSection section;
    section.category = category;
    auto* heading = ui_glue::heading_label(ps::category_name(category));
    auto* list = ui_glue::boxed_list();
    for (const auto* entry : ps::section_entries(category)) {
        // Subtitle starts blank; render_browse fills it with the entry's status wording.
        auto* row = ui_glue::go_next_subtitle_row(entry->label(), "");
        gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
        gtk_widget_set_name(GTK_WIDGET(row), ("source-" + entry->key).c_str());
        const auto* group = ps::group_of_connector(entry->key);
        if (group) {
            auto found = std::ranges::find(section.expanders, group, [](const auto& e) { return e.first; });
            AdwExpanderRow* expander = nullptr;
            if (found == section.expanders.end()) {
                expander = ui_glue::expander_title_row(group->title);
                gtk_widget_set_name(GTK_WIDGET(expander), ("group-" + std::string(group->key)).c_str());
                gtk_list_box_append(list, GTK_WIDGET(expander));
                section.expanders.emplace_back(group, retain(expander));
            } else {
                expander = found->second.get();
            }
            adw_expander_row_add_row(expander, GTK_WIDGET(row));
        } else {
            gtk_list_box_append(list, GTK_WIDGET(row));
        }
        section.rows.emplace_back(entry, retain(row));
    }
    section.heading = retain(heading);
    section.list = retain(list);
    return section;
}

void build_browse(BrowseContext& browse)
{
    auto* label = ui_glue::text_label("Find a source");
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
    auto* entry = GTK_SEARCH_ENTRY(gtk_search_entry_new());
    gtk_widget_set_name(GTK_WIDGET(entry), "sources-search");
    gtk_label_set_mnemonic_widget(label, GTK_WIDGET(entry));

    // Lens toggles form one radio group anchored on the first toggle: "All" first, then each
    // category in code order.
    auto* lens_bar = GTK_FLOW_BOX(gtk_flow_box_new());
    gtk_flow_box_set_selection_mode(lens_bar, GTK_SELECTION_NONE);
    gtk_flow_box_set_max_children_per_line(lens_bar, 20);
    GtkToggleButton* first = nullptr;
    auto add_lens = [&](std::uint8_t code, std::string_view text) {
        auto* toggle = GTK_TOGGLE_BUTTON(gtk_toggle_button_new_with_label(std::string(text).c_str()));
        gtk_widget_set_name(GTK_WIDGET(toggle), ("lens-" + std::to_string(code)).c_str());
        if (first) {
            gtk_toggle_button_set_group(toggle, first);
        } else {
            first = toggle;
        }
        auto* child = gtk_flow_box_child_new();
        gtk_widget_set_focusable(child, FALSE);
        gtk_flow_box_child_set_child(GTK_FLOW_BOX_CHILD(child), GTK_WIDGET(toggle));
        gtk_flow_box_append(lens_bar, child);
        browse.lenses.emplace_back(code, retain(toggle));
    };
    add_lens(ps::ALL_CATEGORIES, "All");
    for (std::uint8_t code = 0; code < ps::CATEGORY_COUNT; ++code)
        add_lens(code, ps::category_name(code));
    // Made active before any wiring exists, so no handler runs for this initial state.
    gtk_toggle_button_set_active(first, TRUE);

    auto* caption = ui_glue::styled_label("", {.wrap = false, .classes = {"dim-label"}});
    gtk_widget_set_name(GTK_WIDGET(caption), "sources-caption");
    auto* loading = loading_box();

    auto* sections_box = ui_glue::vertical_box(16);
    // One section per category code, appended in code order from 0 to CATEGORY_COUNT - 1.
    for (std::uint8_t code = 0; code < ps::CATEGORY_COUNT; ++code) {
        auto section = build_section(code);
        gtk_box_append(sections_box, GTK_WIDGET(section.heading.get()));
        gtk_box_append(sections_box, GTK_WIDGET(section.list.get()));
        browse.sections->push_back(std::move(section));
    }
    auto* clear = ui_glue::pill_button("Clear search");
    gtk_widget_set_name(clear, "sources-clear-search");
    auto* no_match = ui_glue::status_page({.name = "sources-no-match",
        .icon = "edit-find-symbolic",
        .title = "No matching sources",
        .description = "Try another spelling, or search all categories.",
        .child = clear});
    // render_browse switches between the sections and the no-match page.
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, scroller_of(GTK_WIDGET(sections_box)), "sections");
    gtk_stack_add_named(stack, no_match, "no_match");
    gtk_stack_set_visible_child_name(stack, "sections");

    auto* content = ui_glue::vertical_box(12);
    ui_glue::set_margins(GTK_WIDGET(content), 16);
    gtk_widget_set_vexpand(GTK_WIDGET(content), TRUE);
    for (auto* child :
        {GTK_WIDGET(label), GTK_WIDGET(entry), GTK_WIDGET(lens_bar), GTK_WIDGET(caption), loading, GTK_WIDGET(stack)})
        gtk_box_append(content, child);
    auto* banner = hidden_banner();
    gtk_widget_set_name(GTK_WIDGET(banner), "sources-search-banner");
    button_runs_refresh(banner);

    // The search page gets no sync button.
    browse.page = Ref<AdwNavigationPage>::sink(
        toolbar_page(banner_over(banner, clamp_of(GTK_WIDGET(content))), "Add a source", "sources-search-page", false));
    browse.banner = retain(banner);
    browse.loading = retain(loading);
    browse.caption = retain(caption);
    browse.entry = retain(entry);
    browse.stack = retain(stack);
    browse.clear = retain(GTK_BUTTON(clear));
}

// The status list and link row are left empty here; render_detail fills the list and sets the
// link's title and visibility each time.
void build_detail(DetailPage& detail)
{
    auto* status = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(status), "sources-detail-status");
    auto* how_to = ui_glue::text_label();
    gtk_label_set_wrap(how_to, TRUE);
    gtk_label_set_xalign(how_to, 0);
    gtk_widget_set_halign(GTK_WIDGET(how_to), GTK_ALIGN_START);
    gtk_widget_set_name(GTK_WIDGET(how_to), "sources-detail-how-to");
    auto* link_list = ui_glue::boxed_list();
    auto* link = ui_glue::go_next_row("");
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(link), TRUE);
    gtk_widget_set_name(GTK_WIDGET(link), "sources-detail-link");
    gtk_list_box_append(link_list, GTK_WIDGET(link));
    auto* loading = loading_box();

    auto* content = ui_glue::vertical_box(16);
    ui_glue::set_margins(GTK_WIDGET(content), 16);
    for (auto* child : {loading, GTK_WIDGET(ui_glue::heading_label("Status")), GTK_WIDGET(status),
             GTK_WIDGET(ui_glue::heading_label("How to connect")), GTK_WIDGET(how_to), GTK_WIDGET(link_list)})
        gtk_box_append(content, child);
    auto* banner = hidden_banner();
    gtk_widget_set_name(GTK_WIDGET(banner), "sources-detail-banner");
    button_runs_refresh(banner);

    detail.page = Ref<AdwNavigationPage>::sink(toolbar_page(
        banner_over(banner, scroller_of(clamp_of(GTK_WIDGET(content)))), "Source", "sources-detail-page", false));
    detail.banner = retain(banner);
    detail.loading = retain(loading);
    detail.status = retain(status);
    detail.how_to = retain(how_to);
    detail.link = retain(link);
}

// Spinner shows only in the Checking state. The banner is revealed only when inventory_notice
// gives text, and a notice without a button clears the button label. With no text the old title
// stays, but the banner is hidden.
void show_notice(AdwBanner* banner, GtkWidget* loading, const BrowseSnapshot& snapshot)
{
    auto notice = ps::notice_state(snapshot.inventory());
    gtk_widget_set_visible(loading, notice == ps::NoticeState::Checking);
    auto banner_text = ps::inventory_notice(notice);
    if (banner_text) {
        adw_banner_set_title(banner, banner_text->title.c_str());
        adw_banner_set_button_label(banner, banner_text->button ? banner_text->button->c_str() : nullptr);
    }
    adw_banner_set_revealed(banner, banner_text.has_value());
}

} // namespace

SourcesPage build_page()
{
    SourcesPage page;
    page.refresh = new_action(REFRESH_SOURCES_ACTION, "REFRESH_SOURCES_ACTION");
    page.sync = new_action(SOURCES_SYNC_ACTION, "SOURCES_SYNC_ACTION");
    page.sync_all = new_action(SYNC_ALL_ACTION, "SYNC_ALL_ACTION");
    // Enabled while the page is on screen: Ctrl+F belongs to the find action
    // of the page that shows, and other pages share it.
    page.find = new_action(SOURCES_FIND, "SOURCES_FIND");
    page.root = build_root_page();
    // Sharing the pointers means a snapshot written by the controller is what render_detail reads,
    // with no copy.
    page.detail.snapshot = page.snapshot;
    page.detail.selected = page.selected;
    build_detail(page.detail);

    // Only the root page gets the sync button. The whole navigation view is wrapped in one
    // navigation page for the outer window.
    page.root_page = Ref<AdwNavigationPage>::sink(toolbar_page(page.root.root.get(), "Sources", "sources-root", true));
    page.navigation = Ref<AdwNavigationView>::sink(ADW_NAVIGATION_VIEW(adw_navigation_view_new()));
    adw_navigation_view_add(page.navigation.get(), page.root_page.get());
    page.page = Ref<AdwNavigationPage>::sink(
        adw_navigation_page_new_with_tag(GTK_WIDGET(page.navigation.get()), "Sources", "sources-page"));
    gtk_widget_set_name(GTK_WIDGET(page.page.get()), "sources-page");
    // A first render as NotLoaded sets the stack, banner and add-row caption before any fetch.
    render_root_page(page.root, FetchStatus::NotLoaded, std::nullopt, page.snapshot->taken_at);
    return page;
}

const BrowseContext& SourcesPage::browse() const
{
    // The const method builds through the shared slot pointer. It emplaces the context, shares the
    // snapshot, builds widgets, runs any stored wiring so handlers exist, and then renders once.
    auto& slot = *browse_slot;
    if (!slot.context) {
        auto& context = slot.context.emplace();
        context.snapshot = snapshot;
        build_browse(context);
        if (slot.wire) slot.wire(context);
        render_browse(context);
    }
    return *slot.context;
}

void render_browse_if_built(const SourcesPage& page)
{
    // Avoids building the search page just to render it.
    if (const auto* browse = page.built_browse()) render_browse(*browse);
}

void set_browse_wiring(const SourcesPage& page, std::function<void(const BrowseContext&)> wire)
{
    auto& slot = *page.browse_slot;
    slot.wire = std::move(wire);
    // Works in either order: the wiring is kept for a later build or applied now to an existing
    // page.
    if (slot.context && slot.wire) slot.wire(*slot.context);
}

void render_root_page(const RootPageWidgets& widgets, FetchStatus status, const std::optional<ps::SourceRows>& rows,
    const page::common::LocalDateTime& now)
{
    // The stack child and the banner both derive from one landing state; the banner title is set
    // only when there is text.
    auto state = ps::landing_state(status, rows);
    gtk_stack_set_visible_child_name(
        widgets.stack.get(), std::string(ps::landing_child(state, rows.has_value())).c_str());
    auto banner = ps::root_banner(state, rows.has_value());
    if (banner) adw_banner_set_title(widgets.banner.get(), banner->c_str());
    adw_banner_set_revealed(widgets.banner.get(), banner.has_value());

    ui_glue::clear_list_box(widgets.connected.get());
    // The connected list is rebuilt each time, and rows are listed in the Error state too when
    // rows are present.
    if (rows && (state == ps::LandingState::Loaded || state == ps::LandingState::Error)) {
        for (const auto& row : ps::connected_rows(*rows, now)) {
            // Sources missing from the catalogue get a plain row with no detail to open.
            if (!row.in_catalog) {
                gtk_list_box_append(
                    widgets.connected.get(), GTK_WIDGET(ui_glue::title_subtitle_row(row.title, row.subtitle)));
                continue;
            }
            auto* widget = ui_glue::go_next_subtitle_row(row.title, row.subtitle);
            gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(widget), TRUE);
            gtk_widget_set_name(GTK_WIDGET(widget), ("connected-" + row.key).c_str());
            core::gobj::connect<void(AdwActionRow*)>(
                widget, "activated", [open = widgets.open_detail, key = row.key](AdwActionRow*) {
                    // The shared opener is checked at click time, since it stays empty until
                    // wire_navigation assigns it.
                    if (*open) (*open)(key);
                });
            gtk_list_box_append(widgets.connected.get(), GTK_WIDGET(widget));
        }
    }
    adw_action_row_set_subtitle(widgets.add_row.get(), ps::available_caption(rows).c_str());
    auto asks = ps::ask_prompts(state, rows);
    prompts::set_prompts(widgets.prompts, asks);
}

std::uint8_t active_lens(const BrowseContext& browse)
{
    for (const auto& [code, toggle] : browse.lenses) {
        if (gtk_toggle_button_get_active(toggle.get())) return code;
    }
    // Falls back to All when no toggle is active.
    return ps::ALL_CATEGORIES;
}

void sync_lens_toggles(const BrowseContext& browse, std::uint8_t lens)
{
    *browse.guard = true;
    for (const auto& [code, toggle] : browse.lenses) {
        // Example: lens 2 activates only the toggle with code 2; ALL_CATEGORIES activates only
        // "All".
        bool active = lens == ps::ALL_CATEGORIES ? code == ps::ALL_CATEGORIES : code == lens;
        gtk_toggle_button_set_active(toggle.get(), active);
    }
    *browse.guard = false;
}

void reset_search(const BrowseContext& browse)
{
    gtk_editable_set_text(GTK_EDITABLE(browse.entry.get()), "");
    sync_lens_toggles(browse, ps::ALL_CATEGORIES);
    // Renders directly, so the page is current without waiting for the entry's change signal.
    render_browse(browse);
}

void render_browse(const BrowseContext& browse)
{
    const auto& snapshot = *browse.snapshot;
    std::string query = gtk_editable_get_text(GTK_EDITABLE(browse.entry.get()));
    bool typed = !core::trim_white_space(query).empty();
    // The matches decide everything below. A section shows only if its category is matched, and a
    // row only if its key is matched.
    auto match = ps::browse_matches(active_lens(browse), query);
    for (const auto& section : *browse.sections) {
        bool kept = std::ranges::find(match.categories, section.category) != match.categories.end();
        gtk_widget_set_visible(GTK_WIDGET(section.heading.get()), kept);
        gtk_widget_set_visible(GTK_WIDGET(section.list.get()), kept);
        for (const auto& [entry, row] : section.rows) {
            bool shown = match.keys.contains(entry->key);
            gtk_widget_set_visible(GTK_WIDGET(row.get()), shown);
            if (!shown) continue;
            // Status wording is computed only for shown rows, from the snapshot's rows and time.
            const auto* source = ps::find_row(snapshot.rows, entry->key);
            auto wording = ps::status_wording(ps::status_kind(*entry, source), source, snapshot.taken_at);
            adw_action_row_set_subtitle(row.get(), wording.c_str());
        }
        for (const auto& [group, expander] : section.expanders) {
            bool any
                = std::ranges::any_of(group->members, [&](std::string_view key) { return match.keys.contains(key); });
            gtk_widget_set_visible(GTK_WIDGET(expander.get()), any);
            // Expanders are opened only while text is typed and never closed here, so one opened
            // by a search stays open after clearing.
            if (any && typed) adw_expander_row_set_expanded(expander.get(), TRUE);
        }
    }
    gtk_label_set_text(browse.caption.get(), ps::browse_caption(match.keys.size()).c_str());
    // No matched category means the no-match page replaces the sections.
    gtk_stack_set_visible_child_name(browse.stack.get(), match.categories.empty() ? "no_match" : "sections");
    show_notice(browse.banner.get(), browse.loading.get(), snapshot);
}

void render_detail(const DetailPage& detail)
{
    // With no selection, or a key not in the catalogue, the detail page keeps what it showed
    // before.
    if (!*detail.selected) return;
    const auto* entry = ps::find_entry(**detail.selected);
    if (!entry) return;
    const auto& snapshot = *detail.snapshot;
    const auto* row = ps::find_row(snapshot.rows, entry->key);
    auto composition
        = ps::compose_detail(*entry, ps::status_kind(*entry, row), row, snapshot.inventory(), snapshot.taken_at);
    adw_navigation_page_set_title(detail.page.get(), std::string(entry->label()).c_str());
    // Status rows are rebuilt from the composition on every render.
    ui_glue::clear_list_box(detail.status.get());
    for (const auto& [label, value] : composition.rows)
        gtk_list_box_append(detail.status.get(), GTK_WIDGET(ui_glue::title_subtitle_row(label, value)));
    gtk_label_set_text(detail.how_to.get(), composition.how_to.c_str());
    // The link shows only when the composition offers a label and a web address is configured; a
    // hidden link keeps its old title.
    bool link = composition.link_label && *detail.links_available;
    if (link) adw_preferences_row_set_title(ADW_PREFERENCES_ROW(detail.link.get()), composition.link_label->c_str());
    gtk_widget_set_visible(GTK_WIDGET(detail.link.get()), link);
    show_notice(detail.banner.get(), detail.loading.get(), snapshot);
}

} // namespace quendry::window::sources
