#include "window/sidebar.hpp"

#include "core/fatal.hpp"
#include "core/weak.hpp"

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
    gtk_list_box_unselect_all(other_list);

    auto rows = list_of(destination);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->id != destination.id) continue;
        if (auto* row = gtk_list_box_get_row_at_index(own_list, static_cast<int>(i))) {
            gtk_list_box_select_row(own_list, row);
        }
        break;
    }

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
    // A single-selection list box selects the row its cursor reaches, by
    // arrow key, Home or End, and selects in the list that focus enters,
    // but only an activation navigates: without this the highlight drifts
    // off the shown page, into both lists at once. Any selection other than
    // the shown page's row (none, in the list that does not hold it) is put
    // back at once; the navigation routine selects before it returns, so
    // its own selections already agree.
    std::vector<const Destination*> rows(destinations.begin(), destinations.end());
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(list, "row-selected",
        [rows = std::move(rows), current = std::move(current)](GtkListBox* box, GtkListBoxRow* selected) {
            GtkListBoxRow* shown = nullptr;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]->id == *current) shown = gtk_list_box_get_row_at_index(box, static_cast<int>(i));
            }
            if (selected == shown) return;
            if (shown)
                gtk_list_box_select_row(box, shown);
            else
                gtk_list_box_unselect_all(box);
        });
}

} // namespace quendry::window::sidebar
