/*
 * Builds and sends the Metric page's two GET requests. Each one carries the credential as a bearer
 * header and is fetched with the metric rules and the caller's cancel token. The series request
 * also adds the span bounds and the source as its query.
 */
#include "page/metric/request.hpp"

#include "api/fetch.hpp"
#include "api/request.hpp"

#include <chrono>
#include <string>

namespace quendry::page::metric {

std::optional<api::PageClient> new_data_client(std::string_view base_url)
{
    // The timeout is the only difference between the data client and the series client.
    return api::new_page_client(base_url, std::chrono::seconds(18));
}

std::optional<api::PageClient> new_series_client(std::string_view base_url)
{
    return api::new_page_client(base_url, std::chrono::seconds(25));
}

DataOutcome get_data(
    const api::PageClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    auto built = api::bearer_auth(api::make_request(api::Method::Get, client.base_url, DATA_PATH), credential.expose());
    return api::fetch<DataOverview>(client.http, built, api::METRIC_RULES, cancel);
}

SeriesOutcome get_series(const api::PageClient& client, const core::SecretString& credential, const SeriesSpan& span,
    std::string_view source, const core::CancelToken& cancel)
{
    // The query is added after the bearer header has been set on the built request.
    auto built = api::with_query(
        api::bearer_auth(api::make_request(api::Method::Get, client.base_url, SERIES_PATH), credential.expose()),
        {{"from", span.from}, {"to", span.to}, {"source", std::string(source)}});
    return api::fetch<SeriesResponse>(client.http, built, api::METRIC_RULES, cancel);
}

} // namespace quendry::page::metric
