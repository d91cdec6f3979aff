// The Metric page's two fetches, free of widgets: the ledger, composed into
// its model when an answer is applied, and the dataset of one source over a
// range of days. The window's controllers wire actions and signals to them.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_fetch.hpp"
#include "page/metric/ledger.hpp"
#include "page/metric/records.hpp"
#include "page/metric/span.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::metric {

using LedgerMessage = common::ResultMessage<DataOverview, api::PageClientError>;
using LedgerFetch = common::PageFetch<LedgerModel, api::PageClientError, std::monostate, LedgerMessage>;

// What the next series request asks for. A reset or a newly opened source
// starts again at the default range.
struct DatasetKey {
    std::optional<std::string> source {};
    std::uint64_t range = DEFAULT_RANGE;

    bool operator==(const DatasetKey&) const = default;
};
using DatasetFetch = common::PageFetch<SeriesResponse, api::PageClientError, DatasetKey>;

class LedgerControl {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The clock (UTC) words the freshness texts when an answer is applied.
    LedgerControl(api::PageClient client, common::CredentialCell credential, LedgerFetch::Renderer render, Clock now);

    LedgerFetch& fetch() { return fetch_; }
    const LedgerFetch& fetch() const { return fetch_; }

    // The refresh action: nothing while loading or signed out.
    bool refresh();
    // The page came on screen: loads when no model is held, so a ledger
    // whose first request failed is asked for again.
    bool load_if_empty();

    // The keys of the rows on screen, one per row, empty while the rows
    // cannot be opened.
    void set_row_keys(std::vector<std::string> keys) { row_keys_ = std::move(keys); }
    std::optional<std::string> row_key(std::size_t index) const;

private:
    LedgerFetch::TaskFactory task() const;

    api::PageClient client_;
    LedgerFetch fetch_;
    std::vector<std::string> row_keys_;
};

class DatasetControl {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The clock fixes the span when a request begins.
    DatasetControl(api::PageClient client, common::CredentialCell credential, DatasetFetch::Renderer render, Clock now);

    DatasetFetch& fetch() { return fetch_; }
    const DatasetFetch& fetch() const { return fetch_; }
    std::uint64_t range() const { return fetch_.slot().key().range; }

    // Cancels the series in flight; when signed in, drops the shown series
    // and asks for the source at the default range.
    void open_source(std::string source);
    // Nothing while loading, without a source or signed out.
    bool refresh();
    // A range chosen while a request is in flight supersedes it, so the
    // answer shown is always the one for the chosen range.
    bool choose_range(std::uint64_t days);
    // Leaving the dataset page: the request in flight never answers.
    void cancel() { fetch_.cancel(); }

private:
    DatasetFetch::TaskFactory task() const;

    api::PageClient client_;
    Clock now_;
    DatasetFetch fetch_;
};

} // namespace quendry::page::metric
