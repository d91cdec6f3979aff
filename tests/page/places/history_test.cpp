/*
 * Tests the text and chart helpers that turn yearly fix counts and provider snapshots into
 * sentences, chart data and labelled rows. Year rows go in server order through the busiest-year,
 * this-year and years-recorded sentences, with 2026 passed as the current year. Snapshots become
 * one line each. year_rows and source_rows gather those sentences into labelled HistoryRow lists,
 * and a missing section gives a fixed fallback.
 */
#include "page/places/history.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quendry::page::places {
namespace {

// Fixed default timestamps let each case vary only the year and count, and they always render as
// "2 Jan to 30 Dec".
YearRow row(std::int64_t year, std::uint64_t count, std::string first = "2024-01-02T00:00:00Z",
    std::string last = "2024-12-30T00:00:00Z")
{
    return YearRow {year, count, std::move(first), std::move(last)};
}

TEST(PlacesHistory, TotalSentence)
{
    // The last timestamp carries a +01:00 offset and still reads as December 2026, so only the
    // month and year of each end reach the sentence.
    YearsSection years {.total = 646130, .first_ts = "2023-02-11T08:00:00Z", .last_ts = "2026-12-13T07:40:00+01:00"};
    EXPECT_EQ(years_total_text(years), "646130 fixes recorded, from February 2023 to December 2026.");
    // With no last timestamp, the from/to clause is dropped entirely rather than half-filled.
    years.last_ts.reset();
    EXPECT_EQ(years_total_text(years), "646130 fixes recorded.");
    // A total of 1 still reads "fixes": the sentence has no singular form.
    EXPECT_EQ(years_total_text(YearsSection {.total = 1}), "1 fixes recorded.");
}

// One row set with the three sentences expected from it, where nullopt means the helper returns no
// sentence at all.
struct YearsCase {
    std::vector<YearRow> rows;
    std::optional<std::string> busiest;
    std::optional<std::string> this_year; // for 2026
    std::optional<std::string> recorded;
};

class PlacesYears : public ::testing::TestWithParam<YearsCase> { };

TEST_P(PlacesYears, Sentences)
{
    const auto& c = GetParam();
    EXPECT_EQ(busiest_year_text(c.rows), c.busiest);
    // The this-year sentence looks only for a row whose year equals the 2026 passed in.
    EXPECT_EQ(this_year_text(c.rows, 2026), c.this_year);
    EXPECT_EQ(years_recorded_text(c.rows), c.recorded);
}

// The int64 extremes check that the span of years saturates instead of wrapping.
constexpr auto I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr auto I64_MIN = std::numeric_limits<std::int64_t>::min();

// The span is last row's year minus first row's year plus one, taken in server order: 2019 then
// 2024 gives 6, 2026 then 2025 gives 0, I64_MIN then I64_MAX clamps to I64_MAX, and the reverse
// clamps to I64_MIN. A timestamp that does not parse, such as "start", is shown as it stands. The
// this-year sentence reads "since 1 Jan" even when that row's last timestamp is empty.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesYears,
    ::testing::Values(YearsCase {{}, std::nullopt, std::nullopt, std::nullopt},
        YearsCase {{row(2019, 5), row(2024, 9)}, "Busiest year — 2024 · 9 fixes · 2 Jan to 30 Dec", std::nullopt,
            "Years recorded — 6 years, 2019 through 2024"},
        // Equal counts: the later row is the busiest; rows stay in server order.
        YearsCase {{row(2026, 7, "x", ""), row(2025, 7, "start", "2025-06-01T00:00:00Z")},
            "Busiest year — 2025 · 7 fixes · start to 1 Jun", "This year — 7 fixes · since 1 Jan",
            "Years recorded — 0 years, 2026 through 2025"},
        YearsCase {{row(2024, 1)}, "Busiest year — 2024 · 1 fixes · 2 Jan to 30 Dec", std::nullopt,
            "Years recorded — 1 years, 2024 through 2024"},
        // Server years at the ends of the range hold instead of wrapping.
        YearsCase {{row(I64_MIN, 0), row(I64_MAX, 0)}, "Busiest year — 9223372036854775807 · 0 fixes · 2 Jan to 30 Dec",
            std::nullopt,
            "Years recorded — 9223372036854775807 years, -9223372036854775808 through 9223372036854775807"},
        YearsCase {{row(I64_MAX, 0), row(I64_MIN, 0)},
            "Busiest year — -9223372036854775808 · 0 fixes · 2 Jan to 30 Dec", std::nullopt,
            "Years recorded — -9223372036854775808 years, 9223372036854775807 through -9223372036854775808"}));

