#include "page/today/metrics.hpp"

#include <algorithm>
#include <cmath>

namespace quendry::page::today {

namespace {

const MetricSeries* find_series(const SeriesResponse& series, std::string_view key)
{
    auto it = std::ranges::find_if(series.series, [&](const MetricSeries& s) { return s.metric == key; });
    return it == series.series.end() ? nullptr : &*it;
}

RhythmEntry build_entry(const SeriesResponse& response, std::string_view key, std::string_view label)
{
    RhythmEntry entry;
    entry.days = response.days;
    entry.key = std::string(key);
    entry.label = std::string(label);
    const auto* series = find_series(response, key);
    if (!series) return entry;
    entry.values = series->values;
    entry.unit = series->unit;
    std::optional<std::size_t> position;
    for (std::size_t i = entry.values.size(); i-- > 0;) {
        if (entry.values[i] && std::isfinite(*entry.values[i])) {
            position = i;
            entry.latest = entry.values[i];
            break;
        }
    }
    if (position) entry.days_since_latest = entry.values.size() - 1 - *position;
    entry.typical = baseline_median(entry.values, position);
    if (series->previous_mean && std::isfinite(*series->previous_mean) && entry.latest) {
        double mean = *series->previous_mean;
        if (std::abs(*entry.latest - mean) < 1e-9) {
            entry.direction = Direction::Level;
        } else {
            entry.direction = *entry.latest > mean ? Direction::Above : Direction::Below;
        }
    }
    return entry;
}

} // namespace

bool is_metric_key(std::string_view key)
{
    return std::ranges::any_of(METRIC_LABELS, [&](const auto& row) { return row.first == key; });
}

std::string metric_label(std::string_view key)
{
    for (const auto& [k, label] : METRIC_LABELS) {
        if (k == key) return std::string(label);
    }
    return std::string(key);
}

std::optional<double> baseline_median(
    const std::vector<std::optional<double>>& values, std::optional<std::size_t> leave_out)
{
    std::vector<double> kept;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (leave_out && *leave_out == i) continue;
        if (values[i] && std::isfinite(*values[i])) kept.push_back(*values[i]);
    }
    if (kept.size() < 3) return std::nullopt;
    std::ranges::sort(kept);
    auto mid = kept.size() / 2;
    if (kept.size() % 2 == 1) return kept[mid];
    return (kept[mid - 1] + kept[mid]) / 2.0;
}

std::vector<RhythmEntry> build_rhythm_entries(const SeriesResponse& series)
{
    std::vector<RhythmEntry> entries;
    for (const auto& [key, label] : METRIC_LABELS)
        entries.push_back(build_entry(series, key, label));
    return entries;
}

std::optional<LedeSeries> series_for_metric(const SeriesResponse& series, std::string_view key)
{
    const auto* found = find_series(series, key);
    if (!found) return std::nullopt;
    return LedeSeries {series.days, found->unit, found->values};
}

std::optional<LedeSeries> select_pinned_series(const std::optional<SeriesResponse>& new_series,
    const std::optional<Lede>& new_lede, const std::optional<std::string>& previous_metric,
    std::optional<LedeSeries> previous_series)
{
    if (new_series) {
        if (!new_lede) return std::nullopt;
        return series_for_metric(*new_series, new_lede->metric);
    }
    if (previous_metric && new_lede && *previous_metric == new_lede->metric) return previous_series;
    return std::nullopt;
}

} // namespace quendry::page::today
