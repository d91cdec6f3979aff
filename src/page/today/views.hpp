// What each written section shows (title or hidden, texts, failure note),
// and the questions the page offers to the Ask page.
#pragma once

#include "page/common/prompt.hpp"
#include "page/today/sections.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendry::page::today {

// failure_note picks between these two texts: the first for a failed section with nothing to show,
// the second when an older value is still shown.
inline constexpr const char* NOTE_NOT_LOADED = "This section couldn't be loaded.";
inline constexpr const char* NOTE_STALE = "Couldn't refresh this section.";

// An unset title means the section is hidden, and the other fields then stay empty.
struct BriefView {
    std::optional<std::string> title {};
    std::optional<std::string> verdict {};
    std::vector<std::string> sentences {};
    std::optional<std::string> fallback {};
    std::optional<std::string> note {};
};

struct IntentionView {
    std::optional<std::string> title {};
    std::optional<std::string> line {};
    std::optional<std::string> note {};
};

// Weather and agenda carry separate notes because either half can fail while the other still
// shows.
struct DayAheadView {
    std::optional<std::string> title {};
    std::optional<std::string> weather_note {};
    std::optional<std::string> headline {};
    std::vector<WeatherReading> readings {};
    std::optional<std::string> light {};
    std::optional<std::string> hedge {};
    std::optional<std::string> agenda_note {};
    std::optional<std::string> summary {};
    std::vector<Event> events {};
    std::vector<std::string> all_day {};
};

BriefView brief_view(const SectionSlot<Brief>& slot);
IntentionView intention_view(const SectionSlot<Intention>& slot);
DayAheadView day_ahead_view(const SectionSlot<Weather>& weather, const SectionSlot<Agenda>& agenda);
// With wanted false the list is empty; otherwise it is whatever pick_three makes of the page's own
// questions and the two fixed ones.
std::vector<page::common::Prompt> prompts(const TodayPayload& display, bool wanted);

} // namespace quendry::page::today
