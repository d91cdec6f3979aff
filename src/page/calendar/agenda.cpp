#include "page/calendar/agenda.hpp"

#include "page/common/page_text.hpp"

#include <algorithm>
#include <chrono>
#include <format>
#include <unordered_map>

namespace quendry::page::calendar {

namespace {

std::optional<std::chrono::year_month_day> parse_date(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    std::size_t starts[3] = {0, 5, 8};
    std::size_t lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t at = starts[i]; at < starts[i] + lengths[i]; ++at) {
            char c = text[at];
            if (c < '0' || c > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    std::chrono::year_month_day date {std::chrono::year(parts[0]), std::chrono::month(static_cast<unsigned>(parts[1])),
        std::chrono::day(static_cast<unsigned>(parts[2]))};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::optional<common::LocalDateTime> local_start(const Event& event)
{
    return common::parse_rfc3339_local(event.start);
}

std::string iso_date(const common::LocalDateTime& t)
{
    return std::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

std::string hour_minute(const common::LocalDateTime& t)
{
    return std::format("{:02}:{:02}", t.hour, t.minute);
}

} // namespace

std::optional<std::chrono::sys_days> parse_iso_date(std::string_view text)
{
    auto date = parse_date(text);
    if (!date) return std::nullopt;
    return std::chrono::sys_days(*date);
}

std::string format_iso_date(core::UtcInstant instant)
{
    auto local = common::local_date_time(instant);
    return local ? iso_date(*local) : std::string();
}

std::string format_local_time(core::UtcInstant instant)
{
    auto local = common::local_date_time(instant);
    return local ? hour_minute(*local) : std::string();
}

std::string day_heading(std::string_view date)
{
    auto parsed = parse_date(date);
    if (!parsed) return std::string(date);
    std::chrono::sys_days day(*parsed);
    return std::format("{:%A} {} {:%B}", day, static_cast<unsigned>(parsed->day()), day);
}

std::optional<std::string> weekday_name(std::string_view date)
{
    auto parsed = parse_date(date);
    if (!parsed) return std::nullopt;
    return std::format("{:%A}", std::chrono::sys_days(*parsed));
}

std::optional<std::string> event_day_key(const Event& event)
{
    if (event.all_day) return event.date;
    auto start = local_start(event);
    if (!start) return std::nullopt;
    return iso_date(*start);
}

AgendaRow compose_row(const Event& event)
{
    AgendaRow row;
    if (event.all_day) {
        row.time_text = ALL_DAY;
    } else if (auto start = local_start(event)) {
        row.time_text = hour_minute(*start);
    }
    row.title_text = event.title.empty() ? std::string(UNTITLED) : event.title;
    if (event.recurring) row.title_text += " · repeats";
    row.calendar_label = event.calendar_label;
    return row;
}

std::vector<std::string> days_between(std::string_view from, std::string_view to)
{
    std::vector<std::string> days;
    auto first = parse_date(from);
    auto end = parse_date(to);
    if (!first || !end) return days;
    for (std::chrono::sys_days day(*first); day < std::chrono::sys_days(*end) && days.size() < MAX_AGENDA_DAYS;
        day += std::chrono::days(1)) {
        days.push_back(std::format("{:%Y-%m-%d}", day));
    }
    return days;
}

bool is_visible(const HiddenSet& hidden, std::string_view calendar_key)
{
    return hidden.empty() || !hidden.contains(std::string(calendar_key));
}

std::vector<AgendaDay> agenda_days(const Window& window, const HiddenSet& hidden)
{
    std::unordered_map<std::string, std::vector<AgendaRow>> timed;
    std::unordered_map<std::string, std::vector<AgendaRow>> all_day;
    for (const auto& event : window.events) {
        if (!is_visible(hidden, event.calendar_key)) continue;
        auto day = event_day_key(event);
        if (!day) continue;
        (event.all_day ? all_day : timed)[*day].push_back(compose_row(event));
    }
    std::vector<AgendaDay> days;
    for (auto& date : days_between(window.from, window.to)) {
        AgendaDay day {std::move(date), {}};
        if (auto found = timed.find(day.date); found != timed.end()) {
            day.rows = std::move(found->second);
            std::ranges::stable_sort(day.rows, {}, &AgendaRow::time_text);
        }
        if (auto found = all_day.find(day.date); found != all_day.end()) {
            std::ranges::move(found->second, std::back_inserter(day.rows));
        }
        days.push_back(std::move(day));
    }
    return days;
}

std::vector<AgendaDay> merge_local_rows(
    const Window& window, const HiddenSet& hidden, const std::vector<LocalAgendaItem>& local)
{
    auto days = agenda_days(window, hidden);
    for (const auto& item : local) {
        auto day = std::ranges::find(days, item.day, &AgendaDay::date);
        if (day == days.end()) continue;
        AgendaRow row {item.time_text, item.title, item.calendar_label};
        auto& rows = day->rows;
        if (item.all_day) {
            rows.push_back(std::move(row));
            continue;
        }
        auto timed_end = std::ranges::find(rows, ALL_DAY, &AgendaRow::time_text);
        auto at
            = std::find_if(rows.begin(), timed_end, [&](const AgendaRow& r) { return r.time_text > item.time_text; });
        rows.insert(at, std::move(row));
    }
    return days;
}

CappedDays cap_rows(std::vector<AgendaDay> days)
{
    std::size_t sum = 0;
    for (const auto& day : days)
        sum += day.rows.size();
    if (sum <= MAX_AGENDA_ROWS) return {std::move(days), false};
    std::size_t total = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        auto& rows = days[i].rows;
        if (total + rows.size() >= MAX_AGENDA_ROWS) {
            rows.resize(MAX_AGENDA_ROWS - total);
            days.resize(i + 1);
            break;
        }
        total += rows.size();
    }
    return {std::move(days), true};
}

std::size_t shown_event_count(const Window& window, const HiddenSet& hidden)
{
    auto dates = days_between(window.from, window.to);
    std::unordered_set<std::string> in_window(dates.begin(), dates.end());
    return static_cast<std::size_t>(std::ranges::count_if(window.events, [&](const Event& event) {
        if (!is_visible(hidden, event.calendar_key)) return false;
        auto day = event_day_key(event);
        return day && in_window.contains(*day);
    }));
}

bool calendar_has_events(const Window& window, std::string_view key)
{
    return std::ranges::any_of(window.events, [&](const Event& event) { return event.calendar_key == key; });
}

std::string label_or_nothing(std::string_view provider_text, bool has_events)
{
    return has_events ? std::string(provider_text) : std::string("Nothing in this stretch.");
}

std::string agenda_caption(std::size_t events, std::size_t calendars, bool zones_differ)
{
    auto text
        = std::format("Seven weeks, from a week ago. {} events, {} calendars. Times in this computer's time zone.",
            events, calendars);
    if (zones_differ) text += " Quendry's own zone is not set.";
    return text;
}

std::optional<std::string> refresh_notice(bool failed, bool has_window)
{
    if (!failed) return std::nullopt;
    if (has_window) return std::string("This is the last answer Quendry got. Try Refresh.");
    return std::string("Quendry could not load your diary.");
}

std::string cut_notice()
{
    return std::format("Showing the first {} events of this stretch.", MAX_AGENDA_ROWS);
}

} // namespace quendry::page::calendar
