#include "window/sidebar.hpp"

#include "core/fatal.hpp"
#include "core/weak.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quendry::window::sidebar {

namespace {

AdwActionRow* destination_row(const Destination& destination)
{
    auto* row = ADW_ACTION_ROW(adw_action_row_new());
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), std::string(destination.title).c_str());
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
    gtk_widget_set_tooltip_text(GTK_WIDGET(row), std::string(destination.label).c_str());
    adw_action_row_add_prefix(row, gtk_image_new_from_icon_name(std::string(destination.icon_name).c_str()));
    return row;
}

// Makes the row at `index` (none when negative) the list's only selectable
// and selected row. A single-selection list box selects whatever row its
// keyboard cursor or focus reaches, while only an activation navigates; so
// no other row may be selected at all, or the highlight would leave the
// page on screen (and a screen reader would hear rows come and go as
// selected). A click or Enter on any row still activates it.
void select_only(GtkListBox* list, int index)
{
    GtkListBoxRow* target = index >= 0 ? gtk_list_box_get_row_at_index(list, index) : nullptr;
    if (target) {
        gtk_list_box_row_set_selectable(target, TRUE);
        gtk_list_box_select_row(list, target);
    } else {
        gtk_list_box_unselect_all(list);
    }
    // Unselected first: a row made unselectable while selected would stay
    // the list's selected row.
    for (int i = 0; auto* row = gtk_list_box_get_row_at_index(list, i); ++i) {
        if (row != target) gtk_list_box_row_set_selectable(row, FALSE);
    }
}

} // namespace

GtkListBox* build_destination_list(std::span<const Destination* const> destinations, const AttentionBadge* badge)
{
    auto* list = GTK_LIST_BOX(gtk_list_box_new());
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_SINGLE);
    gtk_widget_add_css_class(GTK_WIDGET(list), "navigation-sidebar");
    for (const auto* destination : destinations) {
        auto* row = destination_row(*destination);
        gtk_list_box_append(list, GTK_WIDGET(row));
        if (badge && destination->id == "sources") attach_attention_badge(*badge, row);
    }
    return list;
}

void navigate(const Destination& destination, AdwNavigationSplitView* split_view, const CurrentDestination& current,
    GtkListBox* primary_list, GtkListBox* utility_list, const PageRegistry& pages)
{
    *current = std::string(destination.id);

    GtkListBox* own_list = destination.utility ? utility_list : primary_list;
    GtkListBox* other_list = destination.utility ? primary_list : utility_list;
    select_only(other_list, -1);

    auto rows = list_of(destination);
    auto found = std::ranges::find(rows, destination.id, &Destination::id);
    select_only(own_list, found == rows.end() ? -1 : static_cast<int>(found - rows.begin()));

    auto* page = page_for_destination(pages, destination.id);
    if (!page) core::fatal("every registry destination has a built page");
    if (adw_navigation_split_view_get_content(split_view) != page)
        adw_navigation_split_view_set_content(split_view, page);
    if (adw_navigation_split_view_get_collapsed(split_view))
        adw_navigation_split_view_set_show_content(split_view, TRUE);
}

void on_nav_action(const NavTargets& targets, const Destination& destination)
{
    auto split_view = core::upgrade_or_log(targets.split_view, "split_view");
    if (!split_view) return;
    auto primary = core::upgrade_or_log(targets.primary_list, "primary_list");
    if (!primary) return;
    auto utility = core::upgrade_or_log(targets.utility_list, "utility_list");
    if (!utility) return;
    navigate(destination, split_view.get(), targets.current, primary.get(), utility.get(), *targets.pages);
}

void keep_content_on_collapse(AdwNavigationSplitView* split_view)
{
    core::gobj::connect<void(GObject*, GParamSpec*)>(split_view, "notify::collapsed", [](GObject* object, GParamSpec*) {
        auto* view = ADW_NAVIGATION_SPLIT_VIEW(object);
        if (adw_navigation_split_view_get_collapsed(view) && adw_navigation_split_view_get_content(view))
            adw_navigation_split_view_set_show_content(view, TRUE);
    });
}

void connect_row_activated(GtkListBox* list, std::span<const Destination* const> destinations, NavTargets targets)
{
    std::vector<const Destination*> rows(destinations.begin(), destinations.end());
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(
        list, "row-activated", [rows = std::move(rows), targets = std::move(targets)](GtkListBox*, GtkListBoxRow* row) {
            int index = gtk_list_box_row_get_index(row);
            if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
            on_nav_action(targets, *rows[static_cast<std::size_t>(index)]);
        });
}

void keep_selection_on_shown_page(
    GtkListBox* list, std::span<const Destination* const> destinations, CurrentDestination current)
{
    // The other rows cannot be selected; the shown page's row can still be
    // unselected (Ctrl+Space toggles the row in focus), and gets its
    // highlight back at once.
    std::vector<const Destination*> rows(destinations.begin(), destinations.end());
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(list, "row-selected",
        [rows = std::move(rows), current = std::move(current)](GtkListBox* box, GtkListBoxRow* selected) {
            auto shown = std::ranges::find(rows, *current, &Destination::id);
            if (selected || shown == rows.end()) return;
            select_only(box, static_cast<int>(shown - rows.begin()));
        });
}

} // namespace quendry::window::sidebar
