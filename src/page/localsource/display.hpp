// What the Local sources page and the "On this computer" block show, worked
// out without widgets: the display state and every text that depends on it.
#pragma once

#include "localdata/eds/read.hpp"
#include "page/localsource/consent.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::localsource {

enum class DisplayState {
    Off = 0,
    Unavailable = 1,
    NoneTicked = 2,
    Reading = 3,
    Read = 4,
    Partial = 5,
};

// The last applied read.
struct CalendarsState {
    std::vector<localdata::eds::LocalCalendar> calendars;
    std::uint64_t events = 0;
    std::uint64_t skipped = 0;
    bool unavailable = false;
    bool partial = false;

    bool operator==(const CalendarsState&) const = default;
};

inline constexpr std::string_view NEVER_READ = "Never read yet.";

DisplayState display_state(bool namespace_known, const ConsentRecord& record, const CalendarsState& last, bool reading);

std::string switch_subtitle(DisplayState state, std::size_t calendars_found);
std::string read_status(DisplayState state, const ConsentRecord& record, const CalendarsState& last);
std::string block_caption(const CalendarsState& last);

// Everything a render needs, computed in one place.
struct View {
    bool switch_on = false;
    std::string switch_subtitle;
    std::string read_status;
    bool block_on = false; // the stack shows "on" rather than "off"
    std::vector<localdata::eds::LocalCalendar> calendars; // one switch row each
    std::string caption;
};

// Before the namespace is known there is no record to look at; then the
// read status row shows why it could not be learnt, when it failed.
View compose_view(bool namespace_known, const ConsentRecord& record, const CalendarsState& last, bool reading,
    const std::optional<std::string>& namespace_error = std::nullopt);

} // namespace quendry::page::localsource
