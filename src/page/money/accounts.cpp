/*
 * Writes the Accounts tab from its records. Group keys become labels through a fixed table, each
 * account row gets a title and an asset-or-liability subtitle, and group and band totals are
 * written in the given unit. The content state and the prompts go through the shared tab helpers.
 * The first stopped account and the attention record supply the tab's questions, and two fixed
 * questions are passed alongside them.
 */
#include "page/money/accounts.hpp"

#include "page/money/amounts.hpp"
#include "page/money/prompts.hpp"

#include <array>
#include <utility>

namespace quendry::page::money {

namespace {

// Keys are matched exactly in a linear scan; a key that is not in the table is returned as it
// came.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> LABELS {{
    {"cash", "Cash"},
    {"investment", "Investments"},
    {"crypto", "Crypto"},
    {"credit", "Credit"},
    {"loan", "Loans"},
    {"other", "Other"},
}};

std::optional<std::string> stopped_account_prompt(const Accounts& accounts)
{
    for (const auto& group : accounts.groups) {
        for (const auto& row : group.accounts) {
            // Only the first failing account, in group order and then row order, is asked about.
            if (row.failing) return row.name + " at " + row.institution + " has stopped syncing. How stale is it?";
        }
    }
    return std::nullopt;
}

} // namespace

std::string group_label(std::string_view key)
{
    for (const auto& [known, label] : LABELS) {
        if (known == key) return std::string(label);
    }
    return std::string(key);
}

TitleSubtitle account_row_text(const AccountRow& row)
{
    TitleSubtitle text;
    // Example: institution "Bank", name "Checking" and mask "1234" give "Bank · Checking
    // ····1234". An empty institution leaves just the name.
    text.title = row.institution.empty() ? row.name : row.institution + " · " + row.name;
    if (!row.mask.empty()) text.title += " ····" + row.mask;
    // amount_text then drops the sign, so this word alone carries the direction.
    text.subtitle = row.signed_amount.starts_with('-') ? "liability" : "asset";
    text.subtitle += " · " + amount_text(row.signed_amount, row.currency);
    return text;
}

GroupView group_view(const Group& group, std::string_view unit)
{
    GroupView view {group_label(group.key), amount_text(group.total_usd, unit), {}};
    for (const auto& row : group.accounts)
        view.rows.push_back(account_row_text(row));
    return view;
}

BandRow band_row(const Band& band, std::string_view unit)
{
    return {group_label(band.key), band.side, amount_text(band.total_usd, unit)};
}

TabState accounts_content_state(common::FetchStatus status, const std::optional<Accounts>& accounts)
{
    // Linked means at least one bank or wallet. A missing model counts as not linked.
    bool linked = accounts && (accounts->linked.banks > 0 || accounts->linked.wallets > 0);
    return tab_state(status, accounts.has_value(), linked);
}

std::string accounts_net_worth(const Accounts& accounts)
{
    // When the total is not stated, no amount is shown at all.
    if (!accounts.stated) return "Nothing has been priced yet.";
    return signed_amount_text(accounts.total_usd, accounts.currency);
}

std::vector<common::Prompt> accounts_prompts(TabState state, const Accounts& accounts)
{
    std::array<std::optional<std::string>, 2> questions {
        stopped_account_prompt(accounts), attention_prompt(accounts.attention)};
    return tab_prompts(
        state, questions, {"Which account balances changed most?", "How is my money spread across accounts?"});
}

} // namespace quendry::page::money
