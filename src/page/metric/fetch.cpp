/*
 * Two page controls, ledger and dataset, each wrapping a fetch that runs on its own worker. Each
 * task() returns a factory that copies the client and the current credential into the job so the
 * job itself does not touch the control. The ledger's merge rebuilds the model with the clock read
 * at merge time; dataset fetches are keyed by source and day range.
 */
#include "page/metric/fetch.hpp"

#include "core/worker.hpp"
#include "page/metric/request.hpp"

namespace quendry::page::metric {

LedgerControl::LedgerControl(
    api::PageClient client, common::CredentialCell credential, LedgerFetch::Renderer render, Clock now)
    : client_(std::move(client))
    , fetch_(core::spawn_worker(), std::move(credential), std::move(render))
{
    fetch_.set_merge([now = std::move(now)](std::optional<LedgerModel>& model, LedgerMessage&& message) {
        // A failed outcome leaves the current model untouched and reports no change.
        if (!message.outcome) return false;
        model = ledger_model(*message.outcome, now());
        return true;
    });
}

LedgerFetch::TaskFactory LedgerControl::task() const
{
    // The factory captures this, while the task it builds captures only copies plus the request
    // number echoed in the message.
    return [this](const std::monostate&, std::uint64_t number) {
        return LedgerFetch::Task(
            [client = client_, credential = *fetch_.credential(), number](const core::CancelToken& cancel) {
                return LedgerMessage {number, get_data(client, credential, cancel)};
            });
    };
}

bool LedgerControl::refresh()
{
    return fetch_.request_refresh(task());
}

bool LedgerControl::load_if_empty()
{
    // Any data already held means no fetch is started.
    if (fetch_.slot().data()) return false;
    return fetch_.request_refresh(task());
}

std::optional<std::string> LedgerControl::row_key(std::size_t index) const
{
    // An index past the known rows gives nullopt instead of reading out of range.
    if (index >= row_keys_.size()) return std::nullopt;
    return row_keys_[index];
}

DatasetControl::DatasetControl(
    api::PageClient client, common::CredentialCell credential, DatasetFetch::Renderer render, Clock now)
    : client_(std::move(client))
    , now_(std::move(now))
    , fetch_(core::spawn_worker(), std::move(credential), std::move(render))
{
}

DatasetFetch::TaskFactory DatasetControl::task() const
{
    return [this](const DatasetKey& key, std::uint64_t) {
        return DatasetFetch::Task(
            [client = client_, credential = *fetch_.credential(), span = series_span(now_(), key.range),
                source = key.source.value_or("")](
                const core::CancelToken& cancel) { return get_series(client, credential, span, source, cancel); });
    };
}

void DatasetControl::open_source(std::string source)
{
    // Cancelling comes before the sign-in check, so an earlier fetch stops even when signed out.
    fetch_.cancel();
    if (!fetch_.signed_in()) return;
    fetch_.fetch_for_key(DatasetKey {.source = std::move(source)}, task());
}

bool DatasetControl::refresh()
{
    // No source has been opened, so there is nothing to refresh.
    if (!fetch_.slot().key().source) return false;
    return fetch_.request_refresh(task());
}

bool DatasetControl::choose_range(std::uint64_t days)
{
    if (!fetch_.signed_in()) return false;
    auto key = fetch_.slot().key();
    key.range = days;
    // The range is stored in the key before the source check, so it is kept even when no fetch can
    // start.
    fetch_.slot().set_key(key);
    if (!key.source) return false;
    fetch_.refresh(task());
    return true;
}

} // namespace quendry::page::metric
