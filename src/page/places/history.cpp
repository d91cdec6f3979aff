/*
 * Turns the Places page's years section, per-year rows, statistics and provider snapshots into
 * display text, a chart model with its summary texts, and list rows. year_rows gathers the
 * busiest-year, this-year and years-recorded lines, each only when its helper returns text, and
 * then always a stored-fixes line. source_rows gives one line per provider snapshot, or a single
 * notice when statistics are absent. The chart and its summary share CHART_NAME and are labelled
 * by the same year labels.
 */
#include "page/places/history.hpp"

#include "graphics/charts/summary.hpp"
#include "page/places/texts.hpp"
#include "page/sources/catalog.hpp"

#include <format>
#include <limits>

namespace quendry::page::places {

namespace {

// Used by both years_chart and years_chart_summary, so the model and its summary texts carry the
// same name.
constexpr std::string_view CHART_NAME = "Fixes";

// One label per row, in row order, with the year as decimal text; years_chart relies on these
// lining up one to one with its values.
std::vector<std::string> year_labels(std::span<const YearRow> rows)
{
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    for (const auto& row : rows)
        labels.push_back(std::to_string(row.year));
    return labels;
}

// last - first + 1 for any pair of server years, held at the ends of the
// range instead of wrapping.
std::int64_t year_span(std::int64_t first, std::int64_t last)
{
    std::int64_t difference = 0;
    std::int64_t span = 0;
    // Saturates instead of wrapping: first = INT64_MIN and last = 1 overflow the subtraction and
    // give INT64_MAX, while first = 0 and last = INT64_MAX overflow only on the +1 and also give
    // INT64_MAX.
    if (__builtin_sub_overflow(last, first, &difference) || __builtin_add_overflow(difference, 1, &span))
        return last >= first ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return span;
}

} // namespace

std::string years_total_text(const YearsSection& years)
{
    // The date range is shown only when both timestamps are present; if either is missing, both
    // are dropped and only the total is shown.
    if (years.first_ts && years.last_ts)
        return std::format("{} fixes recorded, from {} to {}.", years.total, month_year_text(*years.first_ts),
            month_year_text(*years.last_ts));
    return std::format("{} fixes recorded.", years.total);
}

std::optional<std::string> busiest_year_text(std::span<const YearRow> rows)
{
    const YearRow* busiest = nullptr;
    for (const auto& row : rows) {
        // The >= test hands ties to the later row, so counts 5, 9, 9 pick the third row; with no
        // rows, busiest stays null and no text is made.
        if (!busiest || row.count >= busiest->count) busiest = &row;
    }
    if (!busiest) return std::nullopt;
    return std::format("Busiest year — {} · {} fixes · {} to {}", busiest->year, busiest->count,
        short_date_text(busiest->first_ts), short_date_text(busiest->last_ts));
}

std::optional<std::string> this_year_text(std::span<const YearRow> rows, std::int64_t year)
{
    for (const auto& row : rows) {
        // The first row whose year matches wins; a year absent from rows gives none, and year_rows
        // then leaves out the This year line.
        if (row.year == year) return std::format("This year — {} fixes · since 1 Jan", row.count);
    }
    return std::nullopt;
}

std::optional<std::string> years_recorded_text(std::span<const YearRow> rows)
{
    if (rows.empty()) return std::nullopt;
    // Takes the front and back rows as first and last, and the count includes gap years: rows for
    // only 2019 and 2024 read "6 years, 2019 through 2024".
    auto first = rows.front().year;
    auto last = rows.back().year;
    return std::format("Years recorded — {} years, {} through {}", year_span(first, last), first, last);
}

std::string stored_fixes_text(const std::optional<StatisticsSection>& statistics)
{
    // With no statistics, the line reads 0 stored fixes rather than being left out.
    return std::format("Stored fixes — {} across the whole record", statistics ? statistics->stored_fix_count : 0);
}

std::string provider_snapshot_text(const ProviderSnapshot& snapshot)
{
    // {:.0f} rounds to whole kilometres, so 1234.6 shows as "1235 km".
    std::string distance = snapshot.total_distance_km ? std::format("{:.0f} km", *snapshot.total_distance_km)
                                                      : std::string("distance not stated");
    // Presence is passed separately from value_or(0), since the 0 alone would make an absent count
    // look the same as a count of zero.
    return std::format("{} · {} · {} · read {}", distance,
        provider_stat_text(snapshot.total_points.has_value(), snapshot.total_points.value_or(0), "points"),
        provider_stat_text(snapshot.total_countries.has_value(), snapshot.total_countries.value_or(0), "countries"),
        short_date_text(snapshot.updated_at));
}

graphics::charts::ChartModel years_chart(std::span<const YearRow> rows)
{
    graphics::charts::ChartModel model;
    model.name = CHART_NAME;
    // The year labels go in the model's days member, and the values appended below follow in the
    // same order, one per row.
    model.days = year_labels(rows);
    for (const auto& row : rows)
        model.values.push_back(static_cast<double>(row.count));
    return model;
}

graphics::charts::ChartTexts years_chart_summary(std::span<const YearRow> rows)
{
    std::optional<std::uint64_t> latest;
    // The latest value is the last row's count; with no rows it stays none.
    if (!rows.empty()) latest = rows.back().count;
    return graphics::charts::summary_texts_for_counts(CHART_NAME, year_labels(rows), latest, std::nullopt);
}

std::vector<HistoryRow> year_rows(
    std::span<const YearRow> rows, const std::optional<StatisticsSection>& statistics, std::int64_t current_year)
{
    std::vector<HistoryRow> out;
    // The order of the rows is fixed, and stored fixes always comes last; with no year rows and no
    // statistics, the result is the single row "Stored fixes — 0 across the whole record".
    if (auto text = busiest_year_text(rows)) out.push_back({"Busiest year", std::move(*text)});
    if (auto text = this_year_text(rows, current_year)) out.push_back({"This year", std::move(*text)});
    if (auto text = years_recorded_text(rows)) out.push_back({"Years recorded", std::move(*text)});
    out.push_back({"Stored fixes", stored_fixes_text(statistics)});
    return out;
}

std::vector<HistoryRow> source_rows(const std::optional<StatisticsSection>& statistics)
{
    // Without statistics, a single row built from the notice text alone; with statistics but no
    // snapshots, the result is empty.
    if (!statistics) return {{std::string(unavailable_notice(false))}};
    std::vector<HistoryRow> out;
    for (const auto& snapshot : statistics->snapshots)
        out.push_back({sources::provider_label(snapshot.provider), provider_snapshot_text(snapshot)});
    return out;
}

} // namespace quendry::page::places
