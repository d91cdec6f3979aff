/*
 * Renders the ranked "places" canvas and the "named" canvas from their view states, and runs the
 * search over the ranked list. ranked_layout and named_layout decide the banner, the state stack
 * child and how the list is filled. fill_list carries out that choice, and only its Places case
 * builds real place rows. render_ranked stores those rows in the canvas's shared row list and then
 * reapplies the current query, so apply_search_filter only shows and hides existing rows.
 * connect_search ties the entry and the clear button to that filter.
 */
#include "window/places/ranked.hpp"

#include "core/trim.hpp"
#include "page/places/layout.hpp"
#include "page/places/prompts.hpp"
#include "page/places/texts.hpp"
#include "window/places/mark.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::places {

namespace pp = page::places;

namespace {

void show_banner(AdwBanner* banner, const std::optional<std::string>& notice)
{
    // The title is set only when there is a notice. Hiding the banner leaves the old title in
    // place, unseen.
    if (notice) adw_banner_set_title(banner, notice->c_str());
    adw_banner_set_revealed(banner, notice.has_value());
}

// Empties the list and fills it as the layout says; `add_places` appends
// the place rows.
template <typename AddPlaces>
void fill_list(
    GtkListBox* list, pp::ListFill fill, std::string_view message, std::size_t placeholders, AddPlaces&& add_places)
{
    // Clears first on every call, including Nothing, so each render fully replaces the list
    // contents.
    ui_glue::clear_list_box(list);
    switch (fill) {
    case pp::ListFill::Placeholders:
        for (std::size_t i = 0; i < placeholders; ++i)
            gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_row("")));
        break;
    case pp::ListFill::Nothing:
        break;
    case pp::ListFill::Message:
        gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_row(message)));
        break;
    case pp::ListFill::Places:
        // The callback runs only for Places. Callers dereference their optional data inside it and
        // rely on the layout picking Places only when that data is present.
        add_places();
        break;
    }
}

std::vector<PlaceRowEntry> render_ranked_rows(
    const RankedCanvas& canvas, const pp::RankedSection& section, bool truncated)
{
    auto* list = canvas.list.get();
    // The truncation note goes above the place rows and is not recorded in rows, so the filter
    // never hides it and activating it opens nothing.
    if (truncated) gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_row(pp::TRUNCATED_NOTE)));
    std::vector<PlaceRowEntry> rows;
    rows.reserve(section.places.size());
    for (const auto& place : section.places) {
        auto* row = place_row(pp::place_display_name(place), pp::ranked_place_subtitle(place),
            pp::PLACE_ICON_NAMES.at(pp::icon_kind(place.icon)));
        gtk_list_box_append(list, GTK_WIDGET(row));
        // The entry keeps its own retained reference to the row, pointer-matched later by row
        // activation and toggled by the filter.
        rows.push_back({Ref<GtkWidget>::retain(GTK_WIDGET(row)), place});
    }
    return rows;
}

void render_ranked_summary(const RankedCanvas& canvas, const pp::RankedSection* section)
{
    // A null section blanks all three labels.
    if (!section) {
        gtk_label_set_text(canvas.window_label.get(), "");
        gtk_label_set_text(canvas.naming_label.get(), "");
        gtk_label_set_text(canvas.ordering_label.get(), "");
        return;
    }
    gtk_label_set_text(canvas.window_label.get(), pp::ranked_window_text(*section).c_str());
    gtk_label_set_text(canvas.naming_label.get(), pp::naming_counts_text(pp::naming_counts(section->places)).c_str());
    gtk_label_set_text(canvas.ordering_label.get(), std::string(pp::ORDERING_TEXT).c_str());
}

void on_search_activate(GtkListBox* list)
{
    // Focuses the first visible child in list order. Rows never hidden by the filter, such as a
    // leading truncation note, count as visible.
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child;
        child = gtk_widget_get_next_sibling(child)) {
        if (gtk_widget_get_visible(child)) {
            gtk_widget_grab_focus(child);
            return;
        }
    }
}

} // namespace

