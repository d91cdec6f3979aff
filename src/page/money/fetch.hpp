// The Money page's five fetches, free of widgets: overview (keyed by its
// range), accounts, spending (keyed by the chosen month), recurring, and
// one account's sheet (keyed by the account). Each has its own worker and
// client; the window's controllers wire actions and signals to them.
#pragma once

#include "api/page_client_error.hpp"
#include "core/worker.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_fetch.hpp"
#include "page/money/overview.hpp"
#include "page/money/records.hpp"
#include "page/money/request.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quendry::page::money {

// The overview's range; a reset brings back the default.
struct RangeKey {
    std::string range = std::string(DEFAULT_RANGE);
    bool operator==(const RangeKey&) const = default;
};
// The chosen month or account; none asks for the server's default month,
// or no account at all.
using TextKey = std::optional<std::string>;

template <typename Record, typename Key = std::monostate> class MoneyFetch {
public:
    using Fetch = common::PageFetch<Record, api::PageClientError, Key>;
    using Get
        = Outcome<Record> (*)(const MoneyClient&, const core::SecretString&, const Key&, const core::CancelToken&);

    MoneyFetch(MoneyClient client, common::CredentialCell credential, Get get)
        : client_(std::move(client))
        , get_(get)
        , fetch_(core::spawn_worker(), std::move(credential))
    {
    }

    Fetch& fetch() { return fetch_; }
    const Fetch& fetch() const { return fetch_; }
    bool loading() const { return fetch_.slot().loading(); }

    // The tab came on screen: only while it holds nothing, is not loading
    // and someone is signed in, so a first request that failed is asked
    // for again.
    bool load_if_empty()
    {
        if (fetch_.slot().data()) return false;
        return fetch_.request_refresh(task());
    }
    // Refresh: nothing while loading or signed out.
    bool refresh() { return fetch_.request_refresh(task()); }
    // Stores what the next request asks for, then refreshes; while a
    // request is in flight the key waits for the next one.
    bool choose(Key key)
    {
        fetch_.slot().set_key(std::move(key));
        return refresh();
    }
    // Drops the shown record at once and asks for the new key.
    void fetch_for_key(Key key) { fetch_.fetch_for_key(std::move(key), task()); }
    void cancel() { fetch_.cancel(); }

private:
    typename Fetch::TaskFactory task() const
    {
        return [this](const Key& key, std::uint64_t) {
            return typename Fetch::Task(
                [client = client_, get = get_, credential = *fetch_.credential(), key](
                    const core::CancelToken& cancel) { return get(client, credential, key, cancel); });
        };
    }

    MoneyClient client_;
    Get get_;
    Fetch fetch_;
};

using OverviewFetch = MoneyFetch<Overview, RangeKey>;
using AccountsFetch = MoneyFetch<Accounts>;
using SpendingFetch = MoneyFetch<Spending, TextKey>;
using RecurringFetch = MoneyFetch<Recurring>;
using SheetFetch = MoneyFetch<Sheet, TextKey>;

std::shared_ptr<OverviewFetch> new_overview_fetch(MoneyClient client, common::CredentialCell credential);
std::shared_ptr<AccountsFetch> new_accounts_fetch(MoneyClient client, common::CredentialCell credential);
std::shared_ptr<SpendingFetch> new_spending_fetch(MoneyClient client, common::CredentialCell credential);
std::shared_ptr<RecurringFetch> new_recurring_fetch(MoneyClient client, common::CredentialCell credential);

// "Previous month" (-1) or "Next month" (+1) over the months the shown
// answer offers; nothing without an answer or at either end.
bool step_spending_month(SpendingFetch& spending, int direction);

// The account sheet, which also notices when its account has gone.
class SheetControl {
public:
    SheetControl(MoneyClient client, common::CredentialCell credential);

    SheetFetch& sheet() { return fetch_; }
    SheetFetch::Fetch& fetch() { return fetch_.fetch(); }

    // Cancels the previous account's request; when signed in, drops its
    // sheet at once and asks for this one.
    void open(std::string key);
    // Nothing while loading, without an account or signed out.
    bool refresh();
    // Leaving the sheet: the request in flight never answers.
    void cancel() { fetch_.cancel(); }
    // Whether the current request answered 404 since the last call.
    bool take_account_gone() { return std::exchange(*gone_, false); }

private:
    SheetFetch fetch_;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

} // namespace quendry::page::money
