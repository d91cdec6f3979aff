/*
 * Sends the places overview request and turns its answer into a PlacesMessage with one result per
 * section. get_places_overview builds a GET with a bearer credential and fetches it. On success it
 * hands the decoded answer to split_overview. On failure it gives every section the same error
 * through failed_message. Either way the caller's request number is carried in the message.
 */
#include "page/places/request.hpp"

#include "api/fetch.hpp"
#include "api/request.hpp"

#include <algorithm>
#include <chrono>

namespace quendry::page::places {

std::optional<PlacesClient> new_client(std::string_view base_url)
{
    return api::new_page_client(base_url, std::chrono::seconds(38));
}

namespace {

template <typename T>
Section<T> section_or_unavailable(std::optional<T> value, std::string_view name, const std::vector<std::string>& listed)
{
    // A section is an error when it is absent or when its name is listed, even if the server also
    // sent it. For example, ranked present but "ranked" listed still fails.
    if (!value || std::ranges::find(listed, name) != listed.end())
        return std::unexpected(SectionError::unavailable(std::string(name)));
    return std::move(*value);
}

} // namespace

PlacesMessage split_overview(PlacesOverview overview, std::uint64_t request)
{
    // A reference into overview. Only the four optionals are moved out below, so the list stays
    // intact for every lookup.
    const auto& listed = overview.unavailable;
    PlacesMessage message;
    message.ranked = section_or_unavailable(std::move(overview.ranked), "ranked", listed);
    message.years = section_or_unavailable(std::move(overview.years), "years", listed);
    message.statistics = section_or_unavailable(std::move(overview.statistics), "statistics", listed);
    message.mine = section_or_unavailable(std::move(overview.mine), "mine", listed);
    message.generated_at = std::move(overview.generated_at);
    message.request = request;
    return message;
}

PlacesMessage failed_message(const SectionError& error, std::uint64_t request)
{
    PlacesMessage message;
    message.ranked = std::unexpected(error);
    message.years = std::unexpected(error);
    message.statistics = std::unexpected(error);
    message.mine = std::unexpected(error);
    message.request = request;
    return message;
}

PlacesMessage get_places_overview(const PlacesClient& client, const core::SecretString& credential,
    std::uint64_t request, const core::CancelToken& cancel)
{
    // The credential is exposed only to build the bearer header for this one request.
    auto built
        = api::bearer_auth(api::make_request(api::Method::Get, client.base_url, OVERVIEW_PATH), credential.expose());
    auto answer = api::fetch<PlacesOverview>(client.http, built, api::PLACES_RULES, cancel);
    if (!answer) return failed_message(answer.error(), request);
    return split_overview(std::move(*answer), request);
}

} // namespace quendry::page::places
