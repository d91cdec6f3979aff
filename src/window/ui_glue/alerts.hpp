// Alert-dialog steps; every text is plain and passed on as given.
#pragma once

#include <adwaita.h>

#include <optional>
#include <string_view>

namespace quendry::window::ui_glue {

enum class ResponseAppearance { Default, Suggested, Destructive };

AdwAlertDialog* alert_dialog(std::string_view heading, std::string_view body);
void alert_add_response(AdwAlertDialog* dialog, std::string_view id, std::string_view label);
void alert_set_close_response(AdwAlertDialog* dialog, std::string_view id);
void alert_set_default_response(AdwAlertDialog* dialog, std::optional<std::string_view> id);
void alert_set_response_appearance(AdwAlertDialog* dialog, std::string_view id, ResponseAppearance appearance);

} // namespace quendry::window::ui_glue
