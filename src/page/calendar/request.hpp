// The agenda request: one GET of "/device/calendar/agenda" for a window of
// dates around today, on the Calendar page's own client.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "api/request.hpp"
#include "core/rfc3339.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/calendar/records.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::calendar {

inline constexpr api::PathLiteral AGENDA_PATH = "/device/calendar/agenda";

using CalendarClient = api::PageClient;
using AgendaOutcome = std::expected<Window, api::PageClientError>;

// None when the base URL is not an http(s) address.
std::optional<CalendarClient> new_client(std::string_view base_url);

// Both dates "%Y-%m-%d"; `to` is the first date after the window.
struct AgendaSpan {
    std::string from;
    std::string to;

    bool operator==(const AgendaSpan&) const = default;
};

// A week back and six weeks and a day ahead of the date of `now` in UTC,
// so every computer asking at the same instant asks for the same window.
AgendaSpan agenda_span(core::UtcInstant now);

api::Request agenda_request(const CalendarClient& client, std::string_view credential, const AgendaSpan& span);

// The job's body on the worker thread.
AgendaOutcome get_agenda(const CalendarClient& client, const core::SecretString& credential, const AgendaSpan& span,
    const core::CancelToken& cancel);

} // namespace quendry::page::calendar
