// The account sheet's texts: the summary rows, the notes under the chart
// and the holdings, the month's flows and each holding's row.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/money/records.hpp"
#include "page/money/tab_state.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::money {

// The sheet has no empty state: it shows data, waits, or failed.
TabState sheet_banner_state(common::FetchStatus status, bool has_record);

struct SheetAmounts {
    std::string balance;
    std::optional<std::string> available;
};
SheetAmounts sheet_amount_texts(const Sheet& sheet);

// A summary row: a title with an optional trailing value.
struct SummaryRow {
    std::string title;
    std::optional<std::string> value;
    bool operator==(const SummaryRow&) const = default;
};
std::vector<SummaryRow> sheet_summary_rows(const Sheet& sheet);

std::optional<std::string> sheet_estimated_note(const Sheet& sheet);
std::string flows_line(const Flows& flows, std::string_view unit);

struct HoldingRow {
    std::string title;
    std::string value;
    bool operator==(const HoldingRow&) const = default;
};
HoldingRow holding_row_text(const Holding& holding, std::string_view unit);

std::optional<std::string> unpriced_note(const Sheet& sheet);

} // namespace quendry::page::money
