// How often the opened report may go out: once per 900 s within one
// signed-in period, at once after a new sign-in.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quendry::resident::report {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::seconds OPENED_INTERVAL {900};

struct ReportThrottle {
    std::optional<std::uint64_t> key {};
    std::optional<Instant> last {};
};

// Refuses while signed out (recording nothing) and within 900 whole seconds
// of the last allowed report of the same key; a clock that went backwards
// counts as no time passed. Allowing records the key and `now`.
bool should_send(ReportThrottle& throttle, Instant now, std::uint64_t key, bool signed_in);

} // namespace quendry::resident::report
