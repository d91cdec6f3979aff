// The Understory page's wording of dates, days and times. A text that is not
// the date or timestamp expected is shown unchanged or replaced by a fixed
// text, never refused.
#pragma once

#include "page/understory/state.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::understory {

inline constexpr std::string_view STALE_SUFFIX = " (Couldn't refresh — try Refresh above.)";
inline constexpr std::string_view STALE_ROW = "Couldn't refresh — try Refresh above.";
inline constexpr std::string_view LOADING = "Loading…";
inline constexpr std::size_t LATEST_DAYS = 90;

// "2025-03-04" → "Tuesday, March 4, 2025"; any other text unchanged.
std::string format_day_heading(std::string_view date);
// "{name} · {state}", and " · so far today" while the day is not settled.
std::string day_row_detail(std::string_view name, std::string_view state, bool settled);
// Exactly 90 days held and a history that starts before the 90th of them.
bool latest_days_note_due(const TwinPage& page);

// "Updated on March 4, 2025." in the timestamp's own offset (or a naive
// timestamp's own date); none when the text reads as neither.
std::optional<std::string> updated_on_text(const std::optional<std::string>& updated_at);
// "Recorded on March 4, 2025." in the timestamp's own offset, else
// "Recorded, but not when.".
std::string recorded_on_text(const std::optional<std::string>& recorded_on);
// "Ended on {date}" in local time, else "Replaced".
std::string earlier_memory_detail(const MemoryFact& memory);
// The memory's local date as "%Y-%m-%d"; none when its time does not read.
std::optional<std::string> memory_local_date(std::string_view ts);
// The parts with the separator between them.
std::string join_texts(const std::vector<std::string>& parts, std::string_view separator);
// A reading's value without decimal places.
std::string reading_value_text(double value);

} // namespace quendry::page::understory
