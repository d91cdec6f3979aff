// The History canvas's sentences and chart: fixes per year as the server
// sent them (never sorted) and one line per provider.
#pragma once

#include "graphics/charts/model.hpp"
#include "page/places/records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quendry::page::places {

std::string years_total_text(const YearsSection& years);
std::optional<std::string> busiest_year_text(std::span<const YearRow> rows);
std::optional<std::string> this_year_text(std::span<const YearRow> rows, std::int64_t year);
std::optional<std::string> years_recorded_text(std::span<const YearRow> rows);
std::string stored_fixes_text(const std::optional<StatisticsSection>& statistics);
std::string provider_snapshot_text(const ProviderSnapshot& snapshot);

graphics::charts::ChartModel years_chart(std::span<const YearRow> rows);
graphics::charts::ChartTexts years_chart_summary(std::span<const YearRow> rows);

struct HistoryRow {
    std::string title;
    std::string subtitle {};
    bool operator==(const HistoryRow&) const = default;
};

// The years list: busiest year, this year and years recorded when each has
// a sentence, then always the stored fixes.
std::vector<HistoryRow> year_rows(
    std::span<const YearRow> rows, const std::optional<StatisticsSection>& statistics, std::int64_t current_year);
// The sources list: one row per snapshot, or a single notice row without a
// statistics section.
std::vector<HistoryRow> source_rows(const std::optional<StatisticsSection>& statistics);

} // namespace quendry::page::places
