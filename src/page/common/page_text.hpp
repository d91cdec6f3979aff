// Wording and times that several pages share.
#pragma once

#include "core/rfc3339.hpp"

#include <glib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::common {

enum class LoadState : std::uint8_t { Idle = 0, Loading = 1, Loaded = 2, Failed = 3 };

std::optional<std::string> refresh_failed_notice(LoadState state, bool data_shown);

// A calendar date and time of day in the computer's local time, to the
// microsecond.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    auto operator<=>(const LocalDateTime&) const = default;
};

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction; no zone suffix.
std::optional<LocalDateTime> parse_naive_timestamp(std::string_view text);
// An RFC 3339 timestamp with its offset or "Z", in the local zone.
std::optional<LocalDateTime> parse_rfc3339_local(std::string_view text);
// An instant in the local zone; none outside what the calendar can hold.
std::optional<LocalDateTime> local_date_time(core::UtcInstant instant);
// The wall clock now, in the local zone.
LocalDateTime local_now();

enum class DayDistance : std::uint8_t { None = 0, WithinDay = 1, OneToTwoDays = 2, TwoDaysOrMore = 3 };

DayDistance day_distance(const std::optional<LocalDateTime>& t, const LocalDateTime& now);
std::string days_ago_label(DayDistance code, std::int64_t n);
// "today", "yesterday" or "{n} days ago" for an RFC 3339 time, n counting
// whole days; empty when the text does not parse.
std::string relative_day_text(std::string_view rfc3339, const LocalDateTime& now);

void device_kind_phrases(std::span<const int> kinds, std::vector<std::string>& out);

} // namespace quendry::page::common

namespace quendry::page::common {

std::string join_with_dot(std::string_view a, std::string_view b);

} // namespace quendry::page::common
