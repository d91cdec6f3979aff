// The span of a series request: whole UTC days, the range's number of days
// ending with today, `to` exclusive, both bounds at midnight UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quendry::page::metric {

// The day counts the range buttons offer; the first is the default.
inline constexpr std::uint64_t RANGES[] = {30, 90, 365};
inline constexpr std::uint64_t DEFAULT_RANGE = RANGES[0];

struct SeriesSpan {
    std::string from;
    std::string to;

    bool operator==(const SeriesSpan&) const = default;
};

// The UTC date decides, never the local one.
SeriesSpan series_span(std::chrono::system_clock::time_point now, std::uint64_t range);

} // namespace quendry::page::metric
