#include "api/decode.hpp"
#include "page/calendar/agenda.hpp"
#include "support/fake_api.hpp"
#include "zone.hpp"

#include <format>

namespace quendry::page::calendar {
namespace {

using test_zone::InZone;

Event timed(std::string start, std::string title, std::string key = "k")
{
    Event e;
    e.start = std::move(start);
    e.title = std::move(title);
    e.calendar_key = std::move(key);
    e.calendar_label = "Cal";
    return e;
}

Event all_day(std::optional<std::string> date, std::string title, std::string key = "k")
{
    Event e;
    e.all_day = true;
    e.date = std::move(date);
    e.title = std::move(title);
    e.calendar_key = std::move(key);
    e.calendar_label = "Cal";
    return e;
}

Window window_of(std::vector<Event> events, std::string from = "2025-03-01", std::string to = "2025-03-04")
{
    Window w;
    w.from = std::move(from);
    w.to = std::move(to);
    w.calendars = {{"k", "google_calendar", "", "Work"}, {"h", "outlook", "", "Home"}};
    w.events = std::move(events);
    return w;
}

std::vector<std::string> titles(const AgendaDay& day)
{
    std::vector<std::string> out;
    for (const auto& row : day.rows)
        out.push_back(row.time_text + " " + row.title_text);
    return out;
}

struct PlacementCase {
    const char* zone;
    const char* start;
    const char* date;
    const char* time;
};

class CalendarPlacement : public InZone, public ::testing::WithParamInterface<PlacementCase> { };

TEST_P(CalendarPlacement, TimedEventsLandOnTheirLocalDate)
{
    use_zone(GetParam().zone);
    auto event = timed(GetParam().start, "t");
    EXPECT_EQ(event_day_key(event), GetParam().date ? std::optional<std::string>(GetParam().date) : std::nullopt);
    EXPECT_EQ(compose_row(event).time_text, GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarPlacement,
    ::testing::Values(PlacementCase {"UTC", "2025-03-01T23:30:00Z", "2025-03-01", "23:30"},
        PlacementCase {"Etc/GMT-2", "2025-03-01T23:30:00Z", "2025-03-02", "01:30"},
        PlacementCase {"America/New_York", "2025-03-02T03:00:00Z", "2025-03-01", "22:00"},
        PlacementCase {"America/New_York", "2025-03-02T01:00:00+05:00", "2025-03-01", "15:00"},
        PlacementCase {"Asia/Tokyo", "2025-03-01T20:15:00-03:00", "2025-03-02", "08:15"},
        PlacementCase {"UTC", "tomorrow", nullptr, ""}, PlacementCase {"UTC", "2025-03-01", nullptr, ""}));

TEST_F(InZone, AllDayEventsUseTheirDateTextAsSent)
{
    EXPECT_EQ(event_day_key(all_day("2025-03-01", "a")), "2025-03-01");
    EXPECT_EQ(event_day_key(all_day(std::nullopt, "a")), std::nullopt);
    auto days = agenda_days(window_of({all_day("2025-3-1", "odd"), all_day(std::nullopt, "none")}), {});
    for (const auto& day : days)
        EXPECT_TRUE(day.rows.empty()) << day.date;
}

TEST_F(InZone, RowTexts)
{
    auto e = timed("2025-03-01T09:05:00Z", "");
    e.recurring = true;
    e.calendar_label = "Work";
    EXPECT_EQ(compose_row(e), (AgendaRow {"09:05", "Untitled event · repeats", "Work"}));
    EXPECT_EQ(compose_row(all_day("2025-03-01", "Trip")).time_text, "all day");
}

struct DaysCase {
    const char* from;
    const char* to;
    std::vector<std::string> days;
};

class CalendarDays : public ::testing::TestWithParam<DaysCase> { };

TEST_P(CalendarDays, FromUpToTheDayBeforeTo)
{
    EXPECT_EQ(days_between(GetParam().from, GetParam().to), GetParam().days);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarDays,
    ::testing::Values(DaysCase {"2025-03-01", "2025-03-04", {"2025-03-01", "2025-03-02", "2025-03-03"}},
        DaysCase {"2024-02-28", "2024-03-02", {"2024-02-28", "2024-02-29", "2024-03-01"}},
        DaysCase {"2025-12-31", "2026-01-01", {"2025-12-31"}}, DaysCase {"2025-03-04", "2025-03-04", {}},
        DaysCase {"2025-03-05", "2025-03-04", {}}, DaysCase {"2025-3-1", "2025-03-04", {}},
        DaysCase {"2025-02-30", "2025-03-04", {}}, DaysCase {"", "", {}}));

TEST(CalendarDaysBound, AWindowOfYearsIsBounded)
{
    auto days = days_between("1900-01-01", "9000-01-01");
    ASSERT_EQ(days.size(), MAX_AGENDA_DAYS);
    EXPECT_EQ(days.front(), "1900-01-01");
}

TEST_F(InZone, DaysSortTimedRowsStablyBeforeAllDayRows)
{
    auto w = window_of({all_day("2025-03-02", "Holiday"), timed("2025-03-02T10:00:00Z", "Ten"),
        timed("2025-03-02T09:05:00Z", "Five past"), timed("2025-03-02T10:00:00Z", "Ten again"),
        all_day("2025-03-02", "Second all-day"), timed("2025-03-09T10:00:00Z", "Outside")});
    auto days = agenda_days(w, {});
    ASSERT_EQ(days.size(), 3u);
    EXPECT_TRUE(days[0].rows.empty());
    EXPECT_EQ(titles(days[1]),
        (std::vector<std::string> {
            "09:05 Five past", "10:00 Ten", "10:00 Ten again", "all day Holiday", "all day Second all-day"}));
    EXPECT_TRUE(days[2].rows.empty());
}

TEST_F(InZone, GroupingFollowsTheZoneAcrossMidnight)
{
    auto w = window_of({timed("2025-03-01T23:30:00Z", "Late"), timed("2025-03-02T00:30:00Z", "Early")});
    auto utc = agenda_days(w, {});
    EXPECT_EQ(titles(utc[0]), (std::vector<std::string> {"23:30 Late"}));
    EXPECT_EQ(titles(utc[1]), (std::vector<std::string> {"00:30 Early"}));
    use_zone("Etc/GMT-2");
    auto east = agenda_days(w, {});
    EXPECT_TRUE(east[0].rows.empty());
    EXPECT_EQ(titles(east[1]), (std::vector<std::string> {"01:30 Late", "02:30 Early"}));
    use_zone("Etc/GMT+5");
    auto west = agenda_days(w, {});
    EXPECT_EQ(titles(west[0]), (std::vector<std::string> {"18:30 Late", "19:30 Early"}));
}

TEST_F(InZone, HiddenCalendarsLeaveRowsAndCount)
{
    auto w = window_of({timed("2025-03-01T09:00:00Z", "Work", "k"), timed("2025-03-01T10:00:00Z", "Home", "h"),
        timed("not a time", "Lost", "k"), timed("2025-04-01T10:00:00Z", "Later", "k")});
    EXPECT_EQ(titles(agenda_days(w, {"k"})[0]), (std::vector<std::string> {"10:00 Home"}));
    EXPECT_EQ(shown_event_count(w, {}), 2u);
    EXPECT_EQ(shown_event_count(w, {"k"}), 1u);
    EXPECT_EQ(shown_event_count(w, {"k", "h"}), 0u);
}

TEST_F(InZone, LocalItemsMergeAfterServerRowsOfTheSameTime)
{
    auto w = window_of({timed("2025-03-01T09:00:00Z", "Server nine"), timed("2025-03-01T09:30:00Z", "Server half"),
        all_day("2025-03-01", "Server all-day")});
    std::vector<LocalAgendaItem> local {{"2025-03-01", "09:00", "Local nine", "Mine · On this computer", false},
        {"2025-03-01", "all day", "Local all-day", "Mine · On this computer", true},
        {"2025-03-01", "23:00", "Local late", "Mine · On this computer", false},
        {"2025-05-01", "09:00", "Outside", "Mine · On this computer", false}};
    auto days = merge_local_rows(w, {"k"}, local);
    // Hidden calendars never hide the computer's own events.
    EXPECT_EQ(
        titles(days[0]), (std::vector<std::string> {"09:00 Local nine", "23:00 Local late", "all day Local all-day"}));
    days = merge_local_rows(w, {}, local);
    EXPECT_EQ(titles(days[0]),
        (std::vector<std::string> {"09:00 Server nine", "09:00 Local nine", "09:30 Server half", "23:00 Local late",
            "all day Server all-day", "all day Local all-day"}));
    EXPECT_EQ(days[0].rows[1].calendar_label, "Mine · On this computer");
}

std::vector<AgendaDay> days_with(std::vector<std::size_t> sizes)
{
    std::vector<AgendaDay> days;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        AgendaDay day {std::format("2025-03-{:02}", i + 1), {}};
        day.rows.resize(sizes[i], AgendaRow {"09:00", "x", "c"});
        days.push_back(std::move(day));
    }
    return days;
}

struct CapCase {
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> kept;
    bool cut;
};

class CalendarCap : public ::testing::TestWithParam<CapCase> { };

TEST_P(CalendarCap, KeepsExactlyFiveHundredRows)
{
    auto capped = cap_rows(days_with(GetParam().sizes));
    std::vector<std::size_t> kept;
    for (const auto& day : capped.days)
        kept.push_back(day.rows.size());
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(capped.cut, GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarCap,
    ::testing::Values(CapCase {{500}, {500}, false}, CapCase {{501}, {500}, true},
        CapCase {{200, 0, 300, 0}, {200, 0, 300, 0}, false}, CapCase {{200, 300, 1}, {200, 300}, true},
        CapCase {{300, 0, 250, 10}, {300, 0, 200}, true}, CapCase {{}, {}, false}));

TEST_F(InZone, Texts)
{
    EXPECT_EQ(agenda_caption(1, 1, false),
        "Seven weeks, from a week ago. 1 events, 1 calendars. Times in this computer's time zone.");
    EXPECT_EQ(agenda_caption(12, 3, true),
        "Seven weeks, from a week ago. 12 events, 3 calendars. Times in this computer's time zone. Quendry's own zone "
        "is not set.");
    EXPECT_EQ(refresh_notice(false, true), std::nullopt);
    EXPECT_EQ(refresh_notice(true, true), "This is the last answer Quendry got. Try Refresh.");
    EXPECT_EQ(refresh_notice(true, false), "Quendry could not load your diary.");
    EXPECT_EQ(cut_notice(), "Showing the first 500 events of this stretch.");
    EXPECT_EQ(label_or_nothing("Google Calendar", true), "Google Calendar");
    EXPECT_EQ(label_or_nothing("Google Calendar", false), "Nothing in this stretch.");
    EXPECT_EQ(day_heading("2025-03-03"), "Monday 3 March");
    EXPECT_EQ(day_heading("2026-12-13"), "Sunday 13 December");
    EXPECT_EQ(day_heading("someday"), "someday");
}

TEST_F(InZone, FormatsInstantsInTheLocalZone)
{
    using namespace std::chrono;
    core::UtcInstant instant = sys_days(2025y / 3 / 1) + 23h + 30min;
    EXPECT_EQ(format_iso_date(instant), "2025-03-01");
    EXPECT_EQ(format_local_time(instant), "23:30");
    use_zone("Australia/Adelaide"); // +10:30 in March
    EXPECT_EQ(format_iso_date(instant), "2025-03-02");
    EXPECT_EQ(format_local_time(instant), "10:00");
}

TEST_F(InZone, UnparsableStartIsDroppedFromTheFixture)
{
    auto w = api::decode_answer<Window>(test::api_fixture("calendar/unparsable-start.json"));
    ASSERT_TRUE(w);
    auto days = agenda_days(*w, {});
    std::size_t rows = 0;
    for (const auto& day : days)
        rows += day.rows.size();
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(shown_event_count(*w, {}), 1u);
}

} // namespace
} // namespace quendry::page::calendar
