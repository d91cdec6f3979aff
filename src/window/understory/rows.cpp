/*
 * Builds the page's list rows from a title and an optional subtitle, picking the subtitled or
 * title-only builder by whether a subtitle is present. fill_list replaces a list's whole contents
 * with one action row per entry.
 */
#include "window/understory/rows.hpp"

#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::understory {

AdwActionRow* action_row(std::string_view title, const std::optional<std::string>& subtitle)
{
    return subtitle ? ui_glue::title_subtitle_row(title, *subtitle) : ui_glue::title_row(title);
}

AdwActionRow* action_row(const page::understory::RowText& row)
{
    return action_row(row.title, row.subtitle);
}

AdwExpanderRow* expander_row(std::string_view title, const std::optional<std::string>& subtitle)
{
    auto* row = ui_glue::expander_title_row(title);
    if (subtitle) adw_expander_row_set_subtitle(row, subtitle->c_str());
    return row;
}

AdwExpanderRow* previously_row(std::string_view subtitle)
{
    // Converting to an owned string makes the optional always hold a value, so the expander gets a
    // subtitle even when the text is empty.
    return expander_row("Previously", std::string(subtitle));
}

void fill_list(GtkListBox* list, std::span<const page::understory::RowText> rows)
{
    ui_glue::clear_list_box(list);
    for (const auto& row : rows)
        gtk_list_box_append(list, GTK_WIDGET(action_row(row)));
}

} // namespace quendry::window::understory
