/*
 * Pure helpers for the Calendar page's view state, each taking values and returning a new one.
 * toggled and pruned produce the next hidden set. any_calendar_visible checks that set against the
 * listed calendars. agenda_view picks which view a render shows from the fetch status, the held
 * window and that visibility result.
 */
#include "page/calendar/state.hpp"

#include <algorithm>

namespace quendry::page::calendar {

HiddenSet toggled(HiddenSet hidden, std::string_view key)
{
    // The set is taken by value, so the caller's set is untouched. erase returns 0 only when the
    // key was absent, and only then is the key added.
    std::string owned(key);
    if (!hidden.erase(owned)) hidden.insert(std::move(owned));
    return hidden;
}

HiddenSet pruned(const HiddenSet& hidden, const Window& window)
{
    // A hidden key survives only if the new answer still lists a calendar with that key. Keys of
    // calendars no longer listed are dropped.
    auto listed = source_key_set(window.calendars);
    HiddenSet kept;
    for (const auto& key : hidden) {
        if (listed.contains(key)) kept.insert(key);
    }
    return kept;
}

bool any_calendar_visible(const std::optional<Window>& window, const HiddenSet& hidden)
{
    if (!window) return true;
    // With a window that lists no calendars, any_of over an empty range gives false.
    return std::ranges::any_of(
        window->calendars, [&](const CalendarSource& source) { return !hidden.contains(source.key); });
}

AgendaView agenda_view(FetchStatus status, const std::optional<Window>& window, bool any_visible)
{
    // The order of checks sets precedence. A failure wins even when a window is still held.
    // NoCalendars is tested before AllHidden because an empty calendar list already makes
    // any_visible false. Quiet looks only at whether the window has any events, not which
    // calendars are hidden.
    if (status == FetchStatus::Failed) return AgendaView::Failed;
    if (status == FetchStatus::NotLoaded || !window) return AgendaView::Placeholder;
    if (window->calendars.empty()) return AgendaView::NoCalendars;
    if (!any_visible) return AgendaView::AllHidden;
    if (window->events.empty()) return AgendaView::Quiet;
    return AgendaView::Events;
}

} // namespace quendry::page::calendar
