#include "page/today/sections.hpp"

#include "page/common/section.hpp"

#include <algorithm>

namespace quendry::page::today {

namespace {

template <typename T> void cap(std::vector<T>& list, std::size_t size)
{
    if (list.size() > size) list.resize(size);
}

template <typename T> SectionUpdate<T> judge(std::optional<T> part, bool listed)
{
    if (listed) return Unavailable {};
    if (!part) return Absent {};
    return Ready<T> {std::move(*part)};
}

} // namespace

TodaySections filter_today_sections(std::optional<Brief> brief, std::optional<Intention> intention,
    std::optional<DayAhead> day_ahead, const std::vector<std::string>& unavailable)
{
    using common::is_listed;
    TodaySections sections;
    if (brief) cap(brief->sentences, BRIEF_SENTENCES_CAP);
    sections.brief = judge(std::move(brief), is_listed(unavailable, "brief"));
    sections.intention = judge(std::move(intention), is_listed(unavailable, "intention"));
    if (is_listed(unavailable, "day_ahead")) {
        sections.weather = Unavailable {};
        sections.agenda = Unavailable {};
    } else if (!day_ahead) {
        sections.weather = Absent {};
        sections.agenda = Absent {};
    } else {
        auto& weather = day_ahead->weather;
        auto& agenda = day_ahead->agenda;
        if (weather) cap(weather->readings, WEATHER_READINGS_CAP);
        if (agenda) {
            cap(agenda->events, AGENDA_EVENTS_CAP);
            cap(agenda->all_day, ALL_DAY_CAP);
        }
        sections.weather = judge(std::move(weather), is_listed(day_ahead->unavailable, "weather"));
        sections.agenda = judge(std::move(agenda), is_listed(day_ahead->unavailable, "agenda"));
    }
    return sections;
}

void split_payload_sections(TodayPayload& payload, std::optional<TodaySections> sections)
{
    if (!sections) return; // Unchanged for all four: nothing moves, not even the states.
    payload.brief.apply(std::move(sections->brief));
    payload.weather.apply(std::move(sections->weather));
    payload.agenda.apply(std::move(sections->agenda));
    payload.intention.apply(std::move(sections->intention));
}

TodayPayload payload_for_display(const TodayPayload& payload, const std::vector<std::string>& layout)
{
    TodayPayload copy = payload;
    copy.metric_entries.clear();
    for (const auto& key : layout) {
        auto it = std::ranges::find_if(payload.metric_entries, [&](const RhythmEntry& e) { return e.key == key; });
        if (it != payload.metric_entries.end()) copy.metric_entries.push_back(*it);
    }
    return copy;
}

} // namespace quendry::page::today
