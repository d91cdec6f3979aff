/*
 * Builds and runs the agenda fetch. agenda_span turns an instant into a from/to date pair.
 * agenda_request turns that pair and a credential into a GET on the client's base URL with a query
 * and a bearer header. get_agenda sends that request through api::fetch with a Window as the
 * expected answer. source_key_set, which the state helpers use for pruning and visibility, also
 * lives here.
 */
#include "page/calendar/request.hpp"

#include "api/fetch.hpp"

#include <chrono>
#include <format>

namespace quendry::page::calendar {

HiddenSet source_key_set(const std::vector<CalendarSource>& sources)
{
    // Reserving one slot per source is an upper bound: duplicate keys collapse, so the set can end
    // up smaller than the source list.
    HiddenSet keys;
    keys.reserve(sources.size());
    for (const auto& source : sources)
        keys.insert(source.key);
    return keys;
}

std::optional<CalendarClient> new_client(std::string_view base_url)
{
    return api::new_page_client(base_url, std::chrono::seconds(17));
}

AgendaSpan agenda_span(core::UtcInstant now)
{
    using std::chrono::days;
    // Flooring to whole days drops the time of day, so every instant within one UTC day yields the
    // same span.
    auto today = std::chrono::floor<days>(now);
    auto date = [](std::chrono::sys_days day) { return std::format("{:%Y-%m-%d}", day); };
    // The span runs from 7 days before today up to 46 days after today, exclusive, which is 53
    // dates in all.
    return AgendaSpan {date(today - days(7)), date(today + days(45) + days(1))};
}

api::Request agenda_request(const CalendarClient& client, std::string_view credential, const AgendaSpan& span)
{
    auto request = api::make_request(api::Method::Get, client.base_url, AGENDA_PATH);
    request = api::with_query(std::move(request), {{"from", span.from}, {"to", span.to}});
    // The credential is exposed only while the header is built; the caller's SecretString keeps
    // holding it.
    return api::bearer_auth(std::move(request), credential);
}

AgendaOutcome get_agenda(const CalendarClient& client, const core::SecretString& credential, const AgendaSpan& span,
    const core::CancelToken& cancel)
{
    return api::fetch<Window>(
        client.http, agenda_request(client, credential.expose(), span), api::CALENDAR_RULES, cancel);
}

} // namespace quendry::page::calendar
