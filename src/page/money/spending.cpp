/*
 * Builds the Spending tab's texts from a Spending record: the content state, totals, category and
 * merchant rows, and the currencies that could not be combined. It also steps between months and
 * builds prompts. The prompts name the category and the merchant with the largest share, found by
 * largest_share. They are asked only when month_text can form the month.
 */
#include "page/money/spending.hpp"

#include "page/money/amounts.hpp"
#include "page/money/prompts.hpp"

#include <algorithm>
#include <compare>
#include <format>

namespace quendry::page::money {

namespace {

// The largest share by the total order of floats; a later one wins a tie.
template <typename Row> const Row* largest_share(const std::vector<Row>& rows)
{
    const Row* best = nullptr;
    for (const auto& row : rows) {
        // With shares 0.4, 0.6, 0.6 the third row is returned. An empty vector returns null, and
        // the callers then skip that question.
        if (!best || std::strong_order(row.share, best->share) >= 0) best = &row;
    }
    return best;
}

} // namespace

TabState spending_content_state(common::FetchStatus status, const std::optional<Spending>& spending)
{
    // Content needs the stated flag. A record without it is NothingToShow.
    return tab_state(status, spending.has_value(), spending && spending->stated);
}

SpendingTotals spending_totals(const Spending& spending)
{
    return {amount_text(spending.spent, spending.currency), amount_text(spending.received, spending.currency),
        signed_amount_text(spending.net, spending.currency)};
}

std::vector<std::string> totals_rows(const Spending& spending)
{
    auto totals = spending_totals(spending);
    // through_day goes in as written, so day 12 gives "Spent <amount> · through day 12".
    std::vector<std::string> rows {
        std::format("Spent {} · through day {}", totals.spent, spending.through_day),
        "Received " + totals.received,
        "Net " + totals.net,
    };
    // The comparison with last month is added as a fourth row only when the server sent a previous
    // amount.
    if (!spending.previous_spent.empty())
        rows.push_back("Same day last month: " + amount_text(spending.previous_spent, spending.currency));
    return rows;
}

AmountShare amount_share_texts(std::string_view label, std::string_view amount, std::string_view unit, double share)
{
    return {std::string(label), amount_text(amount, unit) + " · " + share_text(share)};
}

// Category and merchant rows share one layout and differ only in which field is the label.
AmountShare category_row(const Category& category, std::string_view unit)
{
    return amount_share_texts(category.key, category.total_usd, unit, category.share);
}

AmountShare merchant_row(const Merchant& merchant, std::string_view unit)
{
    return amount_share_texts(merchant.name, merchant.total_usd, unit, merchant.share);
}

std::string uncombined_text(const Spending& spending)
{
    // With no pots the result is the empty text, not the bare prefix.
    if (spending.uncombined.empty()) return {};
    std::string text = "Could not be added in: ";
    for (std::size_t i = 0; i < spending.uncombined.size(); ++i)
        text += (i ? ", " : "") + spending.uncombined[i].currency;
    return text;
}

std::optional<std::string> step_month(const Spending& spending, int direction)
{
    const auto& months = spending.available;
    // The shown month is found by exact text match in the server's list.
    auto found = std::ranges::find(months, spending.month);
    if (found == months.end()) return std::nullopt;
    auto index = static_cast<std::ptrdiff_t>(found - months.begin());
    // Subtracting works because the list runs newest first. With [Mar, Feb, Jan] and Feb at index
    // 1, direction -1 gives index 2 (Jan) and +1 gives index 0 (Mar).
    auto target = index - direction;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(months.size())) return std::nullopt;
    return months[static_cast<std::size_t>(target)];
}

std::vector<common::Prompt> spending_prompts(TabState state, const Spending& spending)
{
    std::array<std::optional<std::string>, 2> questions;
    // When month_text gives nothing, both questions stay empty.
    if (auto month = month_text(spending.month)) {
        if (const auto* category = largest_share(spending.categories))
            questions[0] = category->key + " is my biggest spending category in " + *month + ". Is that usual for me?";
        if (const auto* merchant = largest_share(spending.merchants))
            questions[1] = std::format("{} took the most of my spending in {}, over {} visits. What was that?",
                merchant->name, *month, merchant->count);
    }
    return tab_prompts(
        state, questions, {"Where did most of my spending go this month?", "Which spending categories changed most?"});
}

} // namespace quendry::page::money
