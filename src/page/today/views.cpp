/*
 * Turns the Today page's section slots into the view structs the page draws, and builds the
 * questions it offers to the Ask page. Each view function first checks that a Ready slot holds a
 * value. An Absent slot yields an empty view whose unset title hides the section. Any other state
 * gets a title and a failure note, and copies whatever value the slot still holds, so a failed
 * refresh keeps the old content under the stale note. prompts derives its own questions from the
 * lede and the sleep entry, keeps those that from_string accepts, and hands them with two fixed
 * questions to pick_three.
 */
#include "page/today/views.hpp"

#include "core/fatal.hpp"
#include "graphics/charts/labels.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace quendry::page::today {

namespace {

// Only a Failed slot gets a note. It is the stale note when an earlier value is still held and the
// not-loaded note when none is.
template <typename T> std::optional<std::string> failure_note(const SectionSlot<T>& slot)
{
    if (slot.state != SectionState::Failed) return std::nullopt;
    return slot.value ? NOTE_STALE : NOTE_NOT_LOADED;
}

// The view functions dereference slot.value after seeing Ready, so a Ready slot without a value
// stops the program here instead.
template <typename T> void require_value(const SectionSlot<T>& slot)
{
    if (slot.state == SectionState::Ready && !slot.value) core::fatal("Ready always carries a value");
}

// The cast to unsigned char keeps negative char values away from std::tolower, where they would be
// undefined.
std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

BriefView brief_view(const SectionSlot<Brief>& slot)
{
    require_value(slot);
    BriefView view;
    if (slot.state == SectionState::Absent) return view;
    view.title = "The day so far";
    view.note = failure_note(slot);
    if (slot.value) {
        view.verdict = slot.value->verdict;
        view.sentences = slot.value->sentences;
        view.fallback = slot.value->fallback;
    }
    return view;
}

IntentionView intention_view(const SectionSlot<Intention>& slot)
{
    require_value(slot);
    IntentionView view;
    if (slot.state == SectionState::Absent) return view;
    // A Ready intention with no line hides the section too. The dereference holds because
    // require_value has already checked that Ready carries a value.
    if (slot.state == SectionState::Ready && !slot.value->line) return view;
    view.title = "People note";
    view.note = failure_note(slot);
    if (slot.value) view.line = slot.value->line;
    return view;
}

DayAheadView day_ahead_view(const SectionSlot<Weather>& weather, const SectionSlot<Agenda>& agenda)
{
    require_value(weather);
    require_value(agenda);
    DayAheadView view;
    // The agenda is silent when it is absent or loaded without a connected calendar. The section
    // hides only if the weather is Absent as well, so any other weather state keeps the title.
    bool agenda_silent
        = agenda.state == SectionState::Absent || (agenda.state == SectionState::Ready && !agenda.value->has_calendar);
    if (weather.state == SectionState::Absent && agenda_silent) return view;
    view.title = "The day ahead";
    view.weather_note = failure_note(weather);
    if (weather.value) {
        view.headline = weather.value->headline;
        view.readings = weather.value->readings;
        view.light = weather.value->light;
        view.hedge = weather.value->hedge;
    }
    view.agenda_note = failure_note(agenda);
    if (agenda.value) {
        // With no calendar the summary becomes the connect hint, while events and all_day are
        // still copied as received.
        if (!agenda.value->has_calendar) {
            view.summary = "Connect a calendar from Sources to see your day here.";
        } else {
            view.summary = agenda.value->summary;
        }
        view.events = agenda.value->events;
        view.all_day = agenda.value->all_day;
    }
    return view;
}

std::vector<page::common::Prompt> prompts(const TodayPayload& display, bool wanted)
{
    if (!wanted) return {};
    std::vector<std::string> own;
    bool made = false;
    if (display.lede) {
        const auto& lede = *display.lede;
        const auto& band = lede.reading.band;
        // The lede question needs an above or below band, a reading and a change of at least 20
        // percent either way. A delta_pct of -25 passes because of the abs, while 19.9 does not.
        if ((band == "above" || band == "below") && lede.reading.value && lede.delta_pct
            && std::abs(*lede.delta_pct) >= 20) {
            // Without a lede series the unit passed to format_value is an empty string.
            auto unit = display.lede_series ? display.lede_series->unit : std::string();
            own.push_back("My " + lower(metric_label(lede.metric)) + " is "
                + graphics::charts::format_value(unit, *lede.reading.value) + ", " + band
                + " my usual. What explains it?");
            made = true;
        }
    }
    auto sleep
        = std::ranges::find_if(display.metric_entries, [](const RhythmEntry& e) { return e.key == "sleep_hours"; });
    // The sleep question needs a latest reading that is at least a day old. A reading with
    // days_since_latest 0 asks nothing.
    if (sleep != display.metric_entries.end() && sleep->latest && sleep->days_since_latest
        && *sleep->days_since_latest >= 1) {
        own.push_back("There is no sleep reading for last night. What did I miss?");
        made = true;
    }
    // The calm question is added only when neither other question was, and only for a typical
    // band.
    if (!made && display.lede && display.lede->reading.band == "typical") {
        own.push_back("Everything is near my usual this morning. What is worth keeping up?");
    }
    std::vector<page::common::Prompt> accepted;
    for (auto& text : own) {
        // Texts that from_string rejects are dropped without a replacement.
        if (auto prompt = page::common::from_string(std::move(text))) accepted.push_back(std::move(*prompt));
    }
    static constexpr std::string_view FIXED[]
        = {"What should I pay attention to today?", "What can wait until tomorrow?"};
    return page::common::pick_three(accepted, FIXED);
}

} // namespace quendry::page::today
