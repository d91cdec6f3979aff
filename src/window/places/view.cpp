/*
 * Builds the Places page's widget tree once: three canvases under one view stack, a detail
 * navigation page, and the navigation view that holds them. Each builder creates widgets, puts
 * them into containers and stores retained Refs to the ones the renderers later write into, so no
 * widget is ever looked up by name. Every canvas root is a vertical box with a hidden banner on
 * top. The ranked and history canvases add a field stack that switches between their content and a
 * no-tracking status page. Small helpers here restore a canvas by name, render a place's facts and
 * defer search focus.
 */
#include "window/places/view.hpp"

#include "page/places/texts.hpp"
#include "window/canvas.hpp"
#include "window/content.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <array>
#include <string>

namespace quendry::window::places {

namespace pp = page::places;

namespace {

AdwBanner* hidden_banner()
{
    // Starts with an empty title and hidden. show_banner sets the title and reveals it when there
    // is a notice.
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_revealed(banner, FALSE);
    return banner;
}

GtkLabel* summary_value_label()
{
    // An empty dim label that render_ranked_summary fills or blanks.
    return ui_glue::styled_label("", {.classes = {"dim-label"}});
}

// A wrapped note as wide as its column: a start-aligned wrapped label alone
// would settle on a narrow width and break early.
GtkLabel* column_note(std::string_view text)
{
    auto* label = ui_glue::styled_label(text, {.classes = {"dim-label"}});
    // FILL, rather than the start alignment the label would otherwise get, makes it take the
    // column's full width.
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_FILL);
    return label;
}

GtkLabel* section_heading(std::string_view text)
{
    return ui_glue::styled_label(text, {.wrap = false, .classes = {"heading"}});
}

GtkWidget* scroller_for(GtkWidget* child, const char* name = nullptr)
{
    auto* scroller = gtk_scrolled_window_new();
    // Horizontal scrolling is off, so content follows the window width. The vertical bar appears
    // only when needed.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    // The name is optional; the detail page passes null.
    if (name) gtk_widget_set_name(scroller, name);
    return scroller;
}

GtkWidget* clamped_scroller(GtkWidget* child, const char* name)
{
    auto* clamp = ADW_CLAMP(adw_clamp_new());
    // The content grows to at most 840 px. With the tightening threshold equal to the maximum, the
    // child gets the full width up to 840 and then stops.
    adw_clamp_set_maximum_size(clamp, 840);
    adw_clamp_set_tightening_threshold(clamp, 840);
    adw_clamp_set_child(clamp, child);
    auto* scroller = scroller_for(GTK_WIDGET(clamp), name);
    // Margins go on the scroller, outside the clamp and its scrolled area.
    ui_glue::set_margins(scroller, 16);
    return scroller;
}

GtkBox* banner_root(AdwBanner* banner)
{
    auto* root = ui_glue::vertical_box(0);
    gtk_box_append(root, GTK_WIDGET(banner));
    return root;
}

GtkStack* field_stack(GtkWidget* field, GtkWidget* no_tracking)
{
    // These child names must match the ones render_ranked selects: "field" and "no_tracking".
    // "field" is shown until a render says otherwise.
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, field, "field");
    gtk_stack_add_named(stack, no_tracking, "no_tracking");
    gtk_stack_set_visible_child_name(stack, "field");
    gtk_widget_set_vexpand(GTK_WIDGET(stack), TRUE);
    return stack;
}

