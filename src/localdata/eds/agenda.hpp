// The local agenda: the rows the Calendar page and the "On this computer"
// block show for the events read from this computer's calendars.
#pragma once

#include "localdata/eds/ical.hpp"

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::localdata::eds {

struct LocalAgendaRow {
    std::string date; // YYYY-MM-DD
    std::string time; // HH:MM, or "all day"
    std::string title;
    std::string calendar; // the calendar's name + " · On this computer"
    bool all_day = false;

    bool operator==(const LocalAgendaRow&) const = default;
};

// What one calendar that was read yields.
struct CalendarEvents {
    std::string name;
    std::vector<ical::IcalEvent> events;
    std::uint64_t skipped = 0;
};

struct LocalAgenda {
    std::vector<LocalAgendaRow> rows;
    std::uint64_t skipped = 0;
};

// Starts written in UTC or with a known TZID are shown in `local_zone`;
// floating ones as written. Repeating events and starts without a usable
// date or time are counted as skipped.
LocalAgenda build_local_agenda(const std::vector<CalendarEvents>& calendars, GTimeZone* local_zone);

std::optional<std::string> skipped_events_note(std::uint64_t skipped);

} // namespace quendry::localdata::eds
