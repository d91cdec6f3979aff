/*
 * Sends the Money page's requests over a MoneyClient that holds one PageClient per request. Each
 * get_ function builds a GET to its path, with the credential as a bearer token. It adds a query
 * pair where one is needed and hands the request to api::fetch. That call uses the request's own
 * HTTP client, the plain rules and the cancel token, and returns either the decoded record or a
 * PageClientError.
 */
#include "page/money/request.hpp"

#include "api/fetch.hpp"
#include "api/request.hpp"

#include <chrono>

namespace quendry::page::money {

namespace {

// The auto parameter accepts both a PathLiteral constant and a built ApiPath. The credential is
// exposed only to pass it to bearer_auth.
api::Request bearer_get(const api::PageClient& client, const auto& path, const core::SecretString& credential)
{
    return api::bearer_auth(api::make_request(api::Method::Get, client.base_url, path), credential.expose());
}

} // namespace

std::optional<MoneyClient> new_client(std::string_view base_url)
{
    using std::chrono::seconds;
    // Only the overview client's result is checked. The other four are built from the same base
    // URL and dereferenced directly, on the basis that a URL accepted once is accepted again.
    auto overview = api::new_page_client(base_url, seconds(26));
    if (!overview) return std::nullopt;
    // Designated initializers must follow the member order of MoneyClient, so this list has to
    // keep that order.
    return MoneyClient {
        .overview = std::move(*overview),
        .accounts = *api::new_page_client(base_url, seconds(16)),
        .sheet = *api::new_page_client(base_url, seconds(19)),
        .spending = *api::new_page_client(base_url, seconds(21)),
        .recurring = *api::new_page_client(base_url, seconds(13)),
    };
}

Outcome<Overview> get_overview(const MoneyClient& client, const core::SecretString& credential, std::string_view range,
    const core::CancelToken& cancel)
{
    // The range is copied into a std::string for the query pair. It is not checked against the
    // allowed words here.
    auto request
        = api::with_query(bearer_get(client.overview, OVERVIEW_PATH, credential), {{"range", std::string(range)}});
    return api::fetch<Overview>(client.overview.http, request, api::PLAIN_RULES, cancel);
}

Outcome<Accounts> get_accounts(
    const MoneyClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    return api::fetch<Accounts>(
        client.accounts.http, bearer_get(client.accounts, ACCOUNTS_PATH, credential), api::PLAIN_RULES, cancel);
}

Outcome<Sheet> get_sheet(const MoneyClient& client, const core::SecretString& credential, std::string_view key,
    const core::CancelToken& cancel)
{
    // The sheet has no path constant of its own: its path is the accounts path with the key
    // appended as one segment.
    auto path = api::ApiPath(ACCOUNTS_PATH).segment(key);
    return api::fetch<Sheet>(client.sheet.http, bearer_get(client.sheet, path, credential), api::PLAIN_RULES, cancel);
}

Outcome<Spending> get_spending(const MoneyClient& client, const core::SecretString& credential,
    const std::optional<std::string>& month, const core::CancelToken& cancel)
{
    auto request = bearer_get(client.spending, SPENDING_PATH, credential);
    // The request is moved into with_query and replaced by the result, so the month pair is added
    // only when a month is given.
    if (month) request = api::with_query(std::move(request), {{"month", *month}});
    return api::fetch<Spending>(client.spending.http, request, api::PLAIN_RULES, cancel);
}

Outcome<Recurring> get_recurring(
    const MoneyClient& client, const core::SecretString& credential, const core::CancelToken& cancel)
{
    return api::fetch<Recurring>(
        client.recurring.http, bearer_get(client.recurring, RECURRING_PATH, credential), api::PLAIN_RULES, cancel);
}

} // namespace quendry::page::money
