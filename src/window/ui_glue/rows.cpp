#include "window/ui_glue/rows.hpp"

#include <memory>
#include <string>

namespace quendry::window::ui_glue {

namespace {

// Fresh widgets are floating; the caller packs them, which sinks them.
AdwActionRow* plain_row(std::string_view title)
{
    auto* row = ADW_ACTION_ROW(adw_action_row_new());
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), std::string(title).c_str());
    return row;
}

void set_subtitle(AdwActionRow* row, std::string_view subtitle)
{
    adw_action_row_set_subtitle(row, std::string(subtitle).c_str());
}

void add_go_next(AdwActionRow* row)
{
    adw_action_row_add_suffix(row, gtk_image_new_from_icon_name("go-next-symbolic"));
}

void set_activatable(AdwActionRow* row, bool activatable)
{
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), activatable);
}

} // namespace

AdwActionRow* title_row(std::string_view title)
{
    return plain_row(title);
}

AdwActionRow* title_row_settings(std::string_view title)
{
    auto* row = plain_row(title);
    set_activatable(row, true);
    return row;
}

AdwActionRow* inert_title_row(std::string_view title)
{
    auto* row = plain_row(title);
    set_activatable(row, false);
    return row;
}

AdwActionRow* go_next_row(std::string_view title)
{
    auto* row = plain_row(title);
    set_activatable(row, true);
    add_go_next(row);
    return row;
}

AdwActionRow* styled_title_row(std::string_view title, std::initializer_list<const char*> css_classes)
{
    auto* row = plain_row(title);
    set_activatable(row, true);
    for (const char* css_class : css_classes)
        gtk_widget_add_css_class(GTK_WIDGET(row), css_class);
    return row;
}

AdwActionRow* title_subtitle_row(std::string_view title, std::string_view subtitle)
{
    auto* row = plain_row(title);
    set_subtitle(row, subtitle);
    return row;
}

AdwActionRow* title_subtitle_row_settings(std::string_view title, std::string_view subtitle)
{
    auto* row = title_subtitle_row(title, subtitle);
    set_activatable(row, false);
    return row;
}

AdwActionRow* go_next_subtitle_row(std::string_view title, std::string_view subtitle)
{
    auto* row = title_subtitle_row(title, subtitle);
    add_go_next(row);
    return row;
}

AdwExpanderRow* expander_title_row(std::string_view title)
{
    auto* row = ADW_EXPANDER_ROW(adw_expander_row_new());
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), std::string(title).c_str());
    return row;
}

AdwSwitchRow* switch_row(std::string_view title, std::string_view subtitle)
{
    auto* row = ADW_SWITCH_ROW(adw_switch_row_new());
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), std::string(title).c_str());
    adw_action_row_set_subtitle(ADW_ACTION_ROW(row), std::string(subtitle).c_str());
    return row;
}

AdwComboRow* string_combo_row(std::string_view title, GListModel* model, guint selected)
{
    auto* row = ADW_COMBO_ROW(adw_combo_row_new());
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), std::string(title).c_str());
    std::unique_ptr<GtkExpression, decltype(&gtk_expression_unref)> expression(
        gtk_property_expression_new(GTK_TYPE_STRING_OBJECT, nullptr, "string"), &gtk_expression_unref);
    adw_combo_row_set_expression(row, expression.get());
    adw_combo_row_set_model(row, model);
    adw_combo_row_set_selected(row, selected);
    return row;
}

} // namespace quendry::window::ui_glue
