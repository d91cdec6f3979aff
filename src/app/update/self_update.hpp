// Self-update as the window sees it: a "self-update" thread that checks for
// a signed newer AppImage, and a 30-second poll on the main loop that shows
// the Restart toast once one is installed.
#pragma once

#include "app/update/config.hpp"

#include <adwaita.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace quendry::app::update {

inline constexpr guint STAGED_POLL_MS = 30'000;
inline constexpr const char* UPDATE_THREAD_NAME = "self-update";

// Starts the thread and the poll when running as an AppImage and the build
// carries a release host and a public key; true when it started.
bool start_self_update(AdwToastOverlay* overlay);

// The same with everything given; the poll interval is for tests.
bool start_self_update_with(AdwToastOverlay* overlay, const std::optional<std::string>& appimage,
    const std::optional<UpdateConfig>& config, guint poll_ms = STAGED_POLL_MS);

// "Version {version} is ready" with a "Restart" button that stays until
// dismissed; the button asks for the restart and quits the application.
AdwToast* show_ready_toast(AdwToastOverlay* overlay, std::string_view version);

} // namespace quendry::app::update
