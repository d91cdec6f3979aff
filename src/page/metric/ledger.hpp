// The ledger of data sources: the data overview composed once per answer
// into rows, attention entries and totals, and the texts the view shows.
#pragma once

#include "core/rfc3339.hpp"
#include "page/common/fetch_status.hpp"
#include "page/common/page_text.hpp"
#include "page/metric/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::metric {

enum class RowStatus : std::uint8_t { Fine = 0, NeedsAttention = 1, NoConnector = 2 };

struct LedgerRow {
    std::string source;
    std::string kind;
    std::vector<std::string> metrics;
    // Worded at the time of the answer, not of the render.
    std::string freshness;
    std::uint64_t datapoints = 0;
    RowStatus status = RowStatus::Fine;

    bool operator==(const LedgerRow&) const = default;
};

struct AttentionEntry {
    std::string source;
    std::string freshness;

    bool operator==(const AttentionEntry&) const = default;
};

struct LedgerModel {
    std::vector<LedgerRow> rows;
    std::vector<AttentionEntry> attention;
    Totals totals;
};

// How a Metric view is drawn.
enum class ViewState : std::uint8_t { Loading = 0, Empty = 1, Ready = 2, Failed = 3 };

// Ages are measured against the current UTC time.
LedgerRow ledger_row_model(const SourceRow& source, core::UtcInstant now);
LedgerModel ledger_model(const DataOverview& overview, core::UtcInstant now);

ViewState ledger_view_state(common::FetchStatus status, const std::optional<LedgerModel>& model);

struct TitledRow {
    std::string title;
    std::string subtitle;

    bool operator==(const TitledRow&) const = default;
};

// "1 datapoint", "0 metrics", "1520 datapoints": no grouping separators.
std::string count_label(std::uint64_t n, std::string_view word);
std::string ledger_row_detail(const LedgerRow& row);
std::vector<TitledRow> ledger_rows(ViewState state, const std::optional<LedgerModel>& model);

struct LedgerSummary {
    std::string title;
    std::vector<std::string> lines;

    bool operator==(const LedgerSummary&) const = default;
};

LedgerSummary ledger_summary(ViewState state, const std::optional<LedgerModel>& model);

// The source keys of the rows on screen when they can be opened: one key per
// row; empty while the rows are not activatable.
std::vector<std::string> activatable_keys(ViewState state, const std::optional<LedgerModel>& model);

// The fixed notice of a failed refresh, none unless the view failed.
std::optional<std::string> failure_notice(ViewState state, bool data_shown);

} // namespace quendry::page::metric
