#pragma once

#include <optional>
#include <string>

namespace quendry::app::update {

// Set by the update toast's "Restart"; read once the main loop has ended.
void request_restart();
bool restart_requested();

// The AppImage to start again: APPIMAGE when it names an absolute path to an
// existing regular file.
std::optional<std::string> appimage_path();

// Replaces the process image with the AppImage (no arguments) when a restart
// was requested; returns when there is nothing to do or exec failed.
void relaunch_if_requested();

} // namespace quendry::app::update
