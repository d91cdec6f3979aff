/*
 * Parses the dashed date and month texts that Money answers carry, formats them for prompt
 * wording, and assembles a tab's prompt list. parse_day feeds EarliestDated, which
 * expected_payment_prompt relies on to pick the soonest stream. tab_prompts drops questions that
 * are absent or that from_str refuses before pick_three fills the list from the fixed pair.
 */
#include "page/money/prompts.hpp"

#include "page/common/month.hpp"

#include <charconv>
#include <cstdint>
#include <format>

namespace quendry::page::money {

namespace {

template <typename T> std::optional<T> read_number(std::string_view text)
{
    T value {};
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters reject the whole text, so "12a" gives none rather than 12; a value
    // outside T's range also fails.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool all_digits(std::string_view text, std::size_t min, std::size_t max)
{
    // Only the digits 0-9 pass, so a sign such as "-3", which from_chars would accept for int,
    // never reaches the chrono types.
    if (text.size() < min || text.size() > max) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace

std::optional<std::chrono::year_month_day> parse_day(std::string_view text)
{
    auto first = text.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto year = text.substr(0, first);
    auto month = text.substr(first + 1, second - first - 1);
    auto day = text.substr(second + 1);
    // Example: "2026-3-5" splits into "2026", "3" and "5" and passes; in "2026-03-05-x" the day
    // part is "05-x", so it fails.
    if (!all_digits(year, 1, 4) || !all_digits(month, 1, 2) || !all_digits(day, 1, 2)) return std::nullopt;
    // These dereferences hold because all_digits has already limited each part to four or two
    // digits, which fit int and unsigned.
    auto date = std::chrono::year_month_day(std::chrono::year(*read_number<int>(year)),
        std::chrono::month(*read_number<unsigned>(month)), std::chrono::day(*read_number<unsigned>(day)));
    // ok() rejects dates such as "2025-02-30" that the digit checks let through.
    if (!date.ok()) return std::nullopt;
    return date;
}

void EarliestDated::offer(const Stream& stream)
{
    auto day = parse_day(stream.expected_on);
    // day_ starts empty, so the first parsed date is always taken; after that only a strictly
    // earlier date replaces it.
    if (!day || (day_ && *day >= *day_)) return;
    best_ = &stream;
    day_ = day;
}

std::string day_text(std::chrono::year_month_day day)
{
    return std::format("{} {}", common::month_name(day.month()), static_cast<unsigned>(day.day()));
}

std::optional<std::string> month_text(std::string_view month)
{
    auto dash = month.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto year = read_number<std::int32_t>(month.substr(0, dash));
    auto number = read_number<std::uint32_t>(month.substr(dash + 1));
    // The month is bounded before std::chrono::month is built, so month_name only ever receives 1
    // to 12.
    if (!year || !number || *number < 1 || *number > 12) return std::nullopt;
    // std::chrono::year only spans -32767 to 32767, so a larger int32 is refused here; "40000-01"
    // gives none.
    if (*year < static_cast<int>(std::chrono::year::min()) || *year > static_cast<int>(std::chrono::year::max()))
        return std::nullopt;
    return std::format("{} {}", common::month_name(std::chrono::month(*number)), *year);
}

std::optional<std::string> attention_prompt(std::span<const AttentionNotice> notices)
{
    if (notices.empty()) return std::nullopt;
    return notices.front().label + " needs a look. What is stuck?";
}

std::vector<common::Prompt> tab_prompts(
    TabState state, std::span<const std::optional<std::string>> questions, const std::array<std::string_view, 2>& fixed)
{
    // Outside the content state nothing is offered at all, not even the fixed questions.
    if (state != TabState::Content) return {};
    std::vector<common::Prompt> own;
    for (const auto& question : questions) {
        if (!question) continue;
        // A question that from_str refuses is simply dropped; pick_three fills the gap from the
        // fixed questions.
        if (auto prompt = common::from_str(*question)) own.push_back(std::move(*prompt));
    }
    return common::pick_three(own, fixed);
}

} // namespace quendry::page::money
