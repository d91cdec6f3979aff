/*
 * Builds the rows of the place lists and resolves their themed marks. mark_icon_name asks the
 * default display's icon theme for the requested name, then for the fallback mark. mark_icon turns
 * the result into an image with the presentation role, or gives none. icon_row and place_row share
 * plain_row; they differ in being activatable and in place_row's trailing arrow. place_list_row
 * appends one icon row per named place and picks the icon through the place's icon kind.
 */
#include "window/places/mark.hpp"

#include "page/places/texts.hpp"

#include <string>

namespace quendry::window::places {

namespace pp = page::places;

namespace {

constexpr const char* FALLBACK_MARK = "mark-location-symbolic";

AdwActionRow* plain_row(std::string_view title, std::string_view subtitle)
{
    auto* row = ADW_ACTION_ROW(adw_action_row_new());
    // With markup off, names containing < or & show as typed instead of being parsed as markup.
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), std::string(title).c_str());
    adw_action_row_set_subtitle(row, std::string(subtitle).c_str());
    return row;
}

} // namespace

std::optional<std::string> mark_icon_name(std::string_view name)
{
    auto* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    auto* theme = gtk_icon_theme_get_for_display(display);
    std::string wanted(name);
    if (gtk_icon_theme_has_icon(theme, wanted.c_str())) return wanted;
    if (gtk_icon_theme_has_icon(theme, FALLBACK_MARK)) return std::string(FALLBACK_MARK);
    return std::nullopt;
}

GtkWidget* mark_icon(std::optional<std::string_view> name)
{
    if (!name) return nullptr;
    auto resolved = mark_icon_name(*name);
    if (!resolved) return nullptr;
    // The mark repeats what the row's text says: decoration only.
    return GTK_WIDGET(g_object_new(
        GTK_TYPE_IMAGE, "icon-name", resolved->c_str(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr));
}

AdwActionRow* icon_row(std::string_view title, std::string_view subtitle, std::string_view icon_name)
{
    auto* row = plain_row(title, subtitle);
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    // When no icon resolves, the row simply has no prefix.
    if (auto* mark = mark_icon(icon_name)) adw_action_row_add_prefix(row, mark);
    return row;
}

AdwActionRow* place_row(std::string_view title, std::string_view subtitle, std::string_view icon_name)
{
    auto* row = plain_row(title, subtitle);
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
    if (auto* mark = mark_icon(icon_name)) adw_action_row_add_prefix(row, mark);
    adw_action_row_add_suffix(row, gtk_image_new_from_icon_name("go-next-symbolic"));
    return row;
}

void place_list_row(GtkListBox* list, std::span<const pp::NamedPlace> places)
{
    // Nothing is cleared here, so these rows are added after any the list already holds.
    for (const auto& place : places) {
        auto kind = pp::icon_kind(place.icon);
        gtk_list_box_append(
            list, GTK_WIDGET(icon_row(place.name, pp::named_place_subtitle(place), pp::PLACE_ICON_NAMES.at(kind))));
    }
}

} // namespace quendry::window::places