void render_ranked(const RankedCanvas& canvas, pp::RankedState state, const std::optional<pp::RankedSection>& section,
    core::UtcInstant now)
{
    std::vector<page::common::Prompt> prompts;
    // Prompts are asked for only when there is a section. Otherwise the empty list hides the
    // prompts section.
    if (section) prompts = pp::ask_prompts(state, *section, now);
    prompts::set_prompts(canvas.prompts, prompts);

    auto layout = pp::ranked_layout(state, section);
    // Switches between the names field_stack registered.
    gtk_stack_set_visible_child_name(canvas.state_stack.get(), layout.no_tracking ? "no_tracking" : "field");
    show_banner(canvas.banner.get(), layout.banner);

    std::vector<PlaceRowEntry> rows;
    // rows stays empty unless the fill is Places.
    fill_list(canvas.list.get(), layout.fill, layout.message, pp::RANKED_PLACEHOLDERS,
        [&] { rows = render_ranked_rows(canvas, *section, layout.truncated_note); });
    // Keep leaves whatever the side labels showed after the previous render.
    switch (layout.side) {
    case pp::SideLabels::Empty:
        render_ranked_summary(canvas, nullptr);
        break;
    case pp::SideLabels::Keep:
        break;
    case pp::SideLabels::FromSection:
        render_ranked_summary(canvas, section ? &*section : nullptr);
        break;
    }
    *canvas.rows = std::move(rows);
    // A refresh keeps the person's filter.
    apply_search_filter(canvas, gtk_editable_get_text(GTK_EDITABLE(canvas.search.get())));
}

void apply_search_filter(const RankedCanvas& canvas, std::string_view query)
{
    // Example: with 10 rows and a query matching 3, the count reads shown_count_text(3, 10) and
    // the list shows. A query matching none of 10 shows the no_match page. With 0 rows the search
    // is disabled and "list" stays, so placeholders or the message remain visible.
    std::uint64_t shown = 0;
    for (const auto& entry : *canvas.rows) {
        bool match = pp::name_matches_query(entry.place, query);
        // Adds 1 for a match and 0 otherwise.
        shown += match;
        gtk_widget_set_visible(entry.row.get(), match);
    }
    std::uint64_t total = canvas.rows->size();
    gtk_label_set_text(canvas.count.get(), pp::shown_count_text(shown, total).c_str());
    // The count shows only for a query that is non-empty after Unicode trimming. A query of spaces
    // still filters but shows no count.
    gtk_widget_set_visible(GTK_WIDGET(canvas.count.get()), !core::trim_unicode(query).empty());
    gtk_widget_set_sensitive(GTK_WIDGET(canvas.search.get()), total > 0);
    gtk_stack_set_visible_child_name(canvas.list_stack.get(), shown == 0 && total > 0 ? "no_match" : "list");
}

void connect_search(const std::shared_ptr<const PlacesPage>& page)
{
    const auto& canvas = page->ranked;
    std::weak_ptr<const PlacesPage> weak = page;
    // Reads the query from the entry passed in and filters the canvas of the page, if the page
    // still exists.
    core::gobj::connect<void(GtkSearchEntry*)>(canvas.search.get(), "search-changed", [weak](GtkSearchEntry* entry) {
        if (auto held = weak.lock()) apply_search_filter(held->ranked, gtk_editable_get_text(GTK_EDITABLE(entry)));
    });
    core::gobj::connect<void(GtkSearchEntry*)>(canvas.search.get(), "stop-search", [](GtkSearchEntry* entry) {
        // Clears only when the entry has text.
        if (*gtk_editable_get_text(GTK_EDITABLE(entry)) != '\0') gtk_editable_set_text(GTK_EDITABLE(entry), "");
    });
    auto* list = canvas.list.get();
    core::gobj::connect<void(GtkSearchEntry*)>(
        canvas.search.get(), "activate", [list](GtkSearchEntry*) { on_search_activate(list); });
    auto* search = canvas.search.get();
    // After clearing, focus goes back to the search entry.
    core::gobj::connect<void(GtkButton*)>(canvas.clear_search.get(), "clicked", [search](GtkButton*) {
        gtk_editable_set_text(GTK_EDITABLE(search), "");
        gtk_widget_grab_focus(GTK_WIDGET(search));
    });
}

void render_named_places(
    const NamedCanvas& canvas, pp::NamedState state, const std::optional<std::vector<pp::NamedPlace>>& places)
{
    // The same layout-driven banner and fill as the ranked canvas, with no search, side labels or
    // prompts.
    auto layout = pp::named_layout(state, places);
    show_banner(canvas.banner.get(), layout.banner);
    auto* list = canvas.list.get();
    // *places is read only inside the callback, which runs only for the Places fill.
    fill_list(list, layout.fill, layout.message, pp::NAMED_PLACEHOLDERS, [&] { place_list_row(list, *places); });
}

} // namespace quendry::window::places
