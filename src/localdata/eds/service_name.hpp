// Evolution Data Server's services carry a version number after their name,
// which changes between releases; the one to talk to is found among the
// bus's activatable names, never written down.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::eds {

inline constexpr std::string_view SOURCES_SERVICE_PREFIX = "org.gnome.evolution.dataserver.Sources";
inline constexpr std::string_view CALENDAR_SERVICE_PREFIX = "org.gnome.evolution.dataserver.Calendar";

// The name with the largest decimal number after `prefix`; on equal numbers
// the later one. Names whose rest is empty, not all digits or too large for
// 64 bits do not count.
std::optional<std::string> highest_versioned_name(const std::vector<std::string>& names, std::string_view prefix);
std::optional<std::string> pick_bus_name(const std::vector<std::string>& names, std::string_view prefix);

} // namespace quendry::localdata::eds
