#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace quendry::core {

using UtcInstant = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2026-08-01T09:30:00Z", "2026-08-01t09:30:00.25+02:00", "2026-08-01 09:30:00-05:00";
// anything else (a date alone, no offset, out-of-range fields, a year before
// 1678 or after 2261, which the nanosecond count cannot hold) is none.
std::optional<UtcInstant> parse_rfc3339(std::string_view text);

} // namespace quendry::core
