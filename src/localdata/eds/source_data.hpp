// What a calendar source's key file says: its name, whether it is a
// calendar at all, and whether it is switched on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::eds {

inline constexpr std::string_view UNNAMED_CALENDAR = "Unnamed calendar";

struct SourceData {
    std::string display_name {UNNAMED_CALENDAR};
    // Present exactly for calendars.
    std::optional<std::string> backend_name;
    bool enabled = true;

    bool operator==(const SourceData&) const = default;
};

SourceData parse_source_data(std::string_view key_file);

} // namespace quendry::localdata::eds
