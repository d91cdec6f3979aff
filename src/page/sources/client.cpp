/*
 * Sends the Sources page's two bearer-authenticated requests, each through its own page client
 * built from one base URL. get_connectors issues a GET for the source list and
 * post_connectors_sync a POST asking for a sync; both decode with the plain rules and stop when
 * the cancel token fires.
 */
#include "page/sources/client.hpp"

#include "api/fetch.hpp"
#include "api/request.hpp"

#include <chrono>

namespace quendry::page::sources {

std::optional<SourcesClient> new_client(std::string_view base_url)
{
    auto connectors = api::new_page_client(base_url, std::chrono::seconds(12));
    auto sync = api::new_page_client(base_url, std::chrono::seconds(10));
    // Either client failing yields none, so a SourcesClient is never built with only one of its
    // two connections.
    if (!connectors || !sync) return std::nullopt;
    return SourcesClient {std::move(*connectors), std::move(*sync)};
}

ConnectorsOutcome get_connectors(
    const SourcesClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    auto request = api::bearer_auth(
        api::make_request(api::Method::Get, client.connectors.base_url, CONNECTORS_PATH), credential.expose());
    return api::fetch<SourceRows>(client.connectors.http, request, api::PLAIN_RULES, cancel);
}

SyncOutcome post_connectors_sync(
    const SourcesClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    auto request = api::bearer_auth(
        api::make_request(api::Method::Post, client.sync.base_url, CONNECTORS_SYNC_PATH), credential.expose());
    return api::fetch<SyncOut>(client.sync.http, request, api::PLAIN_RULES, cancel);
}

} // namespace quendry::page::sources
