// Toasts whose title is plain text: a title may carry a server's words or a
// path, which must never be read as markup.
#pragma once

#include <adwaita.h>

#include <string>
#include <string_view>

namespace quendry::window::ui_glue {

AdwToast* plain_toast(std::string_view title);
// The text a toast shows, whether it is a plain one or not.
std::string toast_text(AdwToast* toast);
// Adds a plain toast; nothing without an overlay.
void show_toast(AdwToastOverlay* overlay, std::string_view title);

} // namespace quendry::window::ui_glue