GtkWidget* build_ranked_list_field(RankedCanvas& canvas, GtkScrolledWindow*& list_scroller)
{
    auto* column = ui_glue::vertical_box(8);
    // The label is the search entry's mnemonic label. Markup is off, so the text is shown as
    // written.
    auto* find_label = GTK_LABEL(gtk_label_new_with_mnemonic("Find a place"));
    gtk_label_set_use_markup(find_label, FALSE);
    gtk_widget_set_halign(GTK_WIDGET(find_label), GTK_ALIGN_START);
    auto* search = GTK_SEARCH_ENTRY(gtk_search_entry_new());
    gtk_widget_set_name(GTK_WIDGET(search), "places-search");
    gtk_label_set_mnemonic_widget(find_label, GTK_WIDGET(search));
    auto* count = ui_glue::styled_label("", {.wrap = false, .classes = {"dim-label"}});
    // Hidden until apply_search_filter shows it for a non-blank query.
    gtk_widget_set_visible(GTK_WIDGET(count), FALSE);

    auto* list = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(list), "places-ranked-list");
    // START alignment keeps a short list at its natural height instead of stretching over the
    // scroller.
    gtk_widget_set_valign(GTK_WIDGET(list), GTK_ALIGN_START);
    auto* clear = ui_glue::pill_button("Clear search");
    auto* no_match = ui_glue::status_page({.name = "places-no-match",
        .icon = "edit-find-symbolic",
        .title = "No matching places",
        .description = "Search looks at the names on this list. Try another spelling.",
        .child = clear});
    // apply_search_filter switches between "list" and "no_match". Only the list stack scrolls, not
    // the search entry above it.
    auto* list_stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(list_stack, GTK_WIDGET(list), "list");
    gtk_stack_add_named(list_stack, no_match, "no_match");
    gtk_stack_set_visible_child_name(list_stack, "list");

    gtk_box_append(column, GTK_WIDGET(find_label));
    gtk_box_append(column, GTK_WIDGET(search));
    gtk_box_append(column, GTK_WIDGET(count));
    auto* scroller = scroller_for(GTK_WIDGET(list_stack), "places-ranked-scroller");
    gtk_box_append(column, scroller);
    // Returned through the out-parameter so build_ranked_canvas can pass it to two_column_layout.
    list_scroller = GTK_SCROLLED_WINDOW(scroller);

    // Stores the widgets the renderers and the search handlers use later. The clear button sits
    // inside the no-match page, so it is reachable only while that page shows.
    canvas.search = Ref<GtkSearchEntry>::retain(search);
    canvas.count = Ref<GtkLabel>::retain(count);
    canvas.list_stack = Ref<GtkStack>::retain(list_stack);
    canvas.clear_search = Ref<GtkButton>::retain(GTK_BUTTON(clear));
    canvas.list = Ref<GtkListBox>::retain(list);
    return GTK_WIDGET(column);
}

GtkWidget* build_ranked_side(RankedCanvas& canvas)
{
    auto* side = ui_glue::vertical_box(12);
    // Filled by render_ranked_summary, or left alone when the layout says Keep.
    auto* window_label = summary_value_label();
    auto* naming_label = summary_value_label();
    auto* ordering_label = summary_value_label();
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("This window")));
    gtk_box_append(side, GTK_WIDGET(window_label));
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("What named these")));
    gtk_box_append(side, GTK_WIDGET(naming_label));
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("Ordering")));
    gtk_box_append(side, GTK_WIDGET(ordering_label));
    // A fixed note under the three summaries, never changed by a render.
    gtk_box_append(side, GTK_WIDGET(ui_glue::styled_label(pp::NOT_ON_A_MAP, {.classes = {"dim-label"}})));
    canvas.window_label = Ref<GtkLabel>::retain(window_label);
    canvas.naming_label = Ref<GtkLabel>::retain(naming_label);
    canvas.ordering_label = Ref<GtkLabel>::retain(ordering_label);
    return GTK_WIDGET(side);
}

