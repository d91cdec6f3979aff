/*
 * Turns the consent record, the last applied read and the reading flag into the texts and flags of
 * a View, without widgets. display_state picks one state by checks in a fixed order, and
 * switch_subtitle, read_status and compose_view branch on that state.
 */
#include "page/localsource/display.hpp"

#include <algorithm>

namespace quendry::page::localsource {

DisplayState display_state(bool namespace_known, const ConsentRecord& record, const CalendarsState& last, bool reading)
{
    if (!namespace_known || !record.calendars_enabled) return DisplayState::Off;
    // Unavailable only shows while no read runs, so starting a read shows Reading instead.
    if (last.unavailable && !reading) return DisplayState::Unavailable;
    if (reading) return DisplayState::Reading;
    // NoneTicked is checked before Partial: enabled, idle, no ticked uids and a partial last read
    // gives NoneTicked.
    if (record.calendar_uids.empty()) return DisplayState::NoneTicked;
    if (last.partial) return DisplayState::Partial;
    return DisplayState::Read;
}

std::string switch_subtitle(DisplayState state, std::size_t calendars_found)
{
    switch (state) {
    case DisplayState::Off:
        return "Nothing is read until you turn this on";
    case DisplayState::Unavailable:
        return "Evolution Data Server isn't available on this computer, so there are no local calendars to read. "
               "Quendry uses it to read calendars Evolution and GNOME Calendar keep here.";
    // Covers NoneTicked, Reading, Read and Partial; 1 gives "1 calendar found" and 0 gives "0
    // calendars found".
    default:
        return "Evolution Data Server \u00B7 " + std::to_string(calendars_found) + " "
            + (calendars_found == 1 ? "calendar" : "calendars") + " found";
    }
}

std::string read_status(DisplayState state, const ConsentRecord& record, const CalendarsState& last)
{
    if (state == DisplayState::Reading) return "Reading this computer's calendars\u2026";
    if (!record.read_at) return std::string(NEVER_READ);
    // The larger count wins: after a restart the stored count of 40 shows even though the last
    // applied read is still the empty default with 0.
    const auto events = record.events ? std::max(*record.events, last.events) : last.events;
    const std::string read = "Read \u00B7 " + std::to_string(events) + " events";
    if (state == DisplayState::Partial) return read + " \u00B7 some calendars couldn't be read. Try Refresh.";
    return read;
}

std::string block_caption(const CalendarsState& last)
{
    std::string caption = std::to_string(last.events) + " events from this computer.";
    if (auto note = localdata::eds::skipped_events_note(last.skipped)) caption += " " + *note;
    return caption;
}

View compose_view(bool namespace_known, const ConsentRecord& record, const CalendarsState& last, bool reading,
    const std::optional<std::string>& namespace_error)
{
    View view;
    // With no namespace the switch and block stay off and the row shows the namespace error if
    // there is one.
    if (!namespace_known) {
        view.switch_subtitle = switch_subtitle(DisplayState::Off, 0);
        view.read_status = namespace_error.value_or(std::string(NEVER_READ));
        return view;
    }
    const auto state = display_state(true, record, last, reading);
    view.switch_on = record.calendars_enabled;
    view.switch_subtitle = switch_subtitle(state, last.calendars.size());
    view.read_status = read_status(state, record, last);
    // Off leaves block_on false and the calendars and caption empty.
    if (state == DisplayState::Off) return view;
    view.block_on = true;
    view.calendars = last.calendars;
    view.caption = block_caption(last);
    return view;
}

} // namespace quendry::page::localsource
