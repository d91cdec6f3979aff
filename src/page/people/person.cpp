/*
 * Words the person subpage from the card and the rhythm, each with its own status. The rhythm
 * fills the exchange rows and the chart, and the card fills the title, the recorded facts, the
 * evidence and the footer. Either can be held without the other, so a model can come back half
 * filled. Reply durations split minutes into hours and minutes.
 */
#include "page/people/person.hpp"

#include "page/people/dates.hpp"
#include "page/people/patterns.hpp"

#include <format>

namespace quendry::page::people {

using common::FetchStatus;

std::string person_summary_line(const PersonCard& card)
{
    auto count = card.identity.source_count;
    // The source count picks one of three wordings: none, one, or the number.
    std::string sources = count == 0 ? "no source vouches for this person yet"
        : count == 1                 ? "1 source vouches for this person"
                                     : std::format("{} sources vouch for this person", count);
    return std::format("{} · {} · {}", card.person.status, card.person.entity_kind, sources);
}

std::string span_text(const LatencySpan& span)
{
    return month_year(span.start) + " – " + month_year(span.end);
}

std::string reply_timing_text(const std::optional<std::int64_t>& minutes, std::uint64_t count, const LatencySpan& span)
{
    if (!minutes) return "Not enough replies to time yet.";
    auto m = *minutes;
    std::string duration;
    if (m < 60) {
        duration = std::format("{} min", m);
    } else if (m % 60 != 0) {
        duration = std::format("{} h {} min", m / 60, m % 60);
    } else {
        duration = std::format("{} h", m / 60);
    }
    // For example, 90 minutes over 1 reply gives "1 h 30 min · 1 reply, " then the span's months.
    return std::format("{} · {} {}, {}", duration, count, count == 1 ? "reply" : "replies", span_text(span));
}

std::string my_reply_text(const std::optional<PersonLatency>& latency)
{
    if (!latency) return "Not enough replies to time yet.";
    return reply_timing_text(latency->me_p50_minutes, latency->me_n, latency->span);
}

std::string their_reply_text(const std::optional<PersonLatency>& latency)
{
    if (!latency) return "Not enough replies to time yet.";
    return reply_timing_text(latency->them_p50_minutes, latency->them_n, latency->span);
}

graphics::charts::ChartTexts rhythm_exchange_summary(const RhythmWindow& rhythm)
{
    return weekly_exchange_texts(rhythm.rhythm);
}

std::vector<Row> rhythm_rows(const RhythmWindow& rhythm)
{
    return {
        {"Sent", std::to_string(rhythm.reciprocity.sent)},
        {"Received", std::to_string(rhythm.reciprocity.received)},
        {"No direction", std::to_string(rhythm.reciprocity.undirected)},
        {"You opened", std::to_string(rhythm.initiation.by_me)},
        {"They opened", std::to_string(rhythm.initiation.by_them)},
        {"Your reply", my_reply_text(rhythm.latency)},
        {"Their reply", their_reply_text(rhythm.latency)},
    };
}

PersonModel person_model(FetchStatus card_status, const std::optional<PersonCard>& card, FetchStatus rhythm_status,
    const std::optional<RhythmWindow>& rhythm)
{
    PersonModel model;
    // The banner shows when either part failed, while any parts still held stay on screen below
    // it.
    if (card_status == FetchStatus::Failed || rhythm_status == FetchStatus::Failed) {
        model.banner = "Couldn't refresh — try Refresh above.";
    }
    // The rhythm is worded before the card check, so it shows even while no card is held.
    if (rhythm) {
        model.exchange = rhythm_rows(*rhythm);
        model.chart = weekly_exchange_model(rhythm->rhythm);
        model.chart_texts = rhythm_exchange_summary(*rhythm);
        model.caption = model.chart_texts.description;
    }
    if (!card) return model;

    model.title = person_summary_line(*card);
    for (const auto& fact : card->facts) {
        // Facts without a value are skipped; a missing property key gives an empty label.
        if (!fact.value) continue;
        model.recorded.push_back({capitalize_first(fact.property_key.value_or("")), *fact.value});
    }
    for (const auto& block : card->blocks)
        model.evidence.push_back(
            {block.started_at ? format_iso_date(*block.started_at) : "", capitalize_first(block.kind)});
    // Only a card of this very request may say so: one kept through a
    // refresh, or under a failure, says nothing about what is recorded now.
    if (card_status == FetchStatus::Loaded && card->facts.empty() && card->edges.count == 0 && card->blocks.empty()) {
        model.footer = "Nothing recorded yet.";
    }
    return model;
}

} // namespace quendry::page::people
