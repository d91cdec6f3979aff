#pragma once

#include <adwaita.h>

#include <string_view>

namespace quendry::window::ui_glue {

inline constexpr const char* BROWSER_FAILED_TOAST = "Couldn't open your browser.";

// Opens the address with the desktop's default handler; a failure becomes a
// toast on `overlay`, success shows nothing.
void launch_uri(GtkWindow* parent, AdwToastOverlay* overlay, std::string_view uri);

} // namespace quendry::window::ui_glue
