// The day-by-day agenda built from a window: events placed on the local
// date they start on, the computer's own events merged in, the rows capped,
// and the page's fixed texts. Pure computation on copies.
#pragma once

#include "core/rfc3339.hpp"
#include "page/calendar/local_agenda.hpp"
#include "page/calendar/records.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::calendar {

inline constexpr std::size_t MAX_AGENDA_ROWS = 500;
// A window the server stretched over years would otherwise ask for a
// heading and a row per empty day; no answer of seven weeks comes near it.
inline constexpr std::size_t MAX_AGENDA_DAYS = 500;

inline constexpr std::string_view ALL_DAY = "all day";
inline constexpr std::string_view UNTITLED = "Untitled event";
inline constexpr std::string_view TRUNCATED_NOTICE
    = "This stretch holds more events than one page can carry; the later weeks are not shown.";
inline constexpr std::string_view NOTHING_ON = "Nothing on.";

struct AgendaRow {
    std::string time_text;
    std::string title_text;
    std::string calendar_label;

    bool operator==(const AgendaRow&) const = default;
};

struct AgendaDay {
    std::string date;
    std::vector<AgendaRow> rows;

    bool operator==(const AgendaDay&) const = default;
};

// The instant's date and time in the computer's local zone.
std::string format_iso_date(core::UtcInstant instant);
std::string format_local_time(core::UtcInstant instant);
// A strict "%Y-%m-%d" date.
std::optional<std::chrono::sys_days> parse_iso_date(std::string_view text);
// "%A %-d %B" in English ("Monday 3 March"); the text itself when it is no
// "%Y-%m-%d" date.
std::string day_heading(std::string_view date);
// The weekday's English name, none when the text is no date.
std::optional<std::string> weekday_name(std::string_view date);

// The date an event is listed under: a timed event's local start date, an
// all-day event's own date text; none when there is none.
std::optional<std::string> event_day_key(const Event& event);
AgendaRow compose_row(const Event& event);

// Every date from `from` up to the day before `to`, at most MAX_AGENDA_DAYS.
std::vector<std::string> days_between(std::string_view from, std::string_view to);

bool is_visible(const HiddenSet& hidden, std::string_view calendar_key);

std::vector<AgendaDay> agenda_days(const Window& window, const HiddenSet& hidden);
std::vector<AgendaDay> merge_local_rows(
    const Window& window, const HiddenSet& hidden, const std::vector<LocalAgendaItem>& local);

struct CappedDays {
    std::vector<AgendaDay> days;
    bool cut = false;
};
CappedDays cap_rows(std::vector<AgendaDay> days);

// The number of visible events the agenda places on a date of the window.
std::size_t shown_event_count(const Window& window, const HiddenSet& hidden);

// The subtitle of a calendar's switch; `provider_text` is the provider's
// display name.
std::string label_or_nothing(std::string_view provider_text, bool has_events);
bool calendar_has_events(const Window& window, std::string_view key);
std::string agenda_caption(std::size_t events, std::size_t calendars, bool zones_differ);
std::optional<std::string> refresh_notice(bool failed, bool has_window);
std::string cut_notice();

} // namespace quendry::page::calendar
