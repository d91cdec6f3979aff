// The records of the agenda answer: the window, its linked calendars and
// its events. Every field may be missing and takes its default.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace quendry::page::calendar {

// One linked calendar. Its key is what HiddenSet, pruned and any_calendar_visible match against.
struct CalendarSource {
    std::string key {};
    std::string provider {};
    std::string instance_key {};
    std::string label {};

    bool operator==(const CalendarSource&) const = default;

    static constexpr std::string_view record_name = "CalendarSource";
    // Each member is paired with its wire name. Every field goes through defaulted, so a missing
    // one keeps the initializer shown above.
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &CalendarSource::key), defaulted("provider", &CalendarSource::provider),
            defaulted("instance_key", &CalendarSource::instance_key), defaulted("label", &CalendarSource::label)};
    }
};

// Events point to their calendar by calendar_key. rhythm_stats counts the distinct values of that
// key.
struct Event {
    std::int64_t id = 0;
    std::string start {};
    std::optional<std::string> end {};
    std::optional<std::int64_t> duration_minutes {};
    bool all_day = false;
    std::optional<std::string> date {};
    std::string title {};
    std::string provider {};
    std::string calendar_key {};
    std::string calendar_label {};
    bool recurring = false;

    bool operator==(const Event&) const = default;

    static constexpr std::string_view record_name = "Event";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        // end, duration_minutes and date are registered through optional and so stay empty when
        // the answer leaves them out. All other fields go through defaulted.
        return std::tuple {defaulted("id", &Event::id), defaulted("start", &Event::start), optional("end", &Event::end),
            optional("duration_minutes", &Event::duration_minutes), defaulted("all_day", &Event::all_day),
            optional("date", &Event::date), defaulted("title", &Event::title), defaulted("provider", &Event::provider),
            defaulted("calendar_key", &Event::calendar_key), defaulted("calendar_label", &Event::calendar_label),
            defaulted("recurring", &Event::recurring)};
    }
};

// The decoded agenda answer. agenda_view and any_calendar_visible read calendars, and rhythm_stats
// reads both lists.
struct Window {
    std::string from {};
    std::string to {};
    std::string timezone {};
    std::string resolved_timezone {};
    std::uint64_t total = 0;
    bool truncated = false;
    std::vector<CalendarSource> calendars {};
    std::vector<Event> events {};

    // The defaulted comparison checks every member, including both vectors element by element.
    bool operator==(const Window&) const = default;

    static constexpr std::string_view record_name = "Window";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("from", &Window::from), defaulted("to", &Window::to),
            defaulted("timezone", &Window::timezone), defaulted("resolved_timezone", &Window::resolved_timezone),
            defaulted("total", &Window::total), defaulted("truncated", &Window::truncated),
            defaulted("calendars", &Window::calendars), defaulted("events", &Window::events)};
    }
};

// The calendar keys a person switched off on this page.
using HiddenSet = std::unordered_set<std::string>;

// The key of every linked calendar.
HiddenSet source_key_set(const std::vector<CalendarSource>& sources);

} // namespace quendry::page::calendar
