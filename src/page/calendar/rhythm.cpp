/*
 * Turns a held Window into the Calendar page's rhythm figures and text. rhythm_stats counts rows
 * per agenda day with nothing hidden, and tallies event kinds and distinct calendar keys.
 * busiest_day and typical_count reduce the per-day counts. rhythm_summary and rhythm_rows then
 * format the stats for the chart summary and the stat rows, reading only what rhythm_stats
 * produced.
 */
#include "page/calendar/rhythm.hpp"

#include "graphics/charts/summary.hpp"
#include "page/calendar/agenda.hpp"

#include <cmath>
#include <format>
#include <limits>
#include <unordered_set>

namespace quendry::page::calendar {

RhythmStats rhythm_stats(const Window& window)
{
    RhythmStats stats;
    // An empty hidden set means no calendar's events are left out of the per-day row counts.
    for (auto& day : agenda_days(window, HiddenSet {})) {
        stats.counts.push_back(day.rows.size());
        if (day.rows.empty()) ++stats.free_days;
        // The date is moved out after its count is pushed, so days and counts stay the same length
        // and index-aligned.
        stats.days.push_back(std::move(day.date));
    }
    stats.busiest = busiest_day(stats.days, stats.counts);
    std::unordered_set<std::string> keys;
    for (const auto& event : window.events) {
        // Each event adds to exactly one of the two tallies, so their sum is the event total used
        // below.
        ++(event.all_day ? stats.all_day : stats.timed);
        if (event.recurring) ++stats.recurring;
        keys.insert(event.calendar_key);
    }
    stats.events = stats.timed + stats.all_day;
    stats.linked = window.calendars.size();
    // This counts distinct calendar keys among the events, which can differ from the number of
    // linked calendars.
    stats.with_events = keys.size();
    return stats;
}

std::optional<BusiestDay> busiest_day(const std::vector<std::string>& days, const std::vector<std::uint64_t>& counts)
{
    std::optional<BusiestDay> kept;
    std::uint64_t most = 0;
    // The loop stops at the shorter of the two vectors, so a length mismatch ignores the extra
    // entries.
    for (std::size_t i = 0; i < days.size() && i < counts.size(); ++i) {
        // The strict comparison keeps the earliest day on a tie, and yields none when every count
        // is zero. For counts {2, 5, 5} the second day wins with 5.
        if (counts[i] > most) {
            most = counts[i];
            kept = BusiestDay {days[i], counts[i]};
        }
    }
    return kept;
}

std::string busiest_day_text(const std::optional<BusiestDay>& busiest)
{
    if (!busiest) return "No events yet";
    return std::format(
        "{} · {} {}", day_heading(busiest->first), busiest->second, busiest->second == 1 ? "event" : "events");
}

std::optional<std::uint64_t> typical_count(const std::vector<std::uint64_t>& counts)
{
    if (counts.empty()) return std::nullopt;
    double sum = 0;
    for (auto count : counts)
        sum += static_cast<double>(count);
    // For counts {1, 2} the mean 1.5 rounds to 2; for {1, 2, 2} the mean 1.67 also rounds to 2.
    double mean = std::round(sum / static_cast<double>(counts.size()));
    if (!(mean > 0)) return 0;
    // The cast is guarded, because converting a double at or above the uint64 range would be
    // undefined.
    if (mean >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(mean);
}

graphics::charts::ChartTexts rhythm_summary(const RhythmStats& stats)
{
    std::optional<std::uint64_t> latest;
    // The last day of the window is reported as the latest count; an empty window gives none.
    if (!stats.counts.empty()) latest = stats.counts.back();
    return graphics::charts::summary_texts_for_counts("Events", stats.days, latest, typical_count(stats.counts));
}

std::vector<StatRow> rhythm_rows(const RhythmStats& stats)
{
    return {
        {"Busiest day", busiest_day_text(stats.busiest)},
        {"Timed", std::format("{} events · {} all day", stats.timed, stats.all_day)},
        {"Repeating", std::format("{} of {} events repeat", stats.recurring, stats.events)},
        {"Free days", std::format("{} of {} days have nothing on them", stats.free_days, stats.days.size())},
        {"Calendars", std::format("{} linked · {} with something in this window", stats.linked, stats.with_events)},
    };
}

} // namespace quendry::page::calendar
