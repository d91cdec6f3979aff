// How busy each day of the window is, counted on this computer from the
// held answer: every event counts, whatever the switches say.
#pragma once

#include "graphics/charts/model.hpp"
#include "page/calendar/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendry::page::calendar {

using BusiestDay = std::pair<std::string, std::uint64_t>;

struct RhythmStats {
    std::vector<std::string> days;
    std::vector<std::uint64_t> counts;
    std::optional<BusiestDay> busiest;
    std::uint64_t timed = 0;
    std::uint64_t all_day = 0;
    std::uint64_t recurring = 0;
    std::uint64_t events = 0;
    std::uint64_t free_days = 0;
    std::uint64_t linked = 0;
    std::uint64_t with_events = 0;
};

RhythmStats rhythm_stats(const Window& window);
std::optional<BusiestDay> busiest_day(const std::vector<std::string>& days, const std::vector<std::uint64_t>& counts);
std::string busiest_day_text(const std::optional<BusiestDay>& busiest);
// The mean, rounded half away from zero; none without a day.
std::optional<std::uint64_t> typical_count(const std::vector<std::uint64_t>& counts);
graphics::charts::ChartTexts rhythm_summary(const RhythmStats& stats);

struct StatRow {
    std::string title;
    std::string subtitle;

    bool operator==(const StatRow&) const = default;
};
// The five rows under "The shape of it".
std::vector<StatRow> rhythm_rows(const RhythmStats& stats);

} // namespace quendry::page::calendar
