#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace quendry::app {

enum class RunMode { ShellManifest, McpServer, Window };

// Whole-argument matches anywhere in the list; the manifest wins.
RunMode select_run_mode(std::span<const std::string_view> args);

// The four manifest lines, each ended by a line feed.
std::string_view shell_manifest();

inline constexpr std::string_view WINDOW_PROGRAM = "quendry-window";

// The window program for the command at `command` (an absolute path): in the
// folder `from_bindir` relative to the command's folder, as installed, else
// beside the command, as built. None when neither is an executable file.
std::optional<std::filesystem::path> window_program_for(
    const std::filesystem::path& command, std::string_view from_bindir);

// The same for this process's own executable.
std::optional<std::filesystem::path> window_program(std::string_view from_bindir);

} // namespace quendry::app
