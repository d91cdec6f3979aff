/*
 * Builds and sends the People page's five requests, each through its own PageClient so that it
 * runs under that client's time-out. The four GETs share bearer_get, which joins the client's base
 * URL to a path and adds the credential as a bearer token; the directory is the one POST, carrying
 * a DirectoryRequest written out through its record fields. Person paths all start from
 * person_path, and api::fetch decodes each reply into the matching record type or returns a
 * PageClientError.
 */
#include "page/people/request.hpp"

#include "api/fetch.hpp"
#include "api/json_body.hpp"
#include "api/request.hpp"

#include <chrono>

namespace quendry::page::people {

namespace {

// The credential's text is exposed only at the moment bearer_auth attaches it, and the same base
// URL and path rules apply to every GET below.
api::Request bearer_get(const api::PageClient& client, const api::ApiPath& path, const core::SecretString& credential)
{
    return api::bearer_auth(api::make_request(api::Method::Get, client.base_url, path), credential.expose());
}

// The id is written with std::to_string, so 42 gives the segment "42" and -7 gives "-7"; the card
// and rhythm paths both extend this one.
api::ApiPath person_path(std::int64_t id)
{
    return api::ApiPath("/device/people").segment(std::to_string(id));
}

} // namespace

// Time-outs in seconds: directory 27, shape 29, card 24, rhythm 23, sources 11. Only the first
// construction is checked, and when it fails none is returned before the other four are built.
std::optional<PeopleClient> new_client(std::string_view base_url)
{
    using std::chrono::seconds;
    auto directory = api::new_page_client(base_url, seconds(27));
    if (!directory) return std::nullopt;
    return PeopleClient {
        .directory = std::move(*directory),
        .shape = *api::new_page_client(base_url, seconds(29)),
        .card = *api::new_page_client(base_url, seconds(24)),
        .rhythm = *api::new_page_client(base_url, seconds(23)),
        .sources = *api::new_page_client(base_url, seconds(11)),
    };
}

DirectoryRequest new_directory_request()
{
    return DirectoryRequest {};
}

// Everyone breaks out to the empty list, and because DirectoryRequest::exchange carries
// Omit::WhenEmpty, an empty list sends no exchange key at all; a value outside the three
// enumerators ends there too.
std::vector<std::string> exchange_filter_key(ExchangeFilter filter)
{
    switch (filter) {
    case ExchangeFilter::Exchanges:
        return {"two_way"};
    case ExchangeFilter::Inbound:
        return {"inbound_only"};
    case ExchangeFilter::Everyone:
        break;
    }
    return {};
}

// Example: (Inbound, "An") gives exchange ["inbound_only"], display_name_prefix "An", sort
// "directory", limit 20, no cursor and include_totals true; a none search leaves the prefix key
// out of the body.
DirectoryRequest directory_request_for(ExchangeFilter filter, const std::optional<std::string>& search)
{
    auto body = new_directory_request();
    body.exchange = exchange_filter_key(filter);
    body.display_name_prefix = search;
    body.include_totals = true;
    return body;
}

// Built by the same person_path(id).then("/card") chain that get_person_card uses, so the
// displayed path and the fetched one agree.
std::string person_card_path(std::int64_t id)
{
    return person_path(id).then("/card").text();
}

std::string person_rhythm_path(std::int64_t id)
{
    return person_path(id).then("/rhythm").text();
}

Outcome<DirectoryPage> post_people_directory(const PeopleClient& client, const core::SecretString& credential,
    const DirectoryRequest& body, const core::CancelToken& cancel)
{
    // The body is written through DirectoryRequest's record fields, so the Omit rules declared
    // there decide which keys go out.
    auto request = api::with_record_body(
        api::bearer_auth(
            api::make_request(api::Method::Post, client.directory.base_url, DIRECTORY_PATH), credential.expose()),
        body);
    return api::fetch<DirectoryPage>(client.directory.http, request, api::PLAIN_RULES, cancel);
}

Outcome<Shape> get_people_shape(
    const PeopleClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    auto request = bearer_get(client.shape, api::ApiPath(SHAPE_PATH), credential);
    return api::fetch<Shape>(client.shape.http, request, api::PLAIN_RULES, cancel);
}

Outcome<PersonCard> get_person_card(
    const PeopleClient& client, const core::SecretString& credential, std::int64_t id, const core::CancelToken& cancel)
{
    auto request = bearer_get(client.card, person_path(id).then("/card"), credential);
    return api::fetch<PersonCard>(client.card.http, request, api::PLAIN_RULES, cancel);
}

Outcome<RhythmWindow> get_person_rhythm(const PeopleClient& client, const core::SecretString& credential,
    std::int64_t id, std::optional<std::uint32_t> window_days, const core::CancelToken& cancel)
{
    auto request = bearer_get(client.rhythm, person_path(id).then("/rhythm"), credential);
    // The query is added only when window_days is set; a value of 90 adds window_days=90.
    if (window_days) request = api::with_query(std::move(request), {{"window_days", std::to_string(*window_days)}});
    return api::fetch<RhythmWindow>(client.rhythm.http, request, api::PLAIN_RULES, cancel);
}

Outcome<SourcesOverview> get_people_sources(
    const PeopleClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    auto request = bearer_get(client.sources, api::ApiPath(SOURCES_PATH), credential);
    return api::fetch<SourcesOverview>(client.sources.http, request, api::PLAIN_RULES, cancel);
}

} // namespace quendry::page::people
