// The computer's time-zone name as the zone report sends it: from the
// /etc/localtime link, else from /etc/timezone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::resident::report {

// 1 to 64 bytes of ASCII letters, digits, "+", "-", "/" and "_", no "..",
// and no empty part between slashes.
bool valid_zone_name(std::string_view name);

// The zone under `root` (the system root "/" outside tests), or none.
std::optional<std::string> system_zone(const std::filesystem::path& root);

} // namespace quendry::resident::report
