// The Overview tab's texts: net worth with its floor notes, the linked
// counts, attention rows, expected streams and the tab's prompts.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/common/prompt.hpp"
#include "page/money/records.hpp"
#include "page/money/tab_state.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::money {

inline constexpr std::array<std::string_view, 3> RANGE_KEYS {"month", "quarter", "year"};
inline constexpr std::string_view DEFAULT_RANGE = "quarter";

TabState overview_content_state(common::FetchStatus status, const std::optional<Overview>& overview);

// "Nothing has been priced yet." when nothing is stated; otherwise the
// amount, and " — a floor: " with what could not be priced or added in.
std::string net_worth_text(const Overview& overview);
// The net worth, " · ", then "as of " and the time, or "never read".
std::string net_worth_row(const Overview& overview);
// "2 banks, 1 wallet linked".
std::string linked_summary(const Overview& overview);
// A consent's expiry, or that the connection needs reconnecting.
std::string attention_row(const AttentionNotice& notice);

// An expected stream's row: title, date (or "no date given"), amount, and
// the avatar's text.
struct ExpectedRow {
    std::string title;
    std::string subtitle;
    std::string value;
    std::string avatar;
    bool operator==(const ExpectedRow&) const = default;
};
ExpectedRow expected_row(const Stream& stream, std::span<const InstitutionMark> marks);

// The stream with the earliest "%Y-%m-%d" date; the first one on a tie.
const Stream* earliest_expected_stream(std::span<const Stream> streams);

std::vector<common::Prompt> overview_prompts(TabState state, const Overview& overview);

} // namespace quendry::page::money
