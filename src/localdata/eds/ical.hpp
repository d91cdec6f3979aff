// The events of one calendar's iCalendar objects, reduced to what the local
// agenda shows. Anything unusable is counted as skipped, never reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::eds::ical {

// Longer object texts are not looked at.
inline constexpr std::size_t MAX_OBJECT_BYTES = 2 * 1024 * 1024;
// Objects of one calendar beyond this many are counted as skipped unread.
inline constexpr std::size_t MAX_OBJECTS = 500;

struct IcalEvent {
    std::string uid;
    std::string summary;
    std::optional<std::string> dtstart; // as written
    std::optional<std::string> dtend; // as written
    bool all_day = false;
    bool recurring = false;
    // The TZID parameter of the DTSTART kept, so the agenda can show the
    // start in the person's own zone.
    std::optional<std::string> dtstart_tzid;

    bool operator==(const IcalEvent&) const = default;
};

struct ParsedObjects {
    std::vector<IcalEvent> events;
    std::uint64_t skipped = 0;
};

std::optional<IcalEvent> parse_ical_event(std::string_view text);
ParsedObjects parse_objects(const std::vector<std::string>& objects);

} // namespace quendry::localdata::eds::ical
