// The seven metric keys of the Today tiles, and what the page derives from
// the answer's series: one rhythm entry per key and the lede's own series.
#pragma once

#include "page/today/records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::page::today {

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> METRIC_LABELS {{
    {"sleep_hours", "Sleep"},
    {"steps", "Steps"},
    {"active_energy", "Active energy"},
    {"workout_minutes", "Workouts"},
    {"resting_hr", "Resting heart rate"},
    {"hrv", "HRV (SDNN)"},
    {"screen_time_hours", "Screen time"},
}};

enum class Direction : std::uint8_t { Above, Below, Level, Unknown };

struct RhythmEntry {
    std::optional<double> latest {};
    std::optional<double> typical {};
    std::optional<std::size_t> days_since_latest {};
    std::string unit {};
    std::vector<std::optional<double>> values {};
    std::vector<std::string> days {};
    std::string key {};
    std::string label {};
    Direction direction = Direction::Unknown;
};

struct LedeSeries {
    std::vector<std::string> days {};
    std::string unit {};
    std::vector<std::optional<double>> values {};
};

bool is_metric_key(std::string_view key);
// The label, or the key itself when it is none of the seven.
std::string metric_label(std::string_view key);
std::optional<double> baseline_median(
    const std::vector<std::optional<double>>& values, std::optional<std::size_t> leave_out);
std::vector<RhythmEntry> build_rhythm_entries(const SeriesResponse& series);
std::optional<LedeSeries> series_for_metric(const SeriesResponse& series, std::string_view key);
std::optional<LedeSeries> select_pinned_series(const std::optional<SeriesResponse>& new_series,
    const std::optional<Lede>& new_lede, const std::optional<std::string>& previous_metric,
    std::optional<LedeSeries> previous_series);

} // namespace quendry::page::today
