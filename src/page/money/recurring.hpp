// The Recurring tab's texts: the partial-forecast notice, each month's
// heading line, a stream's row, and the tab's prompts.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/common/prompt.hpp"
#include "page/money/records.hpp"
#include "page/money/tab_state.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::money {

// Nothing to show when no month, undated or stopped stream was sent.
TabState recurring_content_state(common::FetchStatus status, const std::optional<Recurring>& recurring);

std::optional<std::string> recurring_partial_notice(const Recurring& recurring);

// "out <amount> · in <amount>".
std::string month_flow_line(std::string_view out, std::string_view in, std::string_view unit);

struct StreamText {
    std::string title;
    std::string line;
    bool operator==(const StreamText&) const = default;
};
// The line: amount · frequency · date (or "no date given").
StreamText stream_subtitle(const Stream& stream);

// The earliest dated active outgoing stream over the months, in order; on
// equal dates the first one found.
const Stream* earliest_due_outflow(std::span<const Month> months);

std::vector<common::Prompt> recurring_prompts(TabState state, const Recurring& recurring);

} // namespace quendry::page::money
