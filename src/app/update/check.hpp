// One update check: the manifest, the choice, the signed download streamed
// into a temporary file beside the AppImage, and the replacement of the
// AppImage by one rename once the signature holds.
#pragma once

#include "app/update/config.hpp"
#include "core/channel.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quendry::app::update {

// The installed version, none when there is nothing to install, or why the
// check failed.
using CheckResult = std::expected<std::optional<std::string>, std::string>;

CheckResult check_latest(const std::filesystem::path& appimage, const UpdateConfig& config);

// Waits before the next check; false ends the loop. The thread's own waits
// four hours.
using Pause = std::function<bool(std::chrono::seconds)>;

// The thread's body: checks now and then every CHECK_INTERVAL until one
// update is installed, whose version it sends and ends.
void run_update_loop(const std::filesystem::path& appimage, const UpdateConfig& config,
    const core::channel::Sender<std::string>& staged, const Pause& pause);

} // namespace quendry::app::update