RankedCanvas build_ranked_canvas()
{
    RankedCanvas canvas;
    auto* banner = hidden_banner();
    auto* root = banner_root(banner);

    // build_ranked_list_field sets this before two_column_layout receives it.
    GtkScrolledWindow* list_scroller = nullptr;
    // Fills the search, count, list_stack, clear_search and list members of canvas.
    auto* main = build_ranked_list_field(canvas, list_scroller);
    auto* layout = content::two_column_layout(main, build_ranked_side(canvas), {list_scroller});
    gtk_widget_set_name(layout, "places-ranked-field");
    gtk_widget_set_hexpand(layout, TRUE);
    gtk_widget_set_halign(layout, GTK_ALIGN_FILL);
    gtk_widget_set_vexpand(layout, TRUE);
    auto* field = ui_glue::vertical_box(12);
    ui_glue::set_margins(GTK_WIDGET(field), 16);
    gtk_widget_set_vexpand(GTK_WIDGET(field), TRUE);
    gtk_box_append(field, layout);
    // The prompts section sits under the two columns and stays hidden until set_prompts gets
    // texts.
    canvas.prompts = prompts::build_section();
    gtk_box_append(field, GTK_WIDGET(canvas.prompts.section));

    auto* no_tracking = ui_glue::status_page({.name = "places-no-tracking",
        .icon = "mark-location-symbolic",
        .title = "Quendry has no recorded locations for this account.",
        .child = ui_glue::pill_button("Open Sources", "suggested-action", "win.nav-sources")});
    // The whole field, prompts included, is replaced by the no-tracking page when render_ranked
    // picks "no_tracking".
    auto* stack = field_stack(GTK_WIDGET(field), no_tracking);
    gtk_box_append(root, GTK_WIDGET(stack));

    canvas.root = Ref<GtkBox>::retain(root);
    canvas.banner = Ref<AdwBanner>::retain(banner);
    canvas.state_stack = Ref<GtkStack>::retain(stack);
    return canvas;
}

HistoryCanvas build_history_canvas()
{
    HistoryCanvas canvas;
    auto* banner = hidden_banner();
    auto* root = banner_root(banner);

    auto* column = ui_glue::vertical_box(16);
    auto* summary = ui_glue::styled_label("", {});
    // The chart area's widget goes into the column below; the canvas keeps the whole ChartArea.
    canvas.chart = charts::new_chart_area(false);
    auto* caption = ui_glue::styled_label("", {.classes = {"dim-label"}});
    auto* years = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(years), "places-years");
    auto* sources = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(sources), "places-sources");
    gtk_box_append(column, GTK_WIDGET(summary));
    gtk_box_append(column, canvas.chart.widget.get());
    gtk_box_append(column, GTK_WIDGET(caption));
    gtk_box_append(column, GTK_WIDGET(section_heading("The shape of it")));
    gtk_box_append(column, GTK_WIDGET(years));
    gtk_box_append(column, GTK_WIDGET(section_heading("What each source reports")));
    gtk_box_append(column, GTK_WIDGET(sources));
    gtk_box_append(column,
        GTK_WIDGET(column_note(
            "Each source reports its own totals. They describe overlapping history and are never added together.")));

    auto* no_tracking = ui_glue::status_page({.name = "places-history-no-tracking",
        .icon = "mark-location-symbolic",
        .title = "Quendry has no recorded locations for this account."});
    // Unlike the ranked canvas, the whole history column scrolls, clamped, inside the "field"
    // child.
    auto* stack = field_stack(clamped_scroller(GTK_WIDGET(column), "places-history-scroller"), no_tracking);
    gtk_box_append(root, GTK_WIDGET(stack));

    canvas.root = Ref<GtkBox>::retain(root);
    canvas.banner = Ref<AdwBanner>::retain(banner);
    canvas.state_stack = Ref<GtkStack>::retain(stack);
    canvas.summary = Ref<GtkLabel>::retain(summary);
    canvas.chart_caption = Ref<GtkLabel>::retain(caption);
    canvas.years_list = Ref<GtkListBox>::retain(years);
    canvas.sources_list = Ref<GtkListBox>::retain(sources);
    return canvas;
}

NamedCanvas build_named_canvas()
{
    NamedCanvas canvas;
    auto* banner = hidden_banner();
    auto* root = banner_root(banner);
    // The named canvas has no state stack, only the banner and a clamped list with a fixed note.
    auto* column = ui_glue::vertical_box(16);
    auto* list = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(list), "places-named-list");
    gtk_box_append(column, GTK_WIDGET(list));
    gtk_box_append(column,
        GTK_WIDGET(column_note("Naming and renaming places happens in the Quendry app on a phone or a Mac. "
                               "Merging them happens on the Mac.")));
    gtk_box_append(root, clamped_scroller(GTK_WIDGET(column), "places-named-scroller"));
    canvas.root = Ref<GtkBox>::retain(root);
    canvas.banner = Ref<AdwBanner>::retain(banner);
    canvas.list = Ref<GtkListBox>::retain(list);
    return canvas;
}

