/*
 * Builds the Recurring tab's texts from a fetched Recurring record: the content state, the partial
 * notice, month and stream lines, and the tab's prompts. The prompts look for the earliest dated,
 * active, non-inflow stream across the months through EarliestDated and count the stopped streams.
 * Both optional questions then go to tab_prompts together with two fixed questions.
 */
#include "page/money/recurring.hpp"

#include "page/money/amounts.hpp"
#include "page/money/prompts.hpp"

#include <format>

namespace quendry::page::money {

TabState recurring_content_state(common::FetchStatus status, const std::optional<Recurring>& recurring)
{
    // Content needs a record with at least one non-empty list among months, undated and stopped. A
    // record whose three lists are all empty becomes NothingToShow through tab_state.
    bool any = recurring && (!recurring->months.empty() || !recurring->undated.empty() || !recurring->stopped.empty());
    return tab_state(status, recurring.has_value(), any);
}

std::optional<std::string> recurring_partial_notice(const Recurring& recurring)
{
    if (!recurring.partial) return std::nullopt;
    return "At least one linked account hasn't reported its recurring activity yet — this forecast is incomplete.";
}

std::string month_flow_line(std::string_view out, std::string_view in, std::string_view unit)
{
    return "out " + amount_text(out, unit) + " · in " + amount_text(in, unit);
}

StreamText stream_subtitle(const Stream& stream)
{
    return {stream.description,
        amount_text(stream.average_amount, stream.currency) + " · " + stream.frequency + " · "
            + (stream.expected_on.empty() ? "no date given" : stream.expected_on)};
}

const Stream* earliest_due_outflow(std::span<const Month> months)
{
    EarliestDated earliest;
    for (const auto& month : months) {
        for (const auto& stream : month.streams) {
            // Any direction other than the exact text "inflow" counts as outgoing, so an empty or
            // unknown direction is treated as a payment.
            if (stream.is_active && stream.direction != "inflow") earliest.offer(stream);
        }
    }
    return earliest.best();
}

std::vector<common::Prompt> recurring_prompts(TabState state, const Recurring& recurring)
{
    std::array<std::optional<std::string>, 2> questions;
    if (const auto* due = earliest_due_outflow(recurring.months))
        questions[0] = due->description + " is due " + day_text(*parse_day(due->expected_on)) + ". Do I still need it?";
    if (auto n = recurring.stopped.size(); n > 0) {
        // One stream reads "1 recurring payment has stopped."; three read "3 recurring payments
        // have stopped."
        questions[1] = std::format("{} recurring {} {} stopped. Did I mean to stop them?", n,
            n == 1 ? "payment" : "payments", n == 1 ? "has" : "have");
    }
    // Either question may be empty. The two fixed questions are passed alongside them, and
    // tab_prompts decides the result from the state.
    return tab_prompts(
        state, questions, {"Which recurring costs have changed lately?", "What recurring payments are coming up?"});
}

} // namespace quendry::page::money
