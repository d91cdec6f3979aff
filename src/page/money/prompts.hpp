// What the four Money tabs share in their Ask prompts: the content gate,
// the fill-up with two fixed questions, the date texts and the attention
// question.
#pragma once

#include "page/common/prompt.hpp"
#include "page/money/records.hpp"
#include "page/money/tab_state.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::money {

// A date written "%Y-%m-%d"; none for anything else or an impossible day.
std::optional<std::chrono::year_month_day> parse_day(std::string_view text);

// Keeps the stream with the earliest "%Y-%m-%d" date among those offered;
// the first one offered wins a tie, and undated streams are passed over.
class EarliestDated {
public:
    void offer(const Stream& stream);
    const Stream* best() const { return best_; }

private:
    const Stream* best_ = nullptr;
    std::optional<std::chrono::year_month_day> day_;
};

// "March 5": the full English month name and the day without a leading zero.
std::string day_text(std::chrono::year_month_day day);

// "March 2026" from "2026-3" or "2026-03"; none when the year is not a
// signed 32-bit number, the month not an unsigned number, or the first of
// that month is not a date.
std::optional<std::string> month_text(std::string_view month);

// About the first notice; none for an empty list.
std::optional<std::string> attention_prompt(std::span<const AttentionNotice> notices);

// Nothing outside the content state; otherwise the data questions that
// exist, then the fixed ones, without repeats, at most three.
std::vector<common::Prompt> tab_prompts(TabState state, std::span<const std::optional<std::string>> questions,
    const std::array<std::string_view, 2>& fixed);

} // namespace quendry::page::money
