/*
 * Turns a fetched account Sheet into display texts: amount strings, summary rows, notes and
 * holding rows. sheet_summary_rows builds on sheet_amount_texts, so the balance and available
 * amount in the rows match the standalone texts. Each note function returns nothing when there is
 * nothing to say.
 */
#include "page/money/sheet.hpp"

#include "page/money/amounts.hpp"

#include <algorithm>
#include <format>

namespace quendry::page::money {

TabState sheet_banner_state(common::FetchStatus status, bool has_record)
{
    // shows_something is always true, so once a record is present the sheet never reaches
    // NothingToShow.
    return tab_state(status, has_record, true);
}

SheetAmounts sheet_amount_texts(const Sheet& sheet)
{
    SheetAmounts texts {signed_amount_text(sheet.signed_amount, sheet.currency), std::nullopt};
    // The available amount is formatted only when the server sent one. An empty text leaves it
    // absent rather than showing a zero.
    if (!sheet.available.empty()) texts.available = signed_amount_text(sheet.available, sheet.currency);
    return texts;
}

std::vector<SummaryRow> sheet_summary_rows(const Sheet& sheet)
{
    auto amounts = sheet_amount_texts(sheet);
    // The rows follow a fixed order: title with balance, available, band, last read, reconnect
    // warning. Rows that do not apply are skipped.
    std::vector<SummaryRow> rows;
    // Without an institution the title is the name alone; with one it is "institution · name".
    rows.push_back({sheet.institution.empty() ? sheet.name : sheet.institution + " · " + sheet.name, amounts.balance});
    if (amounts.available) rows.push_back({"Available", amounts.available});
    // The mask follows four dots, so band "Credit" with mask "1234" gives "Credit · ····1234".
    rows.push_back({sheet.mask.empty() ? sheet.band : sheet.band + " · ····" + sheet.mask, std::nullopt});
    if (!sheet.last_read.empty()) rows.push_back({"Last read " + sheet.last_read, std::nullopt});
    if (sheet.failing) rows.push_back({"This account needs reconnecting.", std::nullopt});
    return rows;
}

std::optional<std::string> sheet_estimated_note(const Sheet& sheet)
{
    // Any day flagged false marks the history as estimated. An empty flag list gives no note.
    bool estimated = std::ranges::any_of(sheet.complete, [](DayFlag flag) { return !flag.value; });
    if (!estimated) return std::nullopt;
    return "Some days in this history are estimated, not directly read.";
}

std::string flows_line(const Flows& flows, std::string_view unit)
{
    return flows.month + ": spent " + amount_text(flows.spent, unit) + " · received "
        + amount_text(flows.received, unit) + " · net " + signed_amount_text(flows.net, unit);
}

HoldingRow holding_row_text(const Holding& holding, std::string_view unit)
{
    return {holding.symbol, amount_text(holding.value_usd, unit)};
}

std::optional<std::string> unpriced_note(const Sheet& sheet)
{
    if (sheet.unpriced_count == 0) return std::nullopt;
    // Zero returns early; one gives "1 asset could not be priced" and more give "N assets".
    return std::format(
        "unpriced — {} {} could not be priced", sheet.unpriced_count, sheet.unpriced_count == 1 ? "asset" : "assets");
}

} // namespace quendry::page::money
