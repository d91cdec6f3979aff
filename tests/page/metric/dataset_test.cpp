/*
 * Tests the metric dataset helpers on a decoded fixture and on hand-built series. The helpers pick
 * the densest series to chart and order the rest, build the statistics and provenance rows,
 * compute value stats that skip gaps, and word notes about left-out series. They also list recent
 * days newest first and map a fetch status to a view state and headline.
 */
#include "api/decode.hpp"
#include "page/metric/dataset.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::metric {
namespace {

using common::FetchStatus;

SeriesResponse gaps()
{
    // Decoded with the same decoder the API answers go through.
    auto r = api::decode_answer<SeriesResponse>(test::api_fixture("metric/series-gaps.json"));
    EXPECT_TRUE(r);
    return *r;
}

MetricSeries series(std::string metric, std::uint64_t rows)
{
    // Sets only the key and row count, all that densest_series and other_series read in these
    // cases.
    return MetricSeries {.metric = std::move(metric), .rows = rows};
}

std::vector<std::string> keys(const std::vector<MetricSeries>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.metric);
    return out;
}

TEST(MetricDataset, DensestIsMostRowsThenSmallestKey)
{
    struct Case {
        const char* what;
        std::vector<MetricSeries> all;
        const char* densest;
        std::vector<std::string> others;
    };
    // The densest has the most rows, and a tie goes to the smaller key: "active_energy" before
    // "steps". The others follow by rows descending, then key ascending: z9 is densest, then c4,
    // then a1 before b1.
    const Case cases[] = {
        {"most rows", {series("hrv", 3), series("steps", 9), series("sleep", 1)}, "steps", {"hrv", "sleep"}},
        {"tie to smaller key", {series("steps", 5), series("active_energy", 5)}, "active_energy", {"steps"}},
        {"all empty", {series("b", 0), series("a", 0), series("c", 0)}, "a", {"b", "c"}},
        // A second series with the densest key is not listed under it.
        {"repeated key", {series("steps", 5), series("steps", 2), series("hrv", 2)}, "steps", {"hrv"}},
        {"others by rows then key", {series("z", 9), series("b", 1), series("a", 1), series("c", 4)}, "z",
            {"c", "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeriesResponse r {.series = c.all};
        const auto* densest = densest_series(r);
        ASSERT_TRUE(densest);
        EXPECT_EQ(densest->metric, c.densest);
        EXPECT_EQ(keys(other_series(r, densest->metric)), c.others);
    }
    // No series at all gives a null pointer rather than a series.
    EXPECT_FALSE(densest_series(SeriesResponse {}));
}

TEST(MetricDataset, StatisticsOfTheChartedSeries)
{
    auto r = gaps();
    const auto* steps = densest_series(r);
    ASSERT_TRUE(steps);
    // The range row carries its mean; the provenance lists the winner, then other sources with any
    // that equal the winner removed.
    EXPECT_EQ(dataset_stats(*steps),
        (std::vector<TitledRow> {{"Unit", "steps"}, {"Aggregation", "Sum"}, {"Latest reading", "6500 steps"},
            {"Previous window mean", "5200 steps"}, {"Range", "4000 steps to 8000 steps (mean 5875 steps)"},
            {"Days with a reading", "4"}, {"Total readings", "42"},
            // Every entry equal to the winner is left out, duplicates too.
            {"Provenance", "Recorded by Garmin (also held by Oura)"}}));

    // No unit, no aggregation word, no value, no winner.
    EXPECT_EQ(dataset_stats(r.series[2]),
        (std::vector<TitledRow> {
            {"Unit", "—"}, {"Aggregation", ""}, {"Days with a reading", "0"}, {"Total readings", "1"}}));
}

TEST(MetricDataset, ValueStatsAndLatestSkipGaps)
{
    // The gap is skipped: (4000 + 8000) / 2 = 6000 over a count of 2.
    auto stats = value_stats({4000.0, std::nullopt, 8000.0});
    EXPECT_EQ(stats.min, 4000.0);
    EXPECT_EQ(stats.max, 8000.0);
    EXPECT_EQ(stats.mean, 6000.0);
    EXPECT_EQ(stats.count, 2u);
    auto none = value_stats({std::nullopt});
    EXPECT_FALSE(none.min || none.mean || none.max);
    EXPECT_EQ(none.count, 0u);
    // The last non-null value wins, so the trailing gap is passed over; an empty list has none.
    EXPECT_EQ(latest_value({1.0, 2.0, std::nullopt}), 2.0);
    EXPECT_FALSE(latest_value({}));
}

TEST(MetricDataset, RecordedByAndOtherSeriesRows)
{
    struct Case {
        MetricSeries s;
        const char* recorded_by;
        TitledRow row;
    };
    // The title capitalises only the first letter ("Resting_hr"), and the value is the last
    // non-null one, 57. Counts pluralise as 2 readings, 1 reading and 0 readings. The third case
    // keeps 1.5 as a decimal and lists other sources once each in first-seen order, without the
    // winner.
    const Case cases[] = {
        {{.metric = "resting_hr",
             .unit = "bpm",
             .values = {58.0, 57.0, std::nullopt},
             .rows = 2,
             .sources = {"garmin"},
             .winner = "garmin"},
            "Recorded by Garmin", {"Resting_hr", "57 bpm · 2 readings · Recorded by Garmin"}},
        {{.metric = "hrv", .values = {std::nullopt}, .rows = 1, .sources = {"oura"}}, "",
            {"Hrv", "No reading · 1 reading"}},
        {{.metric = "steps",
             .values = {1.5},
             .rows = 0,
             .sources = {"oura", "garmin", "oura", "withings"},
             .winner = "oura"},
            "Recorded by Oura (also held by Garmin, Withings)",
            {"Steps", "1.5 · 0 readings · Recorded by Oura (also held by Garmin, Withings)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recorded_by_line(c.s), c.recorded_by);
        EXPECT_EQ(other_series_row(c.s), c.row);
    }
}

TEST(MetricDataset, NotesAboutLeftOutSeries)
{
    struct Case {
        bool truncated;
        std::uint32_t total;
        std::uint32_t within;
        std::vector<std::string> notes;
    };
    // The shown count, 3, comes from the fixture, not from these cases. The truncated note appears
    // only when truncated is set, and the within-activity note only when the count is nonzero,
    // with 1 metric singular.
    const Case cases[] = {
        {false, 40, 0, {}},
        {true, 40, 0, {"3 of 40 metrics shown"}},
        {false, 0, 3, {"3 metrics set aside as within-activity"}},
        {true, 40, 1, {"3 of 40 metrics shown", "1 metric set aside as within-activity"}},
    };
    for (const auto& c : cases) {
        auto r = gaps();
        r.truncated = c.truncated;
        r.metrics_total = c.total;
        r.within_activity = c.within;
        EXPECT_EQ(dataset_notes(r), c.notes);
    }
}

TEST(MetricDataset, RecentDaysNewestFirst)
{
    auto r = gaps();
    const auto& steps = r.series[0];
    // Rows run newest first, with dates in short month-and-day form.
    auto rows = recent_day_rows(r.days, steps.values, steps.counts, steps.unit);
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& row : rows)
        shown.emplace_back(row.date, recent_day_subtitle(row));
    EXPECT_EQ(shown,
        (std::vector<std::pair<std::string, std::string>> {
            // Past the end of counts: the value alone.
            {"Dec 12", "6500 steps"},
            {"Dec 11", "8000 steps · 30 readings"},
            // A count with no value.
            {"Dec 10", "No reading"},
            // A value with a null count.
            {"Dec 9", "5000 steps"},
            {"Dec 8", "4000 steps · 12 readings"},
        }));
    // A count of 1 is singular and 0 plural.
    EXPECT_EQ(recent_day_subtitle({.count = 1, .date = "Dec 1", .value = "3 h"}), "3 h · 1 reading");
    EXPECT_EQ(recent_day_subtitle({.count = 0, .date = "Dec 1", .value = "3 h"}), "3 h · 0 readings");
    // Values shorter than days: the missing tail has no reading.
    auto short_rows = recent_day_rows({"2026-01-01", "2026-01-02"}, {2.0}, {}, "");
    // The fields are count, date and value: the later day, past the single value, has neither.
    EXPECT_EQ(short_rows.front(), (RecentDayRow {std::nullopt, "Jan 2", std::nullopt}));
    EXPECT_EQ(short_rows.back(), (RecentDayRow {std::nullopt, "Jan 1", "2"}));
}

TEST(MetricDataset, StateAndHeadline)
{
    auto r = gaps();
    SeriesResponse empty;
    struct Case {
        FetchStatus status;
        std::optional<SeriesResponse> response;
        ViewState state;
        const char* headline;
    };
    // NotLoaded is Loading, and Loaded or Refreshing with series is Ready. Loaded with no series
    // is Empty. Failed stays Failed even with an older answer kept, but the headline still names
    // that answer's densest series.
    const Case cases[] = {
        {FetchStatus::NotLoaded, std::nullopt, ViewState::Loading, "Loading…"},
        {FetchStatus::Loaded, r, ViewState::Ready, "Steps — this source's densest series"},
        {FetchStatus::Refreshing, r, ViewState::Ready, "Steps — this source's densest series"},
        {FetchStatus::Loaded, empty, ViewState::Empty, "No chartable series from this source yet."},
        {FetchStatus::Failed, r, ViewState::Failed, "Steps — this source's densest series"},
        {FetchStatus::Failed, std::nullopt, ViewState::Failed, "No chartable series from this source yet."},
    };
    for (const auto& c : cases) {
        auto state = dataset_view_state(c.status, c.response);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(dataset_headline(state, c.response ? densest_series(*c.response) : nullptr), c.headline);
    }
}

} // namespace
} // namespace quendry::page::metric
