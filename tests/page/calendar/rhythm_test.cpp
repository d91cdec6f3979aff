#include "api/decode.hpp"
#include "page/calendar/rhythm.hpp"
#include "support/fake_api.hpp"
#include "zone.hpp"

namespace quendry::page::calendar {
namespace {

using test_zone::InZone;

TEST_F(InZone, BusyWeekStatistics)
{
    auto w = api::decode_answer<Window>(test::api_fixture("calendar/busy-week.json"));
    ASSERT_TRUE(w);
    auto stats = rhythm_stats(*w);
    EXPECT_EQ(stats.counts, (std::vector<std::uint64_t> {0, 3, 1, 2, 0, 1, 0}));
    EXPECT_EQ(stats.timed, 4u);
    EXPECT_EQ(stats.all_day, 3u);
    EXPECT_EQ(stats.recurring, 2u);
    EXPECT_EQ(stats.free_days, 3u);
    EXPECT_EQ(stats.linked, 3u);
    EXPECT_EQ(stats.with_events, 2u);
    EXPECT_EQ(rhythm_rows(stats),
        (std::vector<StatRow> {{"Busiest day", "Tuesday 8 December · 3 events"}, {"Timed", "4 events · 3 all day"},
            {"Repeating", "2 of 7 events repeat"}, {"Free days", "3 of 7 days have nothing on them"},
            {"Calendars", "3 linked · 2 with something in this window"}}));
    // Ahead of UTC the late call moves to the next day.
    use_zone("Etc/GMT-2");
    EXPECT_EQ(rhythm_stats(*w).counts, (std::vector<std::uint64_t> {0, 3, 1, 1, 1, 1, 0}));
}

TEST(CalendarRhythm, BusiestKeepsTheEarliestOfEqualDays)
{
    std::vector<std::string> days {"2025-03-01", "2025-03-02", "2025-03-03"};
    EXPECT_EQ(busiest_day(days, {2, 0, 2}), (BusiestDay {"2025-03-01", 2}));
    EXPECT_EQ(busiest_day(days, {1, 0, 2}), (BusiestDay {"2025-03-03", 2}));
    EXPECT_EQ(busiest_day(days, {0, 0, 0}), std::nullopt);
    EXPECT_EQ(busiest_day({}, {}), std::nullopt);
    EXPECT_EQ(busiest_day_text(std::nullopt), "No events yet");
    EXPECT_EQ(busiest_day_text(BusiestDay {"2025-03-03", 1}), "Monday 3 March · 1 event");
    EXPECT_EQ(busiest_day_text(BusiestDay {"odd", 2}), "odd · 2 events");
}

struct TypicalCase {
    std::vector<std::uint64_t> counts;
    std::optional<std::uint64_t> typical;
};

class CalendarTypical : public ::testing::TestWithParam<TypicalCase> { };

TEST_P(CalendarTypical, MeanRoundsHalfAwayFromZero)
{
    EXPECT_EQ(typical_count(GetParam().counts), GetParam().typical);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarTypical,
    ::testing::Values(TypicalCase {{1, 2}, 2}, TypicalCase {{0, 0, 1}, 0}, TypicalCase {{2, 3, 3, 2}, 3},
        TypicalCase {{0, 0}, 0}, TypicalCase {{}, std::nullopt}, TypicalCase {{7}, 7}));

TEST(CalendarRhythm, AWindowWithoutDatesStillCountsItsEvents)
{
    Window w;
    w.from = "soon";
    w.to = "later";
    w.events.resize(2);
    w.events[1].all_day = true;
    auto stats = rhythm_stats(w);
    EXPECT_TRUE(stats.days.empty());
    EXPECT_EQ(stats.events, 2u);
    EXPECT_EQ(stats.with_events, 1u); // an empty key is one calendar
    EXPECT_EQ(rhythm_rows(stats)[0].subtitle, "No events yet");
    EXPECT_EQ(rhythm_rows(stats)[3].subtitle, "0 of 0 days have nothing on them");
}

} // namespace
} // namespace quendry::page::calendar
