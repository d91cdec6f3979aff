// The Accounts tab's texts: group and band labels, account row titles and
// subtitles, the content state and the tab's prompts.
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

// "Cash", "Investments", "Crypto", "Credit", "Loans", "Other"; any other
// key (compared exactly, case included) is shown unchanged.
std::string group_label(std::string_view key);

struct TitleSubtitle {
    std::string title;
    std::string subtitle;
    bool operator==(const TitleSubtitle&) const = default;
};

// Title: institution · name, then " ····" and the mask; subtitle: "asset"
// or "liability" by the leading "-" of the balance, " · ", the magnitude.
TitleSubtitle account_row_text(const AccountRow& row);

struct GroupView {
    std::string label;
    std::string total;
    std::vector<TitleSubtitle> rows;
};
GroupView group_view(const Group& group, std::string_view unit);

struct BandRow {
    std::string label;
    std::string side;
    std::string total;
    bool operator==(const BandRow&) const = default;
};
BandRow band_row(const Band& band, std::string_view unit);

// Nothing to show while no bank and no wallet is linked.
TabState accounts_content_state(common::FetchStatus status, const std::optional<Accounts>& accounts);

// The net-worth row: the amount, or "Nothing has been priced yet."
std::string accounts_net_worth(const Accounts& accounts);

std::vector<common::Prompt> accounts_prompts(TabState state, const Accounts& accounts);

} // namespace quendry::page::money
