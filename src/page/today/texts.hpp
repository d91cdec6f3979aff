// The small wordings of the Today page: greeting, date, last update, the
// lede sentence, a metric card's texts and a data source's status and age.
#pragma once

#include "page/common/page_text.hpp"
#include "page/today/metrics.hpp"
#include "page/today/records.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::today {

std::string greeting(const std::optional<ProfileOut>& profile);
// "%A %-d %B" with English names.
std::string date_text(const page::common::LocalDateTime& now);
std::optional<std::string> updated_text(std::optional<std::chrono::seconds> since_last_success);

std::string lede_text(const std::optional<Lede>& lede, const std::optional<std::string>& unit);

std::optional<std::string> tile_value_text(const RhythmEntry& entry);
std::string tile_subtitle(const RhythmEntry& entry);
std::optional<std::string> tile_unit_label(const RhythmEntry& entry);
std::size_t max_series_days(const std::vector<RhythmEntry>& entries);
std::string cards_caption(std::size_t days);

// 0 fine, 1 needs attention, 2 no connector.
enum class SourceStatus : std::uint8_t { Healthy, NeedsAttention, NotConnected };
SourceStatus source_row_status(const SourceRow& row);
struct Freshness {
    page::common::DayDistance distance = page::common::DayDistance::None;
    std::int64_t days = 0;
};
Freshness source_row_freshness(const SourceRow& row, const page::common::LocalDateTime& now);
std::string source_row_age(const SourceRow& row, const page::common::LocalDateTime& now);
// The same age measured against the current UTC time: an offset-less
// `last_ts` is read as UTC, so the label does not move with the local zone.
Freshness source_row_freshness(const SourceRow& row, core::UtcInstant now);
std::string source_row_age(const SourceRow& row, core::UtcInstant now);
std::string attention_subtitle(const std::string& age);

} // namespace quendry::page::today
