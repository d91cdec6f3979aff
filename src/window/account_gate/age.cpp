/*
 * Parses, formats and judges birth dates for the account gate, using GLib only for month lengths
 * and the local clock. parse_birth_date trims the text, splits it at its first two hyphens, checks
 * each part's digit count and then checks that the date exists. check_age rejects dates after
 * today, then classifies the whole-year age that age_on computes against the two age limits.
 */
#include "window/account_gate/age.hpp"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <tuple>

namespace quendry::window::account_gate {

namespace {

bool is_space(char c)
{
    // The six ASCII white-space characters, with no locale involved.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<int> digits(std::string_view part, std::size_t min, std::size_t max)
{
    // Length bounds come first, so an empty part fails here.
    if (part.size() < min || part.size() > max) return std::nullopt;
    for (char c : part) {
        // Only ASCII digits pass, so signs, spaces and other hyphens are refused.
        if (c < '0' || c > '9') return std::nullopt;
    }
    int value = 0;
    // The checks above leave one to four digits, so the value lies in 0..9999.
    std::from_chars(part.data(), part.data() + part.size(), value);
    return value;
}

} // namespace

bool is_valid_date(const CalendarDate& date)
{
    // The day's upper bound comes from GLib's month length, which counts leap years: 2023-02-29 is
    // refused and 2024-02-29 is accepted.
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) return false;
    return date.day <= g_date_get_days_in_month(static_cast<GDateMonth>(date.month), static_cast<GDateYear>(date.year));
}

std::optional<CalendarDate> parse_birth_date(std::string_view text)
{
    text = trim(text);
    auto first = text.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    // Any later hyphen stays in the day part and fails its digit check, e.g. "2000-01-01-5".
    auto second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // The year needs exactly four digits; month and day take one or two, so "1990-7-4" reads as
    // 1990, 7, 4.
    auto year = digits(text.substr(0, first), 4, 4);
    auto month = digits(text.substr(first + 1, second - first - 1), 1, 2);
    auto day = digits(text.substr(second + 1), 1, 2);
    if (!year || !month || !day) return std::nullopt;
    CalendarDate date {*year, *month, *day};
    if (!is_valid_date(date)) return std::nullopt;
    return date;
}

std::string format_date(const CalendarDate& date)
{
    char buffer[16];
    // Zero-padded to the form parse_birth_date accepts, e.g. {1990, 7, 4} gives "1990-07-04".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

int age_on(const CalendarDate& birth, const CalendarDate& today)
{
    int age = today.year - birth.year;
    // One year less while today's (month, day) sorts before the birthday's: born 2000-02-29, on
    // 2023-02-28 the age is 22 and on 2023-03-01 it is 23.
    if (std::tie(today.month, today.day) < std::tie(birth.month, birth.day)) --age;
    return age;
}

AgeVerdict check_age(const CalendarDate& birth, const CalendarDate& today)
{
    // Only a date after today is invalid; a birth date equal to today gives age 0 and so Underage.
    if (std::tie(birth.year, birth.month, birth.day) > std::tie(today.year, today.month, today.day)) {
        return AgeVerdict::Invalid;
    }
    int age = age_on(birth, today);
    // The upper bound is tested before the lower one; with limits of 18 and 120 the two cannot
    // both hold.
    if (age > MAXIMUM_AGE) return AgeVerdict::Invalid;
    if (age < MINIMUM_AGE) return AgeVerdict::Underage;
    return AgeVerdict::Eligible;
}

CalendarDate eighteen_years_before(const CalendarDate& today)
{
    // E.g. today 2024-02-29 gives 2006-02-29, which does not exist, so today itself is returned.
    CalendarDate back {today.year - MINIMUM_AGE, today.month, today.day};
    return is_valid_date(back) ? back : today;
}

CalendarDate local_today()
{
    // The unique_ptr unrefs the GDateTime when the function returns.
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> now(g_date_time_new_now_local(), g_date_time_unref);
    return {g_date_time_get_year(now.get()), g_date_time_get_month(now.get()), g_date_time_get_day_of_month(now.get())};
}

} // namespace quendry::window::account_gate
