#pragma once

#include <adwaita.h>

#include <filesystem>
#include <string_view>

namespace quendry::window::ui_glue {

inline constexpr const char* BROWSER_FAILED_TOAST = "Couldn't open your browser.";
inline constexpr const char* FOLDER_UNAVAILABLE_TOAST = "That folder isn't available right now.";
inline constexpr const char* FILE_MANAGER_FAILED_TOAST = "Couldn't open the file manager.";

// Opens the address with the desktop's default handler; a failure becomes a
// toast on `overlay`, success shows nothing.
void launch_uri(GtkWindow* parent, AdwToastOverlay* overlay, std::string_view uri);

// Shows `path` selected in its parent folder in the file manager. A path
// that cannot be looked up (links followed), or a file manager that does not
// show it, gets a toast on `overlay`.
void open_folder(GtkWindow* parent, AdwToastOverlay* overlay, const std::filesystem::path& path);

} // namespace quendry::window::ui_glue
