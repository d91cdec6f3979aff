// Launch at login: the command that starts the program again and the XDG
// autostart entry that runs it when the person signs in.
#pragma once

#include "storage/dirs.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::settings {

inline constexpr const char* AUTOSTART_FILE = "health.quendry.Quendry.desktop";

// APPIMAGE when it is set and not empty (none when it is not UTF-8: the
// executable is then inside the image and cannot be started on its own);
// otherwise the executable's path when it is UTF-8.
std::optional<std::string> launch_command_path_from(
    const char* appimage, const std::optional<std::filesystem::path>& executable);
// The same for this program, whose executable is the `quendry` command that
// starts it (none when the window program runs without one).
std::optional<std::string> launch_command_path();

// "autostart" beside the program's configuration folder: in
// XDG_CONFIG_HOME, else in .config under HOME.
storage::OptPath autostart_dir_from(const storage::OptText& xdg_config_home, const storage::OptText& home);
storage::OptPath autostart_dir();

// The entry's whole text, or none for a path that an Exec line cannot
// carry (control characters).
std::optional<std::string> autostart_entry_text(std::string_view launch_path);

enum class AutostartError : std::uint8_t { NoConfigDir, NoLaunchPath, Unexpressible, Io };

std::expected<void, AutostartError> install_autostart_entry(
    const std::optional<std::string>& launch_path, const std::filesystem::path& dir);
// A missing file counts as removed.
std::expected<void, AutostartError> remove_autostart_entry(const std::filesystem::path& dir);
bool autostart_entry_exists(const std::filesystem::path& dir);

std::expected<void, AutostartError> apply_launch_at_login(
    bool on, const std::optional<std::string>& launch_path, const storage::OptPath& dir);

} // namespace quendry::page::settings
