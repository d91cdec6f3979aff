// Where the desktop looks for the tray icon: the icon folder installed next
// to the program, so a build run from its own prefix shows its own icon.
#pragma once

#include <filesystem>
#include <string>

namespace quendry::resident::tray {

// "<parent of the executable's folder>/share/icons" when that is an existing
// directory (links followed), else "". Bytes that are not UTF-8 become
// U+FFFD.
std::string icon_theme_path(const std::filesystem::path& executable);

// The same for the `quendry` command that starts this window program; ""
// when it runs without one.
std::string icon_theme_path_of_self();

} // namespace quendry::resident::tray