void build_detail_page(PlacesPage& page)
{
    auto* list = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(list), "places-detail-list");
    gtk_widget_set_valign(GTK_WIDGET(list), GTK_ALIGN_START);
    // The detail page gets its own header bar carrying the main menu button.
    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), clamped_scroller(GTK_WIDGET(list), nullptr));
    // Tagged "places-detail". nav.cpp pushes it on the navigation view and compares it as the
    // visible page.
    page.detail_page
        = Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(toolbar, "Place", "places-detail"));
    // render_place_detail rebuilds this list each time a place is opened.
    page.detail_list = Ref<GtkListBox>::retain(list);
}

} // namespace

PlacesPage build_page()
{
    PlacesPage page;
    // The refresh action is created disabled.
    page.refresh = Ref<GSimpleAction>::adopt(g_simple_action_new("refresh-map", nullptr));
    g_simple_action_set_enabled(page.refresh.get(), FALSE);
    // The find action; connect_navigation ties its enabled state to the page being mapped.
    page.find = ui_glue::new_window_action(PLACES_FIND, "PLACES_FIND");

    page.ranked = build_ranked_canvas();
    page.history = build_history_canvas();
    page.named = build_named_canvas();
    build_detail_page(page);

    // These canvas names are the ones restore_canvas accepts, and "places" must match the literal
    // nav.cpp uses when it switches back to the list.
    std::array entries {
        canvas::CanvasEntry {"places", "Places", GTK_WIDGET(page.ranked.root.get()), "mark-location-symbolic"},
        canvas::CanvasEntry {
            "history", "History", GTK_WIDGET(page.history.root.get()), "document-open-recent-symbolic"},
        canvas::CanvasEntry {"named", "Named", GTK_WIDGET(page.named.root.get()), "starred-symbolic"},
    };
    auto built = canvas::build_destination_page("Places", entries, GTK_WIDGET(ui_glue::refresh_button(REFRESH_MAP)));
    // The canvas page is tagged "places-canvases".
    adw_navigation_page_set_tag(built.page, "places-canvases");
    page.canvas_page = Ref<AdwNavigationPage>::sink(built.page);
    page.stack = Ref<AdwViewStack>::retain(built.stack);

    auto* navigation = ADW_NAVIGATION_VIEW(adw_navigation_view_new());
    page.navigation = Ref<AdwNavigationView>::sink(navigation);
    // The canvas page is the navigation root. The detail page is pushed above it and popped back
    // to it by back_to_places.
    adw_navigation_view_push(navigation, page.canvas_page.get());
    page.page
        = Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(GTK_WIDGET(navigation), "Places", "map-page"));
    gtk_widget_set_name(GTK_WIDGET(page.page.get()), "map-page");
    return page;
}

void restore_canvas(const PlacesPage& page, std::string_view name)
{
    // Copies the name into a std::string for a NUL-terminated name. A name the stack does not have
    // finds no child and is ignored.
    std::string wanted(name);
    if (adw_view_stack_get_child_by_name(page.stack.get(), wanted.c_str()))
        adw_view_stack_set_visible_child_name(page.stack.get(), wanted.c_str());
}

void render_place_detail(const PlacesPage& page, const pp::RankedPlace& place)
{
    auto detail = pp::detail_facts(place);
    // The detail page's title comes from detail_facts, like its rows.
    adw_navigation_page_set_title(page.detail_page.get(), detail.title.c_str());
    auto* list = page.detail_list.get();
    // Clears before refilling, so opening another place does not add to the previous rows.
    ui_glue::clear_list_box(list);
    for (const auto& fact : detail.facts)
        gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_subtitle_row(fact.label, fact.value)));
    // The note is always the last row, after all facts.
    gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_row(detail.note)));
}

void focus_search_later(const RankedCanvas& canvas, bool select_all)
{
    // An insensitive entry (no place rows) cannot take focus, so nothing is queued.
    if (!gtk_widget_get_sensitive(GTK_WIDGET(canvas.search.get()))) return;
    ui_glue::focus_editable_later(GTK_EDITABLE(canvas.search.get()), select_all);
}

} // namespace quendry::window::places
