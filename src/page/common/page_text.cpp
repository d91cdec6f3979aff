/*
 * Parses timestamps into LocalDateTime, turns instants into local wall-clock fields through GLib's
 * GDateTime, measures whole-day distances and words short page texts. relative_day_text parses an
 * RFC 3339 time into local fields and classifies it with day_distance. For two days or more it
 * counts the whole days itself, then days_ago_label words the result. Both day functions read the
 * local fields as if they were UTC, so differences are plain wall-clock arithmetic.
 */
#include "page/common/page_text.hpp"

#include "core/rfc3339.hpp"

#include <array>
#include <charconv>
#include <memory>

namespace quendry::page::common {

namespace {

constexpr std::string_view REFRESH_FAILED = "Couldn't refresh — try Refresh above.";

constexpr std::array<std::string_view, 3> DEVICE_KIND_PHRASES {"an iPhone", "an Android phone", "a Mac"};

// Every character must be an ASCII digit before from_chars runs, so no sign or short read can slip
// through; e.g. at 17 with count 2 needs at least 19 characters.
bool read_digits(std::string_view text, std::size_t at, std::size_t count, int& out)
{
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    std::from_chars(text.data() + at, text.data() + at + count, out);
    return true;
}

// The day is checked against that month's length in that year, so 2023-02-29 fails and 2024-02-29
// passes; a second of 60 is rejected.
bool valid_date_time(const LocalDateTime& t)
{
    if (t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
    return t.day >= 1
        && t.day <= g_date_get_days_in_month(static_cast<GDateMonth>(t.month), static_cast<GDateYear>(t.year));
}

using DateTimePtr = std::unique_ptr<GDateTime, decltype(&g_date_time_unref)>;

// The fields are taken as UTC, so no local daylight-saving gap or shift alters them.
DateTimePtr to_gdatetime(const LocalDateTime& t)
{
    auto zone = std::unique_ptr<GTimeZone, decltype(&g_time_zone_unref)>(g_time_zone_new_utc(), &g_time_zone_unref);
    return DateTimePtr(
        g_date_time_new(zone.get(), t.year, t.month, t.day, t.hour, t.minute, t.second), &g_date_time_unref);
}

} // namespace

// Only Failed gives a notice; when older data is still on screen, the notice says so first.
std::optional<std::string> refresh_failed_notice(LoadState state, bool data_shown)
{
    if (state != LoadState::Failed) return std::nullopt;
    if (data_shown) return std::string("Showing your last update. ") + std::string(REFRESH_FAILED);
    return std::string(REFRESH_FAILED);
}

// Fixed layout: digits at 0–3, 5–6, 8–9, 11–12, 14–15 and 17–18, separators at 4, 7, 10, 13 and
// 16.
std::optional<LocalDateTime> parse_naive_timestamp(std::string_view text)
{
    LocalDateTime t;
    if (text.size() < 19) return std::nullopt;
    if (!read_digits(text, 0, 4, t.year) || text[4] != '-' || !read_digits(text, 5, 2, t.month) || text[7] != '-'
        || !read_digits(text, 8, 2, t.day) || text[10] != 'T' || !read_digits(text, 11, 2, t.hour) || text[13] != ':'
        || !read_digits(text, 14, 2, t.minute) || text[16] != ':' || !read_digits(text, 17, 2, t.second)) {
        return std::nullopt;
    }
    if (text.size() > 19) {
        // "%.f": a dot and one to nine digits.
        if (text[19] != '.' || text.size() == 20 || text.size() > 29) return std::nullopt;
        std::string digits(text.substr(20));
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
        }
        // The fraction is scaled to microseconds: ".5" pads to 500000, and ".123456789" is cut to
        // 123456.
        digits.resize(6, '0');
        std::from_chars(digits.data(), digits.data() + 6, t.microsecond);
    }
    if (!valid_date_time(t)) return std::nullopt;
    return t;
}

// None when the text does not parse or the instant is outside the calendar.
std::optional<LocalDateTime> parse_rfc3339_local(std::string_view text)
{
    auto instant = core::parse_rfc3339(text);
    if (!instant) return std::nullopt;
    return local_date_time(*instant);
}

namespace {

LocalDateTime fields_of(GDateTime* t)
{
    return LocalDateTime {g_date_time_get_year(t), g_date_time_get_month(t), g_date_time_get_day_of_month(t),
        g_date_time_get_hour(t), g_date_time_get_minute(t), g_date_time_get_second(t), g_date_time_get_microsecond(t)};
}

} // namespace

std::optional<LocalDateTime> local_date_time(core::UtcInstant instant)
{
    // Microseconds since the Unix epoch; GLib returns null outside its range, which gives none.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(instant.time_since_epoch()).count();
    DateTimePtr utc(g_date_time_new_from_unix_utc_usec(micros), &g_date_time_unref);
    if (!utc) return std::nullopt;
    DateTimePtr local(g_date_time_to_local(utc.get()), &g_date_time_unref);
    if (!local) return std::nullopt;
    return fields_of(local.get());
}

LocalDateTime local_now()
{
    DateTimePtr now(g_date_time_new_now_local(), &g_date_time_unref);
    return fields_of(now.get());
}

DayDistance day_distance(const std::optional<LocalDateTime>& t, const LocalDateTime& now)
{
    // A time in the future counts as WithinDay; only a missing time gives None.
    if (!t) return DayDistance::None;
    if (*t > now) return DayDistance::WithinDay;
    auto then = to_gdatetime(*t);
    auto current = to_gdatetime(now);
    // Both are read as the same zone, so the difference is wall-clock
    // elapsed time; the fractions decide the truncation toward zero.
    GTimeSpan span = g_date_time_difference(current.get(), then.get()) + (now.microsecond - t->microsecond);
    std::int64_t seconds = span / G_TIME_SPAN_SECOND;
    // Elapsed time, not calendar days: yesterday 10:00 against today 09:59 is 86,340 s, WithinDay;
    // at 10:00 it is OneToTwoDays.
    if (seconds < 86'400) return DayDistance::WithinDay;
    if (seconds < 172'800) return DayDistance::OneToTwoDays;
    return DayDistance::TwoDaysOrMore;
}

// n is used only for TwoDaysOrMore; None gives an empty string.
std::string days_ago_label(DayDistance code, std::int64_t n)
{
    switch (code) {
    case DayDistance::WithinDay:
        return "today";
    case DayDistance::OneToTwoDays:
        return "yesterday";
    case DayDistance::TwoDaysOrMore:
        return std::to_string(n) + " days ago";
    case DayDistance::None:
        break;
    }
    return "";
}

std::string relative_day_text(std::string_view rfc3339, const LocalDateTime& now)
{
    auto when = parse_rfc3339_local(rfc3339);
    auto distance = day_distance(when, now);
    std::int64_t days = 0;
    // This case only arises when `when` holds a value. Division truncates, so 71 hours 59 minutes
    // still reads "2 days ago".
    if (distance == DayDistance::TwoDaysOrMore) {
        GTimeSpan span = g_date_time_difference(to_gdatetime(now).get(), to_gdatetime(*when).get())
            + (now.microsecond - when->microsecond);
        days = span / G_TIME_SPAN_DAY;
    }
    return days_ago_label(distance, days);
}

// Kinds outside the phrase table are skipped; phrases are appended to what `out` already holds.
void device_kind_phrases(std::span<const int> kinds, std::vector<std::string>& out)
{
    for (int kind : kinds) {
        if (kind >= 0 && static_cast<std::size_t>(kind) < DEVICE_KIND_PHRASES.size()) {
            out.emplace_back(DEVICE_KIND_PHRASES[static_cast<std::size_t>(kind)]);
        }
    }
}

} // namespace quendry::page::common

namespace quendry::page::common {

// Joins the two texts with a middle dot between single spaces.
std::string join_with_dot(std::string_view a, std::string_view b)
{
    std::string out(a);
    out += " · ";
    out += b;
    return out;
}

} // namespace quendry::page::common
