#include "core/rfc3339.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quendry::core {
namespace {

using namespace std::chrono;

UtcInstant at(int y, unsigned m, unsigned d, hours h = hours(0), minutes min = minutes(0), seconds s = seconds(0))
{
    return UtcInstant(sys_days(year_month_day {year(y), month(m), day(d)})) + h + min + s;
}

TEST(Rfc3339, ReadsOffsetsFractionsAndRefusesWhatDoesNotFit)
{
    struct Case {
        std::string_view text;
        std::optional<UtcInstant> expected;
    };
    const Case cases[] = {
        {"2026-08-01T09:30:00Z", at(2026, 8, 1, hours(9), minutes(30))},
        {"2026-08-01t09:30:00.25+02:00", at(2026, 8, 1, hours(7), minutes(30)) + milliseconds(250)},
        {"2026-08-01 09:30:00-05:00", at(2026, 8, 1, hours(14), minutes(30))},
        {"2026-12-31T23:59:60Z", at(2027, 1, 1)},
        // The last years the nanosecond count holds, at both ends of the day
        // and with the widest offsets.
        {"1678-01-01T00:00:00+23:59", at(1677, 12, 31, hours(0), minutes(1))},
        {"2261-12-31T23:59:59-23:59", at(2262, 1, 1, hours(23), minutes(58), seconds(59))},
        // Years the count cannot hold used to wrap into another century.
        {"1677-12-31T23:59:59Z", std::nullopt},
        {"0001-01-01T00:00:00Z", std::nullopt},
        {"2262-01-01T00:00:00Z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt},
        {"2026-02-29T00:00:00Z", std::nullopt},
        {"2026-08-01T24:00:00Z", std::nullopt},
        {"2026-08-01T09:30:00", std::nullopt},
        {"2026-08-01", std::nullopt},
        {"2026-08-01T09:30:00+24:00", std::nullopt},
        {"2026-08-01T09:30:00.Z", std::nullopt},
        {"2026-08-01T09:30:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_rfc3339(c.text), c.expected) << c.text;
}

TEST(Rfc3339, ElapsedSecondsDropTheFractionTowardZeroAcrossTheWholeRange)
{
    struct Case {
        const char* name;
        UtcInstant now;
        UtcInstant then;
        std::int64_t expected;
    };
    const auto base = at(2026, 8, 1);
    const auto earliest = at(1678, 1, 1);
    const auto latest = at(2261, 12, 31, hours(23), minutes(59), seconds(59));
    const Case cases[] = {
        {"same instant", base, base, 0},
        {"a second and a half", base + milliseconds(1500), base, 1},
        {"a second and a half back", base, base + milliseconds(1500), -1},
        {"just under a second", base + nanoseconds(999'999'999), base, 0},
        {"fractions on both sides", base + milliseconds(2250), base + milliseconds(750), 1},
        {"fractions on both sides, back", base + milliseconds(750), base + milliseconds(2250), -1},
        {"the whole range", latest + milliseconds(500), earliest + milliseconds(750), 18'429'206'398},
        {"the whole range, back", earliest + milliseconds(750), latest + milliseconds(500), -18'429'206'398},
        {"from 1700 to 2026", base, at(1700, 8, 1), 119'069LL * 86'400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elapsed_seconds(c.now, c.then), c.expected) << c.name;
}

} // namespace
} // namespace quendry::core