// One snapshot with the exact line it should render to.
struct SnapshotCase {
    ProviderSnapshot snapshot;
    const char* text;
};

class PlacesSnapshot : public ::testing::TestWithParam<SnapshotCase> { };

TEST_P(PlacesSnapshot, Line)
{
    EXPECT_EQ(provider_snapshot_text(GetParam().snapshot), GetParam().text);
}

// Each missing total reads "not stated". 12.4 km is shown as a whole 12 km. Cities never appear in
// the line. A missing updated_at leaves "read " with nothing after it.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesSnapshot,
    ::testing::Values(SnapshotCase {ProviderSnapshot {.updated_at = "2026-12-10T06:00:00Z"},
                          "distance not stated · points not stated · countries not stated · read 10 Dec"},
        SnapshotCase {ProviderSnapshot {.updated_at = "2026-01-05T06:00:00Z",
                          .total_distance_km = 12.4,
                          .total_points = 402000,
                          .total_countries = 1,
                          .total_cities = 9},
            "12 km · 402000 points · 1 countries · read 5 Jan"},
        SnapshotCase {ProviderSnapshot {.total_distance_km = 0.0, .total_points = 0},
            "0 km · 0 points · countries not stated · read "}));

// The chart keeps the rows in server order, so "latest" in the description means the last row
// (2023, 10), not the newest year.
TEST(PlacesHistory, ChartKeepsRowOrderAndDescribesTheLatestCount)
{
    std::vector<YearRow> rows {row(2025, 30), row(2023, 10)};
    auto model = years_chart(rows);
    EXPECT_EQ(model.name, "Fixes");
    // The unit is empty and typical is false, so the chart carries only the raw counts.
    EXPECT_EQ(model.unit, "");
    EXPECT_FALSE(model.typical);
    EXPECT_EQ(model.days, (std::vector<std::string> {"2025", "2023"}));
    EXPECT_EQ(model.values, (graphics::charts::Series {30.0, 10.0}));
    auto texts = years_chart_summary(rows);
    EXPECT_EQ(texts.title, "Fixes chart");
    EXPECT_NE(texts.description.find("2025 to 2023"), std::string::npos) << texts.description;
    EXPECT_NE(texts.description.find("latest 10"), std::string::npos) << texts.description;

    // With no rows, the chart has no values and the summary says nothing was measured, rather than
    // naming a range.
    auto empty = years_chart_summary({});
    EXPECT_TRUE(years_chart({}).values.empty());
    EXPECT_NE(empty.description.find("nothing measured yet"), std::string::npos) << empty.description;
}

TEST(PlacesHistory, YearAndSourceRows)
{
    // The busiest year is 2026 with 4 fixes. The years span is 2026 minus 2025 plus one, which is
    // 2.
    std::vector<YearRow> rows {row(2025, 3), row(2026, 4)};
    StatisticsSection statistics {
        .stored_fix_count = 7, .snapshots = {ProviderSnapshot {.provider = "phone", .updated_at = "2026-12-10"}}};
    EXPECT_EQ(year_rows(rows, statistics, 2026),
        (std::vector<HistoryRow> {{"Busiest year", "Busiest year — 2026 · 4 fixes · 2 Jan to 30 Dec"},
            {"This year", "This year — 4 fixes · since 1 Jan"},
            {"Years recorded", "Years recorded — 2 years, 2025 through 2026"},
            {"Stored fixes", "Stored fixes — 7 across the whole record"}}));
    // With no rows and no statistics, only the stored-fixes row remains, and it counts 0.
    EXPECT_EQ(year_rows({}, std::nullopt, 2026),
        (std::vector<HistoryRow> {{"Stored fixes", "Stored fixes — 0 across the whole record"}}));
    // Each snapshot gives one row labelled with its provider name capitalised. A date-only
    // updated_at still reads as "10 Dec".
    EXPECT_EQ(source_rows(statistics),
        (std::vector<HistoryRow> {
            {"Phone", "distance not stated · points not stated · countries not stated · read 10 Dec"}}));
    // Statistics with no snapshots give no rows. Absent statistics give a single row whose first
    // field is the notice.
    EXPECT_TRUE(source_rows(StatisticsSection {}).empty());
    EXPECT_EQ(source_rows(std::nullopt), (std::vector<HistoryRow> {{"Not available right now."}}));
}

} // namespace
} // namespace quendry::page::places
