/*
 * Builds the "Ask about this page" questions from the ranked section, and only while a ranked list
 * state is showing. Candidate sentences come from four sources: the place with the most minutes,
 * the place with the most visits, the named place seen longest ago, and the total place count.
 * Each is added only when its place has a name or its threshold is met. Each candidate goes
 * through common::from_string, which can decline it. The survivors are handed to
 * common::pick_three together with two fixed questions.
 */
#include "page/places/prompts.hpp"

#include "page/places/texts.hpp"

#include <array>
#include <chrono>
#include <format>
#include <optional>
#include <string>

namespace quendry::page::places {

namespace {

// Fourteen days in seconds. A named place last seen more recently than this gives no question.
constexpr std::int64_t FORTNIGHT_SECONDS = 14 * 86'400;

bool has_name(const RankedPlace& place)
{
    // A place counts as named only with the flag set and a label present, so callers can
    // dereference the label afterwards.
    return place.named && place.label;
}

// The place with the largest value; the later one wins a tie.
template <typename Value> const RankedPlace* largest(std::span<const RankedPlace> places, Value value)
{
    const RankedPlace* best = nullptr;
    for (const auto& place : places) {
        // The >= makes the later of equal values win. For example, minutes 30, 50, 50 pick the
        // third place. An empty span gives nullptr.
        if (!best || value(place) >= value(*best)) best = &place;
    }
    return best;
}

struct Stalest {
    const RankedPlace* place;
    core::UtcInstant seen;
};

std::optional<Stalest> stalest_named_place(std::span<const RankedPlace> places)
{
    std::optional<Stalest> choice;
    for (const auto& place : places) {
        // Unnamed places and last_seen texts that do not parse as RFC 3339 are skipped. Because
        // the comparison is strict, the first of several equal earliest instants stays chosen.
        if (!has_name(place)) continue;
        auto seen = core::parse_rfc3339(place.last_seen);
        if (!seen) continue;
        if (!choice || *seen < choice->seen) choice = Stalest {&place, *seen};
    }
    return choice;
}

} // namespace

std::vector<common::Prompt> ask_prompts(RankedState state, const RankedSection& section, core::UtcInstant now)
{
    if (state != RankedState::List && state != RankedState::ListTruncated) return {};
    const auto window = std::format("in the last {} days", section.window_days);
    std::span<const RankedPlace> places = section.places;
    std::vector<std::string> candidates;

    // The top place by minutes is chosen among all places, named or not. If that place has no
    // name, no question is asked; there is no fall back to a named runner-up.
    if (auto* most_time = largest(places, [](const RankedPlace& p) { return p.total_minutes; });
        most_time && has_name(*most_time))
        candidates.push_back(std::format("I spent the most time at {} {}, {}. What was I doing there?",
            *most_time->label, window, time_here_text(most_time->total_minutes)));

    // At least two visits are needed, so a single visit never becomes a routine question.
    if (auto* most_visits = largest(places, [](const RankedPlace& p) { return p.visits; });
        most_visits && most_visits->visits >= 2 && has_name(*most_visits))
        candidates.push_back(std::format(
            "{} had {} visits {}. Is that my routine or a change?", *most_visits->label, most_visits->visits, window));

    if (auto stalest = stalest_named_place(places)) {
        auto elapsed = core::elapsed_seconds(now, stalest->seen);
        // Example: 20 days and 5 hours elapsed is 1,746,000 seconds, which passes the threshold
        // and is shown as 20 days by integer division.
        if (elapsed >= FORTNIGHT_SECONDS)
            candidates.push_back(std::format(
                "I haven't been to {} in {} days. Is that worth changing?", *stalest->place->label, elapsed / 86'400));
    }

    // Uses the server's total_places rather than the size of the places list.
    if (section.total_places > 3)
        candidates.push_back(
            std::format("I was at {} places {}. How much of that was routine?", section.total_places, window));

    std::vector<common::Prompt> own;
    for (auto& text : candidates) {
        if (auto prompt = common::from_string(std::move(text))) own.push_back(std::move(*prompt));
    }
    static constexpr std::array<std::string_view, 2> fixed {
        "Where have I spent the most time lately?", "How has my routine changed this month?"};
    return common::pick_three(own, fixed);
}

} // namespace quendry::page::places
