// The Money page's five requests, each the body of a job on its own
// controller's worker: the overview for a range, the accounts list, one
// account's sheet, a month's spending and the recurring streams.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/money/records.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::money {

inline constexpr api::PathLiteral OVERVIEW_PATH = "/device/money/overview";
inline constexpr api::PathLiteral ACCOUNTS_PATH = "/device/money/accounts";
inline constexpr api::PathLiteral SPENDING_PATH = "/device/money/spending";
inline constexpr api::PathLiteral RECURRING_PATH = "/device/money/recurring";

// One client per request, each with its own time-out; every controller
// builds its own.
struct MoneyClient {
    api::PageClient overview;
    api::PageClient accounts;
    api::PageClient sheet;
    api::PageClient spending;
    api::PageClient recurring;
};

// None when the base URL is not an http(s) address.
std::optional<MoneyClient> new_client(std::string_view base_url);

template <typename Record> using Outcome = std::expected<Record, api::PageClientError>;

// `range` is "month", "quarter" or "year", sent as the one query pair.
Outcome<Overview> get_overview(const MoneyClient& client, const core::SecretString& credential, std::string_view range,
    const core::CancelToken& cancel);
Outcome<Accounts> get_accounts(
    const MoneyClient& client, const core::SecretString& credential, const core::CancelToken& cancel);
// The key becomes one percent-encoded path segment, so a "/", "?" or "#" in
// it cannot ask for another resource.
Outcome<Sheet> get_sheet(const MoneyClient& client, const core::SecretString& credential, std::string_view key,
    const core::CancelToken& cancel);
// Without a month there is no query and the server picks the month.
Outcome<Spending> get_spending(const MoneyClient& client, const core::SecretString& credential,
    const std::optional<std::string>& month, const core::CancelToken& cancel);
Outcome<Recurring> get_recurring(
    const MoneyClient& client, const core::SecretString& credential, const core::CancelToken& cancel);

} // namespace quendry::page::money
