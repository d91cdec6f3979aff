#include "localdata/eds/agenda.hpp"

#include <cstdio>
#include <memory>

namespace quendry::localdata::eds {

namespace {

constexpr std::string_view ON_THIS_COMPUTER = " \u00B7 On this computer";
constexpr std::string_view UNTITLED_EVENT = "Untitled event";

struct ZoneUnref {
    void operator()(GTimeZone* zone) const { g_time_zone_unref(zone); }
};
using Zone = std::unique_ptr<GTimeZone, ZoneUnref>;
struct DateTimeUnref {
    void operator()(GDateTime* when) const { g_date_time_unref(when); }
};
using DateTime = std::unique_ptr<GDateTime, DateTimeUnref>;

bool all_digits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int number(std::string_view digits)
{
    int out = 0;
    for (const char c : digits)
        out = out * 10 + (c - '0');
    return out;
}

// A zone name as iCalendar writers use them: an IANA name, possibly behind
// a vendor prefix ("/example.org/Tzfile/Europe/Berlin"). The library would
// read any file named by a path, so only plain names are given.
// Every segment of a zone name starts with a capital letter ("Europe/Berlin",
// "Etc/GMT-9", "UTC"); this also keeps out the database's own lower-case
// entries such as "localtime", which points at the system's file.
bool is_plain_zone_name(std::string_view name)
{
    bool segment_start = true;
    for (const char c : name) {
        if (segment_start && !(c >= 'A' && c <= 'Z')) return false;
        segment_start = c == '/';
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '+' || c == '/';
        if (!ok) return false;
    }
    return !name.empty() && !segment_start;
}

// Zone names are file names below the zone database; none is longer than a
// file name may be. Only the tail that could still be one is ever looked
// up, so a TZID of any length costs a bounded number of short lookups.
constexpr std::size_t MAX_ZONE_NAME_BYTES = 255;

Zone zone_for_tzid(std::string_view tzid)
{
    // The full name first, then with leading segments dropped one by one.
    std::string_view candidate = tzid;
    while (candidate.size() > MAX_ZONE_NAME_BYTES) {
        const auto slash = candidate.find('/');
        if (slash == std::string_view::npos) return nullptr;
        candidate.remove_prefix(slash + 1);
    }
    while (!candidate.empty()) {
        if (is_plain_zone_name(candidate)) {
            const std::string owned(candidate);
            if (auto* zone = g_time_zone_new_identifier(owned.c_str())) return Zone(zone);
        }
        const auto slash = candidate.find('/');
        if (slash == std::string_view::npos) break;
        candidate.remove_prefix(slash + 1);
    }
    return nullptr;
}

// The zone a start was written in: UTC for a trailing Z, the TZID's zone
// when it is known; none for floating times and anything not understood.
Zone source_zone(std::string_view dtstart, const std::optional<std::string>& tzid)
{
    const bool full = dtstart.size() >= 15 && all_digits(dtstart.substr(13, 2));
    if (!full) return nullptr;
    if (dtstart.size() == 16 && dtstart[15] == 'Z') return Zone(g_time_zone_new_utc());
    if (dtstart.size() == 15 && tzid) return zone_for_tzid(*tzid);
    return nullptr;
}

struct Start {
    std::string date;
    std::string time;
};

std::optional<Start> shown_in_zone(std::string_view dtstart, GTimeZone* from, GTimeZone* local_zone)
{
    DateTime written(
        g_date_time_new(from, number(dtstart.substr(0, 4)), number(dtstart.substr(4, 2)), number(dtstart.substr(6, 2)),
            number(dtstart.substr(9, 2)), number(dtstart.substr(11, 2)), number(dtstart.substr(13, 2))));
    if (!written) return std::nullopt;
    DateTime local(g_date_time_to_timezone(written.get(), local_zone));
    if (!local) return std::nullopt;
    // Written by hand: the library's %Y drops leading zeros of early years.
    int year = 0, month = 0, day = 0;
    g_date_time_get_ymd(local.get(), &year, &month, &day);
    char date[16];
    char time[8];
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", year, month, day);
    std::snprintf(
        time, sizeof(time), "%02d:%02d", g_date_time_get_hour(local.get()), g_date_time_get_minute(local.get()));
    return Start {date, time};
}

std::optional<LocalAgendaRow> row_for(const ical::IcalEvent& event, const std::string& calendar, GTimeZone* local_zone)
{
    if (event.recurring || !event.dtstart) return std::nullopt;
    const std::string_view start = *event.dtstart;
    if (start.size() < 8 || !all_digits(start.substr(0, 8))) return std::nullopt;

    LocalAgendaRow row;
    row.all_day = event.all_day;
    row.date = std::string(start.substr(0, 4)) + "-" + std::string(start.substr(4, 2)) + "-"
        + std::string(start.substr(6, 2));
    if (event.all_day) {
        row.time = "all day";
    } else {
        if (start.size() < 13 || start[8] != 'T' || !all_digits(start.substr(9, 4))) return std::nullopt;
        row.time = std::string(start.substr(9, 2)) + ":" + std::string(start.substr(11, 2));
        if (auto from = source_zone(start, event.dtstart_tzid)) {
            if (auto shown = shown_in_zone(start, from.get(), local_zone)) {
                row.date = std::move(shown->date);
                row.time = std::move(shown->time);
            }
        }
    }
    row.title = event.summary.empty() ? std::string(UNTITLED_EVENT) : event.summary;
    row.calendar = calendar + std::string(ON_THIS_COMPUTER);
    return row;
}

} // namespace

LocalAgenda build_local_agenda(const std::vector<CalendarEvents>& calendars, GTimeZone* local_zone)
{
    LocalAgenda out;
    for (const auto& calendar : calendars) {
        out.skipped += calendar.skipped;
        for (const auto& event : calendar.events) {
            if (auto row = row_for(event, calendar.name, local_zone))
                out.rows.push_back(std::move(*row));
            else
                ++out.skipped;
        }
    }
    return out;
}

std::optional<std::string> skipped_events_note(std::uint64_t skipped)
{
    if (skipped == 0) return std::nullopt;
    return std::to_string(skipped) + " aren't shown: they repeat or started before this window.";
}

} // namespace quendry::localdata::eds
