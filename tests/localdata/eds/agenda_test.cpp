/*
 * Tests for turning parsed calendar events into local agenda rows. Each case hands
 * `build_local_agenda` one or more calendars, each with a display name, its events and a count of
 * events already skipped, plus the viewer's time zone. The tests then check the date and time
 * texts, the calendar label, the row order and the total skipped count. A last test checks the
 * note for skipped events.
 */
#include "localdata/eds/agenda.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quendry::localdata::eds {
namespace {

using ical::IcalEvent;

// Frees a zone created through GLib, so a `Zone` drops its reference when the test scope ends.
struct ZoneUnref {
    void operator()(GTimeZone* zone) const { g_time_zone_unref(zone); }
};
using Zone = std::unique_ptr<GTimeZone, ZoneUnref>;

// Builds a timed (not all-day), non-repeating event with UID "u" whose start is `dtstart`,
// optionally tagged with a TZID.
IcalEvent timed(std::string dtstart, std::optional<std::string> tzid = std::nullopt, std::string summary = "Meet")
{
    return IcalEvent {"u", std::move(summary), std::move(dtstart), std::nullopt, false, false, std::move(tzid)};
}

TEST(BuildLocalAgenda, RowsAndSkips)
{
    // Each case expects either exactly one row or one skipped event, never both.
    struct Case {
        const char* name;
        IcalEvent event;
        std::optional<LocalAgendaRow> row;
    };
    // The label every row carries: the calendar's display name followed by " · On this computer".
    const std::string cal = "Home \u00B7 On this computer";
    const Case cases[] = {
        {"floating time as written", timed("20261214T093000"), LocalAgendaRow {"2026-12-14", "09:30", "Meet", cal}},
        {"all day", IcalEvent {"u", "Trip", "20261214", std::nullopt, true, false},
            LocalAgendaRow {"2026-12-14", "all day", "Trip", cal, true}},
        {"empty summary", timed("20261214T093000", std::nullopt, ""),
            LocalAgendaRow {"2026-12-14", "09:30", "Untitled event", cal}},
        {"date without VALUE=DATE has no time", timed("20261214"), std::nullopt},
        {"repeating", IcalEvent {"u", "Gym", "20261214T070000", std::nullopt, false, true}, std::nullopt},
        {"no start", IcalEvent {"u", "x"}, std::nullopt},
        {"letters in the date", timed("2026121XT093000"), std::nullopt},
        {"no T", timed("20261214 093000"), std::nullopt},
        {"digits are not range-checked", timed("20261340T9961"), LocalAgendaRow {"2026-13-40", "99:61", "Meet", cal}},
        {"an impossible UTC time is shown as written", timed("20261340T250000Z"),
            LocalAgendaRow {"2026-13-40", "25:00", "Meet", cal}},
        {"unknown TZID is shown as written", timed("20261214T093000", "Nowhere/Special"),
            LocalAgendaRow {"2026-12-14", "09:30", "Meet", cal}},
        {"a TZID naming a file path is not followed", timed("20261214T093000", "/etc/localtime"),
            LocalAgendaRow {"2026-12-14", "09:30", "Meet", cal}},
    };
    // Tokyo is the local zone here so that any floating or unknown-zone time that got converted
    // would show up as shifted by nine hours.
    Zone tokyo(g_time_zone_new_identifier("Asia/Tokyo"));
    for (const auto& c : cases) {
        // The calendar starts with zero skipped, so `skipped` counts only what this one event
        // added.
        auto agenda = build_local_agenda({CalendarEvents {"Home", {c.event}, 0}}, tokyo.get());
        if (c.row) {
            ASSERT_EQ(agenda.rows.size(), 1u) << c.name;
            EXPECT_EQ(agenda.rows[0], *c.row) << c.name;
            EXPECT_EQ(agenda.skipped, 0u) << c.name;
        } else {
            EXPECT_TRUE(agenda.rows.empty()) << c.name;
            EXPECT_EQ(agenda.skipped, 1u) << c.name;
        }
    }
}

// Zones without daylight saving keep the expected texts fixed all year.
TEST(BuildLocalAgenda, ShowsZonedStartsInTheLocalZone)
{
    // `local` names the viewer's zone. `date` and `time` are the expected texts after converting
    // the event's start into that zone.
    struct Case {
        const char* local;
        IcalEvent event;
        const char* date;
        const char* time;
    };
    // Worked numbers: 23:30Z plus nine hours is 08:30 on the next day in Tokyo, and minus five is
    // 18:30 in Bogota. 20:00 in Kolkata (+5:30) is 14:30Z, which is 23:30 in Tokyo and 09:30 in
    // Bogota. A trailing Z wins over a TZID, so 20:00Z shows as 05:00 in Tokyo. Etc/GMT-9 is nine
    // hours ahead, and year 0099 stays zero-padded.
    const Case cases[] = {
        {"Asia/Tokyo", timed("20261214T233000Z"), "2026-12-15", "08:30"},
        {"America/Bogota", timed("20261214T233000Z"), "2026-12-14", "18:30"},
        {"America/Bogota", timed("20261215T020000Z"), "2026-12-14", "21:00"},
        {"Asia/Tokyo", timed("20261214T200000", "Asia/Kolkata"), "2026-12-14", "23:30"},
        {"America/Bogota", timed("20261214T200000", "Asia/Kolkata"), "2026-12-14", "09:30"},
        {"America/Bogota", timed("20261214T200000", "/freeassociation.sourceforge.net/Tzfile/Asia/Kolkata"),
            "2026-12-14", "09:30"},
        {"Asia/Tokyo", timed("20261214T200000"), "2026-12-14", "20:00"},
        {"Asia/Tokyo", timed("20261214T200000Z", "America/Bogota"), "2026-12-15", "05:00"},
        {"Etc/GMT-9", timed("00991214T233000Z"), "0099-12-15", "08:30"},
    };
    for (const auto& c : cases) {
        // Stops before the build if the zone identifier is not known to GLib.
        Zone local(g_time_zone_new_identifier(c.local));
        ASSERT_TRUE(local) << c.local;
        auto agenda = build_local_agenda({CalendarEvents {"Home", {c.event}, 0}}, local.get());
        ASSERT_EQ(agenda.rows.size(), 1u);
        EXPECT_EQ(agenda.rows[0].date, c.date) << c.local << " " << *c.event.dtstart;
        EXPECT_EQ(agenda.rows[0].time, c.time) << c.local << " " << *c.event.dtstart;
    }
}

// Rows follow the calendars' order and, within a calendar, the events' order, with no sorting by
// date. Each calendar's starting skipped count is added in: 2 + 1 = 3, since all three events
// produce rows.
TEST(BuildLocalAgenda, KeepsCalendarAndEventOrderAndAddsSkipped)
{
    Zone utc(g_time_zone_new_utc());
    auto agenda = build_local_agenda({CalendarEvents {"B", {timed("20261214T100000"), timed("20261210T100000")}, 2},
                                         CalendarEvents {"A", {timed("20261201T100000")}, 1}},
        utc.get());
    ASSERT_EQ(agenda.rows.size(), 3u);
    EXPECT_EQ(agenda.rows[0].date, "2026-12-14");
    EXPECT_EQ(agenda.rows[1].date, "2026-12-10");
    EXPECT_EQ(agenda.rows[2].calendar, "A \u00B7 On this computer");
    EXPECT_EQ(agenda.skipped, 3u);
}

// Zero gives no note. Any other count uses the same plural wording, so 1 reads "1 aren't shown".
TEST(SkippedEventsNote, Wording)
{
    EXPECT_EQ(skipped_events_note(0), std::nullopt);
    EXPECT_EQ(skipped_events_note(1), "1 aren't shown: they repeat or started before this window.");
    EXPECT_EQ(skipped_events_note(3), "3 aren't shown: they repeat or started before this window.");
}

} // namespace
} // namespace quendry::localdata::eds
