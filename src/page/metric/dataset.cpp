/*
 * Pure helpers that turn one source's series response into the dataset page's content: the view
 * state, the charted densest series, the other series in order, statistic rows, notes on left-out
 * series and the recent-day rows. A value counts as a reading only when present and finite, so NaN
 * and infinities are skipped in both the statistics and the latest reading.
 */
#include "page/metric/dataset.hpp"

#include "core/text.hpp"
#include "graphics/charts/labels.hpp"
#include "page/sources/catalog.hpp"

#include <algorithm>
#include <cmath>

namespace quendry::page::metric {

using common::FetchStatus;
using graphics::charts::format_value;

ViewState dataset_view_state(FetchStatus status, const std::optional<SeriesResponse>& response)
{
    // Failed is checked before the response, so a failure shows even while an older response is
    // still held.
    if (status == FetchStatus::Failed) return ViewState::Failed;
    if (status == FetchStatus::NotLoaded || !response) return ViewState::Loading;
    return response->series.empty() ? ViewState::Empty : ViewState::Ready;
}

namespace {

// Most readings first, then the smaller key.
bool denser(const MetricSeries& a, const MetricSeries& b)
{
    // A strict ordering: two series with equal rows and key compare as neither denser, so the
    // caller keeps the first.
    if (a.rows != b.rows) return a.rows > b.rows;
    return a.metric < b.metric;
}

bool present(const std::optional<double>& v)
{
    return v && std::isfinite(*v);
}

} // namespace

const MetricSeries* densest_series(const SeriesResponse& response)
{
    // An empty response returns nullptr, which dataset_headline turns into the no-series text.
    const MetricSeries* best = nullptr;
    for (const auto& series : response.series) {
        if (!best || denser(series, *best)) best = &series;
    }
    return best;
}

std::vector<MetricSeries> other_series(const SeriesResponse& response, std::string_view densest_key)
{
    std::vector<MetricSeries> others;
    for (const auto& series : response.series) {
        // Filtering by key removes every series with the densest key; stable_sort keeps input
        // order among series equal in rows and key.
        if (series.metric != densest_key) others.push_back(series);
    }
    std::ranges::stable_sort(others, denser);
    return others;
}

std::string dataset_headline(ViewState state, const MetricSeries* densest)
{
    if (state == ViewState::Loading) return "Loading…";
    // A Failed state still names the series when a densest one is passed; Empty or a null densest
    // falls through to the fallback text.
    if ((state == ViewState::Ready || state == ViewState::Failed) && densest) {
        return core::capitalize_first(densest->metric) + " — this source's densest series";
    }
    return "No chartable series from this source yet.";
}

ValueStats value_stats(const std::vector<std::optional<double>>& values)
{
    ValueStats stats;
    double sum = 0;
    for (const auto& v : values) {
        if (!present(v)) continue;
        // Example: {2, none, NaN, 4} gives min 2, max 4, sum 6 and count 2.
        stats.min = stats.min ? std::min(*stats.min, *v) : *v;
        stats.max = stats.max ? std::max(*stats.max, *v) : *v;
        sum += *v;
        ++stats.count;
    }
    // With no readings the mean stays empty instead of dividing by zero.
    if (stats.count > 0) stats.mean = sum / static_cast<double>(stats.count);
    return stats;
}

std::optional<double> latest_value(const std::vector<std::optional<double>>& values)
{
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (present(*it)) return **it;
    }
    return std::nullopt;
}

std::string recorded_by_line(const MetricSeries& series)
{
    // No winner gives an empty line, and both callers then leave provenance out.
    if (series.winner.empty()) return {};
    std::string line = "Recorded by " + sources::provider_label(series.winner);
    std::string also;
    for (const auto& source : series.sources) {
        // Example: sources {w, x, y} with winner w lists only x and y after "also held by".
        if (source == series.winner) continue;
        if (!also.empty()) also += ", ";
        also += sources::provider_label(source);
    }
    if (!also.empty()) line += " (also held by " + also + ")";
    return line;
}

std::vector<TitledRow> dataset_stats(const MetricSeries& series)
{
    const auto& unit = series.unit;
    std::vector<TitledRow> rows;
    rows.push_back({"Unit", unit.empty() ? "—" : unit});
    rows.push_back({"Aggregation", core::capitalize_first(series.agg)});
    if (auto latest = latest_value(series.values)) rows.push_back({"Latest reading", format_value(unit, *latest)});
    if (series.previous_mean) rows.push_back({"Previous window mean", format_value(unit, *series.previous_mean)});
    auto stats = value_stats(series.values);
    // Range needs at least one reading, so its min, max and mean are all set when shown.
    if (stats.count > 0) {
        rows.push_back({"Range",
            format_value(unit, *stats.min) + " to " + format_value(unit, *stats.max) + " (mean "
                + format_value(unit, *stats.mean) + ")"});
    }
    // Counts present values, while Total readings is the series' row count, so the two can differ.
    rows.push_back({"Days with a reading", std::to_string(stats.count)});
    rows.push_back({"Total readings", std::to_string(series.rows)});
    if (auto line = recorded_by_line(series); !line.empty()) rows.push_back({"Provenance", std::move(line)});
    return rows;
}

TitledRow other_series_row(const MetricSeries& series)
{
    auto latest = latest_value(series.values);
    std::string subtitle = latest ? format_value(series.unit, *latest) : "No reading";
    // Example: rows 1 appends " · 1 reading", rows 3 appends " · 3 readings".
    subtitle += series.rows == 1 ? " · 1 reading" : " · " + std::to_string(series.rows) + " readings";
    if (auto line = recorded_by_line(series); !line.empty()) subtitle += " · " + line;
    return {core::capitalize_first(series.metric), std::move(subtitle)};
}

std::vector<std::string> dataset_notes(const SeriesResponse& response)
{
    std::vector<std::string> notes;
    // Example: 20 series shown out of 35 gives "20 of 35 metrics shown".
    if (response.truncated) {
        notes.push_back(std::to_string(response.series.size()) + " of " + std::to_string(response.metrics_total)
            + " metrics shown");
    }
    if (response.within_activity != 0) {
        notes.push_back(std::to_string(response.within_activity) + " metric"
            + (response.within_activity == 1 ? "" : "s") + " set aside as within-activity");
    }
    return notes;
}

std::vector<RecentDayRow> recent_day_rows(const std::vector<std::string>& days,
    const std::vector<std::optional<double>>& values, const std::vector<std::optional<std::uint64_t>>& counts,
    std::string_view unit)
{
    std::vector<RecentDayRow> rows;
    rows.reserve(days.size());
    // Counting down with i-- > 0 visits 2, 1, 0 for three days without wrapping the unsigned
    // index.
    for (std::size_t i = days.size(); i-- > 0;) {
        RecentDayRow row;
        row.date = graphics::charts::format_day_label(days[i]);
        // values and counts may be shorter than days; an index past their end leaves the field
        // empty.
        if (i < values.size() && present(values[i])) row.value = format_value(unit, *values[i]);
        if (i < counts.size()) row.count = counts[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string recent_day_subtitle(const RecentDayRow& row)
{
    // A missing value wins over the count, so a day with a count but no value still shows "No
    // reading".
    if (!row.value) return "No reading";
    if (!row.count) return *row.value;
    if (*row.count == 1) return *row.value + " · 1 reading";
    return *row.value + " · " + std::to_string(*row.count) + " readings";
}

} // namespace quendry::page::metric
