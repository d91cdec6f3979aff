/*
 * Builds the Money page's fetches by pairing a client and a credential cell with one request
 * function per tab. Each adapter fits a get_ call to the fetch's signature: the overview takes its
 * range, spending its month and the sheet its account key, while accounts and recurring take no
 * key. SheetControl adds an observer that sets a shared flag on a 404 API error, and it guards
 * opening and refreshing.
 */
#include "page/money/fetch.hpp"

#include "page/money/spending.hpp"

namespace quendry::page::money {

namespace {

Outcome<Overview> overview_for(
    const MoneyClient& client, const core::SecretString& credential, const RangeKey& key, const core::CancelToken& c)
{
    return get_overview(client, credential, key.range, c);
}

Outcome<Accounts> accounts_for(
    const MoneyClient& client, const core::SecretString& credential, const std::monostate&, const core::CancelToken& c)
{
    return get_accounts(client, credential, c);
}

Outcome<Spending> spending_for(
    const MoneyClient& client, const core::SecretString& credential, const TextKey& month, const core::CancelToken& c)
{
    return get_spending(client, credential, month, c);
}

Outcome<Recurring> recurring_for(
    const MoneyClient& client, const core::SecretString& credential, const std::monostate&, const core::CancelToken& c)
{
    return get_recurring(client, credential, c);
}

Outcome<Sheet> sheet_for(
    const MoneyClient& client, const core::SecretString& credential, const TextKey& key, const core::CancelToken& c)
{
    // An unset key is sent as an empty text.
    return get_sheet(client, credential, key.value_or(""), c);
}

} // namespace

std::shared_ptr<OverviewFetch> new_overview_fetch(MoneyClient client, common::CredentialCell credential)
{
    return std::make_shared<OverviewFetch>(std::move(client), std::move(credential), overview_for);
}

std::shared_ptr<AccountsFetch> new_accounts_fetch(MoneyClient client, common::CredentialCell credential)
{
    return std::make_shared<AccountsFetch>(std::move(client), std::move(credential), accounts_for);
}

std::shared_ptr<SpendingFetch> new_spending_fetch(MoneyClient client, common::CredentialCell credential)
{
    return std::make_shared<SpendingFetch>(std::move(client), std::move(credential), spending_for);
}

std::shared_ptr<RecurringFetch> new_recurring_fetch(MoneyClient client, common::CredentialCell credential)
{
    return std::make_shared<RecurringFetch>(std::move(client), std::move(credential), recurring_for);
}

bool step_spending_month(SpendingFetch& spending, int direction)
{
    // Stepping needs a loaded spending answer. When step_month finds no neighbouring month,
    // nothing is requested.
    const auto& data = spending.fetch().slot().data();
    if (!data) return false;
    auto target = step_month(*data, direction);
    if (!target) return false;
    return spending.choose(std::move(target));
}

SheetControl::SheetControl(MoneyClient client, common::CredentialCell credential)
    : fetch_(std::move(client), std::move(credential), sheet_for)
{
    // The flag is set only by an Api error with status 404; other errors leave it alone, and
    // nothing in this class clears it.
    fetch_.fetch().set_observer([gone = gone_](const SheetFetch::Fetch::Message& message) {
        // The observer sees current messages only: a 404 for a superseded
        // account says nothing about the one on screen.
        if (!message.outcome && message.outcome.error().kind == api::PageClientError::Kind::Api
            && message.outcome.error().status == 404)
            *gone = true;
    });
}

void SheetControl::open(std::string key)
{
    // The cancel comes first, even when signed out, so an earlier account's answer cannot arrive
    // after the switch.
    fetch_.cancel();
    // When signed out, the new key is not stored and nothing is requested.
    if (!fetch_.fetch().signed_in()) return;
    fetch_.fetch_for_key(std::move(key));
}

bool SheetControl::refresh()
{
    // Without an opened account there is nothing to refresh.
    if (!fetch_.fetch().slot().key()) return false;
    return fetch_.refresh();
}

} // namespace quendry::page::money
