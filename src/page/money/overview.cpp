/*
 * Builds the Overview tab's display text from a decoded Overview answer: the net worth with its
 * caveats, short row strings, and the tab's Ask prompts. The prompts come from three data
 * questions, each of which may be absent: the first spending category, the earliest dated expected
 * stream and the first attention notice. tab_prompts then gates them on the tab state and fills
 * the list from two fixed questions.
 */
#include "page/money/overview.hpp"

#include "page/money/amounts.hpp"
#include "page/money/mark.hpp"
#include "page/money/prompts.hpp"

#include <format>

namespace quendry::page::money {

namespace {

// Plural by a trailing "s" only: counted(1, "bank") gives "1 bank", and counted(0, "bank") gives
// "0 banks".
std::string counted(std::uint64_t count, std::string_view word)
{
    return std::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

std::optional<std::string> leading_category_prompt(const Overview& overview)
{
    // Needs a spend brief with at least one ranked row; the first row of top is the one named, and
    // a month that month_text cannot read drops the question.
    if (!overview.spend || overview.spend->top.empty()) return std::nullopt;
    auto month = month_text(overview.spend->month);
    if (!month) return std::nullopt;
    return overview.spend->top.front().key + " took the most of what I spent in " + *month + ". Is that usual?";
}

std::optional<std::string> expected_payment_prompt(const Overview& overview)
{
    const auto* stream = earliest_expected_stream(overview.expected);
    if (!stream) return std::nullopt;
    // The dereference holds because earliest_expected_stream only returns a stream whose
    // expected_on already parsed in EarliestDated::offer.
    return stream->description + " is expected on " + day_text(*parse_day(stream->expected_on)) + ". Still right?";
}

} // namespace

TabState overview_content_state(common::FetchStatus status, const std::optional<Overview>& overview)
{
    // linked is false without an answer or when both counts are zero; tab_state receives presence
    // and linkage separately.
    bool linked = overview && (overview->linked.banks > 0 || overview->linked.wallets > 0);
    return tab_state(status, overview.has_value(), linked);
}

std::string net_worth_text(const Overview& overview)
{
    // When stated is false, the total, unpriced count and uncombined pots are all ignored.
    if (!overview.stated) return "Nothing has been priced yet.";
    auto amount = signed_amount_text(overview.total_usd, overview.currency);
    std::vector<std::string> notes;
    if (overview.unpriced_count > 0)
        notes.push_back(counted(overview.unpriced_count, "asset") + " could not be priced");
    if (!overview.uncombined.empty()) {
        std::string currencies;
        for (const auto& pot : overview.uncombined)
            currencies += (currencies.empty() ? "" : ", ") + pot.currency;
        notes.push_back(currencies + " could not be added in");
    }
    if (notes.empty()) return amount;
    // Example: one unpriced asset and pots in EUR and GBP give the amount followed by " — a floor:
    // 1 asset could not be priced; EUR, GBP could not be added in".
    amount += " — a floor: ";
    for (std::size_t i = 0; i < notes.size(); ++i)
        amount += (i ? "; " : "") + notes[i];
    return amount;
}

std::string net_worth_row(const Overview& overview)
{
    return net_worth_text(overview) + " · " + (overview.as_of ? "as of " + *overview.as_of : "never read");
}

std::string linked_summary(const Overview& overview)
{
    return counted(overview.linked.banks, "bank") + ", " + counted(overview.linked.wallets, "wallet") + " linked";
}

std::string attention_row(const AttentionNotice& notice)
{
    // Any kind other than "consent" reads as a broken connection, and its date is not shown.
    if (notice.kind != "consent") return notice.label + " · needs reconnecting";
    // Without a date there is nothing to say after the separator.
    if (!notice.on) return notice.label;
    return notice.label + " · expires " + *notice.on;
}

ExpectedRow expected_row(const Stream& stream, std::span<const InstitutionMark> marks)
{
    // The subtitle shows expected_on as raw text, and only an empty one becomes "no date given".
    // The avatar text falls back from the mark's name for institution_key, to the stream's
    // institution, to its merchant, and finally to "·".
    return {
        .title = stream.description,
        .subtitle = stream.expected_on.empty() ? "no date given" : stream.expected_on,
        .value = amount_text(stream.average_amount, stream.currency),
        .avatar = mark_text(mark_name(marks, stream.institution_key), stream.institution, stream.merchant),
    };
}

const Stream* earliest_expected_stream(std::span<const Stream> streams)
{
    EarliestDated earliest;
    for (const auto& stream : streams)
        earliest.offer(stream);
    return earliest.best();
}

std::vector<common::Prompt> overview_prompts(TabState state, const Overview& overview)
{
    // tab_prompts keeps this order, so when all three exist the category question comes first.
    std::array<std::optional<std::string>, 3> questions {
        leading_category_prompt(overview), expected_payment_prompt(overview), attention_prompt(overview.attention)};
    return tab_prompts(
        state, questions, {"What changed most in my finances this month?", "What should I look at more closely?"});
}

} // namespace quendry::page::money
