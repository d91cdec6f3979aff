// The birth-date check of the account gate: the date as typed, and the age
// it gives on today's local date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendry::window::account_gate {

struct CalendarDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0; // 1..31
    bool operator==(const CalendarDate&) const = default;
};

inline constexpr int MINIMUM_AGE = 18;
inline constexpr int MAXIMUM_AGE = 120;

// "%Y-%m-%d" after trimming surrounding white space: a year of four digits,
// month and day of one or two digits, and a day that exists in that month.
std::optional<CalendarDate> parse_birth_date(std::string_view text);
std::string format_date(const CalendarDate& date);

// Whole years; a birthday on 29 February counts from 1 March in years
// without that day.
int age_on(const CalendarDate& birth, const CalendarDate& today);

enum class AgeVerdict { Invalid, Underage, Eligible };
// A date after today or an age over 120 is invalid; under 18 is underage.
AgeVerdict check_age(const CalendarDate& birth, const CalendarDate& today);

// The date picker's default: 18 years before today, or today itself when
// that day does not exist then.
CalendarDate eighteen_years_before(const CalendarDate& today);

bool is_valid_date(const CalendarDate& date);
CalendarDate local_today();

} // namespace quendry::window::account_gate
