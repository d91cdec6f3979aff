// One source's dataset: which series is charted, its statistics, the other
// series, the notes about series left out and the recent days.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/metric/ledger.hpp"
#include "page/metric/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::metric {

ViewState dataset_view_state(common::FetchStatus status, const std::optional<SeriesResponse>& response);

// The series with the most readings; ties go to the smaller key, then to the
// earlier series.
const MetricSeries* densest_series(const SeriesResponse& response);
// Every series with another key, most readings first, then by key.
std::vector<MetricSeries> other_series(const SeriesResponse& response, std::string_view densest_key);

std::string dataset_headline(ViewState state, const MetricSeries* densest);

struct ValueStats {
    std::optional<double> min;
    std::optional<double> mean;
    std::optional<double> max;
    std::uint64_t count = 0;
};

ValueStats value_stats(const std::vector<std::optional<double>>& values);
std::optional<double> latest_value(const std::vector<std::optional<double>>& values);

std::string recorded_by_line(const MetricSeries& series);
std::vector<TitledRow> dataset_stats(const MetricSeries& series);
TitledRow other_series_row(const MetricSeries& series);
std::vector<std::string> dataset_notes(const SeriesResponse& response);

struct RecentDayRow {
    std::optional<std::uint64_t> count;
    std::string date;
    std::optional<std::string> value;

    bool operator==(const RecentDayRow&) const = default;
};

// Newest day first; a day past the end of `values` or `counts` has no
// reading.
std::vector<RecentDayRow> recent_day_rows(const std::vector<std::string>& days,
    const std::vector<std::optional<double>>& values, const std::vector<std::optional<std::uint64_t>>& counts,
    std::string_view unit);
std::string recent_day_subtitle(const RecentDayRow& row);

} // namespace quendry::page::metric
