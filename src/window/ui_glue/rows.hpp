// Row builders. Titles and subtitles come from the server, calendars and
// the person; they are always plain text, never markup.
#pragma once

#include <adwaita.h>

#include <initializer_list>
#include <string_view>

namespace quendry::window::ui_glue {

AdwActionRow* title_row(std::string_view title);
AdwActionRow* title_row_settings(std::string_view title);
AdwActionRow* inert_title_row(std::string_view title);
AdwActionRow* go_next_row(std::string_view title);
AdwActionRow* styled_title_row(std::string_view title, std::initializer_list<const char*> css_classes);
AdwActionRow* title_subtitle_row(std::string_view title, std::string_view subtitle);
AdwActionRow* title_subtitle_row_settings(std::string_view title, std::string_view subtitle);
AdwActionRow* go_next_subtitle_row(std::string_view title, std::string_view subtitle);
AdwExpanderRow* expander_title_row(std::string_view title);
AdwSwitchRow* switch_row(std::string_view title, std::string_view subtitle);
// `model` holds GtkStringObject items.
AdwComboRow* string_combo_row(std::string_view title, GListModel* model, guint selected);

} // namespace quendry::window::ui_glue
