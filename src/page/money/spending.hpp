// The Spending tab's texts: totals, category and merchant rows, the month
// steps over the server's list of months, and the tab's prompts.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/common/prompt.hpp"
#include "page/money/records.hpp"
#include "page/money/tab_state.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::money {

// Nothing to show while nothing is measured in the person's currency.
TabState spending_content_state(common::FetchStatus status, const std::optional<Spending>& spending);

struct SpendingTotals {
    std::string spent;
    std::string received;
    std::string net;
};
SpendingTotals spending_totals(const Spending& spending);
// The titles of the totals list, in order.
std::vector<std::string> totals_rows(const Spending& spending);

struct AmountShare {
    std::string label;
    std::string line;
    bool operator==(const AmountShare&) const = default;
};
AmountShare amount_share_texts(std::string_view label, std::string_view amount, std::string_view unit, double share);
AmountShare category_row(const Category& category, std::string_view unit);
AmountShare merchant_row(const Merchant& merchant, std::string_view unit);

// "Could not be added in: " and the pots' currencies, or the empty text.
std::string uncombined_text(const Spending& spending);

// The month "Previous month" (-1) or "Next month" (+1) moves to. The list
// runs from the newest month to the oldest; none at either end or when the
// shown month is not in it.
std::optional<std::string> step_month(const Spending& spending, int direction);

std::vector<common::Prompt> spending_prompts(TabState state, const Spending& spending);

} // namespace quendry::page::money
