#include "graphics/charts/labels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quendry::graphics::charts;

TEST(ChartLabels, FormatValue)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* unit;
        double value;
        const char* expected;
    } cases[] = {
        {"", 12.95, "13"},
        {"", 12.94, "12.9"},
        {"steps", 1234.5, "1234.5 steps"},
        {"h", 7.0, "7 h"},
        {"", 7.25, "7.3"},
        {"", 7.04, "7"},
        {"", -0.04, "0"},
        {"", -0.05, "-0.1"},
        {"", -2.25, "-2.3"},
        {"", 0.05, "0.1"},
        {"kg", 0.0, "0 kg"},
        {"", 1e6, "1000000"},
        {"", 1e20, "9223372036854775807"},
        {"", -1e20, "-9223372036854775808"},
        {"", std::nan(""), "0"},
        {"", inf, "9223372036854775807"},
        {"", -inf, "-9223372036854775808"},
        {"km/h", 3.14159, "3.1 km/h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_value(c.unit, c.value), c.expected) << c.value << " " << c.unit;
}

TEST(ChartLabels, FormatDayLabel)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2024-03-05", "Mar 5"},
        {"2024-01-31", "Jan 31"},
        {"2024-12-01", "Dec 1"},
        {"2024-3-5", "Mar 5"},
        {"x-+3-+07", "Mar 7"},
        {"-03-05", "Mar 5"}, // the year is not examined
        {"2024-03-00", "Mar 0"},
        {"2024-02-45", "Feb 45"},
        {"2024-03-4294967295", "Mar 4294967295"},
        // Unchanged:
        {"2024-13-05", "2024-13-05"},
        {"2024-00-05", "2024-00-05"},
        {"20240305", "20240305"},
        {"", ""},
        {"2024-03-05T10", "2024-03-05T10"},
        {"2024-03", "2024-03"},
        {"2024-03-05-01", "2024-03-05-01"},
        {"2024-03-", "2024-03-"},
        {"2024-+-05", "2024-+-05"},
        {"2024-++3-05", "2024-++3-05"},
        {"2024- 3-05", "2024- 3-05"},
        {"2024-03-4294967296", "2024-03-4294967296"},
        {"2024-18446744073709551616-05", "2024-18446744073709551616-05"},
        {"Week 12", "Week 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_day_label(c.text), c.expected) << c.text;
}

TEST(ChartLabels, DayRangeText)
{
    struct Case {
        std::vector<std::string> days;
        const char* expected;
    } cases[] = {
        {{}, "no days"},
        {{"2024-03-05"}, "Mar 5"},
        {{"2024-03-05", "2024-03-05"}, "Mar 5"},
        {{"2024-03-01", "2024-03-14"}, "Mar 1 to Mar 14"},
        {{"2024-03-01", "2024-03-07", "2024-03-14"}, "Mar 1 to Mar 14"},
        {{"Monday", "2024-03-14"}, "Monday to Mar 14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(day_range_text(c.days), c.expected) << c.expected;
}
