// The gate's local age rule over birthdays around a fixed today.
#include "window/account_gate/age.hpp"

#include <gtest/gtest.h>

using namespace quendry::window::account_gate;

namespace {

struct AgeCase {
    const char* birth;
    CalendarDate today;
    AgeVerdict verdict;
};

const AgeCase AGE_CASES[] = {
    // 18th birthday: the day itself counts, the day before does not.
    {"2008-06-15", {2026, 6, 15}, AgeVerdict::Eligible},
    {"2008-06-16", {2026, 6, 15}, AgeVerdict::Underage},
    {"2008-07-01", {2026, 6, 15}, AgeVerdict::Underage},
    {"2008-05-30", {2026, 6, 15}, AgeVerdict::Eligible},
    // 120 whole years is accepted; 121 is not a birth date.
    {"1906-06-15", {2026, 6, 15}, AgeVerdict::Eligible},
    {"1906-06-16", {2026, 6, 15}, AgeVerdict::Eligible},
    {"1906-06-14", {2027, 6, 15}, AgeVerdict::Invalid},
    {"1905-06-15", {2026, 6, 15}, AgeVerdict::Invalid},
    // The future, and today itself (age 0).
    {"2026-06-16", {2026, 6, 15}, AgeVerdict::Invalid},
    {"2026-06-15", {2026, 6, 15}, AgeVerdict::Underage},
    // Born on 29 February: 18 on 1 March in a year without that day.
    {"2008-02-29", {2026, 2, 28}, AgeVerdict::Underage},
    {"2008-02-29", {2026, 3, 1}, AgeVerdict::Eligible},
    // ... and on 29 February itself in a leap year.
    {"2010-02-29", {2028, 2, 29}, AgeVerdict::Invalid}, // 2010 has no 29 February: not parsed
    {"2012-02-29", {2030, 2, 28}, AgeVerdict::Underage},
    {"2012-02-29", {2030, 3, 1}, AgeVerdict::Eligible},
    {"2004-02-29", {2022, 2, 28}, AgeVerdict::Underage},
    {"2004-02-29", {2024, 2, 29}, AgeVerdict::Eligible},
};

TEST(AgeRule, BirthdaysAroundToday)
{
    for (const auto& c : AGE_CASES) {
        auto birth = parse_birth_date(c.birth);
        AgeVerdict verdict = birth ? check_age(*birth, c.today) : AgeVerdict::Invalid;
        EXPECT_EQ(verdict, c.verdict) << c.birth << " on " << format_date(c.today);
    }
}

TEST(AgeRule, OnlyACalendarDateInTheYearMonthDayPatternParses)
{
    EXPECT_EQ(parse_birth_date("  1990-01-02\n"), (CalendarDate {1990, 1, 2}));
    EXPECT_EQ(parse_birth_date("1990-1-2"), (CalendarDate {1990, 1, 2}));
    for (const char* text : {"", "1990", "1990-13-01", "1990-02-30", "1990/01/02", "02-01-1990", "1990-01-02x",
             "1990--01-02", "+990-01-02", "1990-01-0 2", "today"}) {
        EXPECT_FALSE(parse_birth_date(text).has_value()) << text;
    }
}

TEST(AgeRule, ThePickerStartsEighteenYearsBack)
{
    EXPECT_EQ(eighteen_years_before({2026, 6, 15}), (CalendarDate {2008, 6, 15}));
    // 2010 has no 29 February: today is shown instead.
    EXPECT_EQ(eighteen_years_before({2028, 2, 29}), (CalendarDate {2028, 2, 29}));
    EXPECT_EQ(format_date({2008, 6, 5}), "2008-06-05");
}

} // namespace
