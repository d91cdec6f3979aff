// One read of this computer's calendars into the local agenda, run as a job
// on the local calendar source's worker. It reads the person's consent but
// writes nothing; every problem becomes a flag or a count of the result.
#pragma once

#include "core/worker_cancel.hpp"
#include "localdata/eds/agenda.hpp"
#include "localdata/eds/client.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::eds {

struct LocalCalendar {
    std::string uid;
    std::string name;
    bool ticked = false;

    bool operator==(const LocalCalendar&) const = default;
};

struct LocalCalendarRead {
    std::vector<LocalCalendar> calendars;
    std::vector<LocalAgendaRow> rows;
    std::uint64_t skipped = 0;
    bool unavailable = false; // Evolution Data Server could not be reached
    bool partial = false; // some ticked calendar could not be read

    bool operator==(const LocalCalendarRead&) const = default;
};

struct ReadOptions {
    Timeouts timeouts {};
};

// The agenda window's first and last local dates (YYYY-MM-DD) around
// `now`: 7 days before, 46 days after.
struct DateSpan {
    std::string from;
    std::string to;
};
DateSpan local_agenda_span(GDateTime* now);

// A cancelled read returns early; what it returns then means nothing.
LocalCalendarRead read_calendars(const std::filesystem::path& config_dir, std::string_view name_space,
    const core::CancelToken& cancel, const ReadOptions& options = {});

} // namespace quendry::localdata::eds
