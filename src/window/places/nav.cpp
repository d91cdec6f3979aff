/*
 * Moves the Places page between its canvas stack and the place detail page, in response to the
 * find action, row activation and the ranked generation the pump reports. Opening a detail copies
 * the last reported generation into open_detail. close_stale_detail compares each new generation
 * with that value and pops back once the list has been rebuilt. Both cells are shared_ptrs in the
 * page, so every handler reads and writes the same values. connect_navigation needs the page
 * already owned by a shared_ptr, because its handlers hold it weakly and ignore events once it is
 * gone.
 */
#include "window/places/nav.hpp"

#include "core/gobj.hpp"
#include "core/main_thread.hpp"
#include "window/ui_glue/widgets.hpp"

#include <optional>
#include <vector>

namespace quendry::window::places {

namespace {

bool detail_visible(const PlacesPage& page)
{
    // True only when the navigation view's visible page is the detail page; the two are compared
    // by pointer.
    return adw_navigation_view_get_visible_page(page.navigation.get()) == page.detail_page.get();
}

void back_to_places(const PlacesPage& page)
{
    // Pops every page above the canvas page, then forces the "places" canvas, so leaving a detail
    // always lands on the ranked list. Resetting open_detail records that no detail is open, which
    // close_stale_detail checks first.
    adw_navigation_view_pop_to_page(page.navigation.get(), page.canvas_page.get());
    adw_view_stack_set_visible_child_name(page.stack.get(), "places");
    page.open_detail->reset();
}

bool places_canvas_visible(const PlacesPage& page)
{
    // The visible child name can be null, so it is checked before the comparison.
    const char* name = adw_view_stack_get_visible_child_name(page.stack.get());
    return name && std::string_view(name) == "places";
}

} // namespace

void on_find_action(const PlacesPage& page)
{
    core::assert_main_thread();
    // There are three cases. From the detail, go back and focus without selecting. On the places
    // canvas already, which is a repeat press, focus and select the text. On any other canvas,
    // switch to places and focus without selecting.
    if (detail_visible(page)) {
        back_to_places(page);
        focus_search_later(page.ranked, false);
    } else if (places_canvas_visible(page)) {
        focus_search_later(page.ranked, true);
    } else {
        adw_view_stack_set_visible_child_name(page.stack.get(), "places");
        focus_search_later(page.ranked, false);
    }
}

void on_row_activated(const PlacesPage& page, GtkListBoxRow* row)
{
    core::assert_main_thread();
    std::optional<page::places::RankedPlace> place;
    // Linear search by widget pointer. rows holds only place rows, so activating a placeholder,
    // message or note row finds nothing and returns.
    for (const auto& entry : *page.ranked.rows) {
        if (entry.row.get() == GTK_WIDGET(row)) {
            place = entry.place;
            break;
        }
    }
    if (!place) return;
    *page.open_detail = *page.generation_seen;
    render_place_detail(page, *place);
    ui_glue::push_detail_page(page.navigation.get(), page.detail_page.get());
}

void close_stale_detail(const PlacesPage& page, std::uint64_t generation)
{
    *page.generation_seen = generation;
    // Example: a detail opened at generation 4 stays open on a tick reporting 4 and closes on a
    // tick reporting 5. With no detail open, only generation_seen is updated.
    if (!page.open_detail->has_value() || **page.open_detail == generation) return;
    back_to_places(page);
    std::vector<GtkWidget*> rows;
    for (const auto& entry : *page.ranked.rows)
        rows.push_back(entry.row.get());
    // After going back, focus the first place row the search filter still shows. If there is none,
    // focus falls to the search entry, which focus_search_later skips while the entry is
    // insensitive.
    if (auto first = ui_glue::first_visible_widget(rows)) {
        ui_glue::focus_later(first.get());
    } else {
        focus_search_later(page.ranked, false);
    }
}

void connect_navigation(const std::shared_ptr<const PlacesPage>& page)
{
    // The map and unmap handlers capture only the action, so the find action is enabled exactly
    // while the page is mapped.
    auto* find = page->find.get();
    core::gobj::connect<void(GtkWidget*)>(
        GTK_WIDGET(page->page.get()), "map", [find](GtkWidget*) { g_simple_action_set_enabled(find, TRUE); });
    core::gobj::connect<void(GtkWidget*)>(
        GTK_WIDGET(page->page.get()), "unmap", [find](GtkWidget*) { g_simple_action_set_enabled(find, FALSE); });
    // The handlers capture a weak pointer, so they never keep the page alive. After it is freed,
    // activations do nothing.
    std::weak_ptr<const PlacesPage> weak = page;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page->find.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto held = weak.lock()) on_find_action(*held);
        });
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(
        page->ranked.list.get(), "row-activated", [weak](GtkListBox*, GtkListBoxRow* row) {
            if (auto held = weak.lock()) on_row_activated(*held, row);
        });
}

} // namespace quendry::window::places
