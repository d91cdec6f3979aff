#include "window/ui_glue/alerts.hpp"

#include <string>

namespace quendry::window::ui_glue {

AdwAlertDialog* alert_dialog(std::string_view heading, std::string_view body)
{
    return ADW_ALERT_DIALOG(g_object_new(
        ADW_TYPE_ALERT_DIALOG, "heading", std::string(heading).c_str(), "body", std::string(body).c_str(), nullptr));
}

void alert_add_response(AdwAlertDialog* dialog, std::string_view id, std::string_view label)
{
    adw_alert_dialog_add_response(dialog, std::string(id).c_str(), std::string(label).c_str());
}

void alert_set_close_response(AdwAlertDialog* dialog, std::string_view id)
{
    adw_alert_dialog_set_close_response(dialog, std::string(id).c_str());
}

void alert_set_default_response(AdwAlertDialog* dialog, std::optional<std::string_view> id)
{
    if (id) {
        adw_alert_dialog_set_default_response(dialog, std::string(*id).c_str());
        return;
    }
    // Passing null while a default is set makes libadwaita hash a null
    // string and crash; an id that names no response clears the default
    // button just the same.
    if (adw_alert_dialog_get_default_response(dialog)) adw_alert_dialog_set_default_response(dialog, "");
}

void alert_set_response_appearance(AdwAlertDialog* dialog, std::string_view id, ResponseAppearance appearance)
{
    AdwResponseAppearance value = ADW_RESPONSE_DEFAULT;
    switch (appearance) {
    case ResponseAppearance::Default:
        value = ADW_RESPONSE_DEFAULT;
        break;
    case ResponseAppearance::Suggested:
        value = ADW_RESPONSE_SUGGESTED;
        break;
    case ResponseAppearance::Destructive:
        value = ADW_RESPONSE_DESTRUCTIVE;
        break;
    }
    adw_alert_dialog_set_response_appearance(dialog, std::string(id).c_str(), value);
}

} // namespace quendry::window::ui_glue
