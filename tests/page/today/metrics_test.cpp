/*
 * Tests how server metric series become rhythm entries. It covers labels, the latest value and its
 * age, a baseline median, the direction against the previous mean, one entry per known key in a
 * fixed order, and the choice of the series pinned under the lede.
 */
#include "page/today/metrics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quendry::page::today {
namespace {

using Values = std::vector<std::optional<double>>;

// Only sleep_hours is supplied. Index 0 is its entry because entries follow the key table, which
// starts with sleep_hours.
RhythmEntry entry_for(Values values, std::optional<double> previous_mean = std::nullopt)
{
    SeriesResponse s;
    s.series.push_back(
        MetricSeries {.metric = "sleep_hours", .values = std::move(values), .previous_mean = previous_mean});
    return build_rhythm_entries(s)[0];
}

TEST(TodayMetrics, Labels)
{
    EXPECT_EQ(metric_label("hrv"), "HRV (SDNN)");
    EXPECT_EQ(metric_label("weight"), "weight");
}

TEST(TodayMetrics, LatestAndDaysSince)
{
    // latest is the last present value, and days_since_latest counts the empty slots after it. NaN
    // counts as empty, as the third case shows.
    auto a = entry_for({7, std::nullopt, 6.5});
    EXPECT_EQ(a.latest, 6.5);
    EXPECT_EQ(a.days_since_latest, 0u);
    auto b = entry_for({7, 6.5, std::nullopt, std::nullopt});
    EXPECT_EQ(b.latest, 6.5);
    EXPECT_EQ(b.days_since_latest, 2u);
    auto c = entry_for({7, NAN});
    EXPECT_EQ(c.latest, 7);
    EXPECT_EQ(c.days_since_latest, 1u);
}

TEST(TodayMetrics, BaselineMedian)
{
    // An even count averages the middle pair, giving 2.5 here.
    EXPECT_EQ(baseline_median({1, 2, 3, 4}, 3), 2);
    EXPECT_FALSE(baseline_median({1, 2, 3}, 2));
    EXPECT_EQ(baseline_median({5, 1, 3, 2, 9}, 4), 2.5);
    // Missing and infinite values are skipped, so the median is taken over 1, 3 and 5.
    EXPECT_EQ(baseline_median({1, std::nullopt, INFINITY, 3, 5}, std::nullopt), 3);
}

TEST(TodayMetrics, Direction)
{
    // Direction compares the latest value with previous_mean; with no previous mean it is Unknown.
    EXPECT_EQ(entry_for({7.0}, 7.0).direction, Direction::Level);
    EXPECT_EQ(entry_for({7.5}, 7.0).direction, Direction::Above);
    EXPECT_EQ(entry_for({6.5}, 7.0).direction, Direction::Below);
    EXPECT_EQ(entry_for({6.5}).direction, Direction::Unknown);
}

TEST(TodayMetrics, EveryKeyGetsAnEntryInTableOrder)
{
    // Only hrv is supplied, yet all seven keys get entries. Keys with no series have empty values
    // but share the response's days, and hrv lands at index 5.
    SeriesResponse s {{"d1"}, {MetricSeries {.metric = "hrv", .values = {50.0}}}};
    auto entries = build_rhythm_entries(s);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].key, "sleep_hours");
    EXPECT_TRUE(entries[0].values.empty());
    EXPECT_EQ(entries[0].days, std::vector<std::string> {"d1"});
    EXPECT_EQ(entries[0].direction, Direction::Unknown);
    EXPECT_EQ(entries[5].latest, 50.0);
}

TEST(TodayMetrics, PinnedSeries)
{
    SeriesResponse s {{"d1"}, {MetricSeries {.metric = "steps", .unit = "count", .values = {3.0}}}};
    Lede steps {"steps", {}, 0, {}};
    Lede sleep {"sleep_hours", {}, 0, {}};
    // The pinned series comes from the fresh series when they hold the lede's metric. Without
    // fresh series, it falls back to the previous lede series only when the previous metric name
    // matches the lede's metric.
    EXPECT_EQ(select_pinned_series(s, steps, std::nullopt, std::nullopt)->unit, "count");
    EXPECT_FALSE(select_pinned_series(s, sleep, std::nullopt, std::nullopt));
    LedeSeries previous {{"d0"}, "h", {1.0}};
    EXPECT_EQ(select_pinned_series(std::nullopt, sleep, "sleep_hours", previous)->unit, "h");
    EXPECT_FALSE(select_pinned_series(std::nullopt, steps, "sleep_hours", previous));
}

} // namespace
} // namespace quendry::page::today
