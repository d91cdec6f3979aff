/*
 * Tests ask_prompts, which picks suggested questions from a ranked section, measured against a
 * fixed current instant. Each case builds places and a section, then compares the prompt texts in
 * order. The cases cover states that give no prompts, the most-time and most-visits prompts, an
 * absence prompt for places not seen in 14 days, a place-count prompt, and the two fixed questions
 * that fill in behind them.
 */
#include "page/places/prompts.hpp"

#include <gtest/gtest.h>

namespace quendry::page::places {
namespace {

// A fixed noon on 13 Dec 2026 makes every day count in the expected texts stable.
const core::UtcInstant NOW = *core::parse_rfc3339("2026-12-13T12:00:00Z");

// In every case below, the data prompts come first and these fixed questions follow, for three
// prompts in all, or two when no data prompt applies.
constexpr const char* FIXED_1 = "Where have I spent the most time lately?";
constexpr const char* FIXED_2 = "How has my routine changed this month?";

// A place counts as named exactly when it has a label. By default it was last seen one day before
// NOW.
RankedPlace place(std::optional<std::string> label, std::uint64_t minutes, std::uint64_t visits,
    std::string last_seen = "2026-12-12T12:00:00Z")
{
    return RankedPlace {.named = label.has_value(),
        .label = std::move(label),
        .visits = visits,
        .total_minutes = minutes,
        .last_seen = std::move(last_seen)};
}

struct PromptCase {
    const char* name;
    RankedState state;
    RankedSection section;
    std::vector<std::string> want;
};

class PlacesPrompts : public ::testing::TestWithParam<PromptCase> { };

TEST_P(PlacesPrompts, Picks)
{
    const auto& c = GetParam();
    std::vector<std::string> got;
    for (const auto& prompt : ask_prompts(c.state, c.section, NOW))
        got.push_back(prompt.text());
    EXPECT_EQ(got, c.want) << c.name;
}

// By default the section holds 2 places over a 90-day window, which stays below the place-count
// prompt.
RankedSection section(std::vector<RankedPlace> places, std::uint64_t total = 2, std::uint64_t window = 90)
{
    return RankedSection {.window_days = window, .total_places = total, .places = std::move(places)};
}

// 600 minutes shows as "10 h" and 30 as "30 min". An unlabelled longest stay gives no time prompt.
// Lake, last seen exactly 14 days before NOW, gets the absence prompt, and one second later it
// does not. In the offsets case, Late at 08:00Z is the earliest instant; Same equals Early at
// 09:00Z; the timestamp without an offset and "soon" are skipped. The day count is 31 plus 30 plus
// 12, which is 73. A total of 4 places prompts but 3 does not, and a 400-character name gives no
// named prompt.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesPrompts,
    ::testing::Values(PromptCase {"unavailable", RankedState::Unavailable, section({place("Home", 600, 5)}, 9), {}},
        PromptCase {"failed", RankedState::Failed, section({place("Home", 600, 5)}, 9), {}},
        PromptCase {"no places", RankedState::NoPlaces, section({}, 9), {}},
        PromptCase {"most time and visits", RankedState::List, section({place("Home", 600, 5)}),
            {"I spent the most time at Home in the last 90 days, 10 h. What was I doing there?",
                "Home had 5 visits in the last 90 days. Is that my routine or a change?", FIXED_1}},
        PromptCase {"the longest stay is not named", RankedState::ListTruncated,
            section({place("Gym", 10, 1), place(std::nullopt, 900, 1)}), {FIXED_1, FIXED_2}},
        // Ties go to the later place in the list.
        PromptCase {"ties", RankedState::List, section({place("A", 30, 3), place("B", 30, 3)}, 2, 0),
            {"I spent the most time at B in the last 0 days, 30 min. What was I doing there?",
                "B had 3 visits in the last 0 days. Is that my routine or a change?", FIXED_1}},
        PromptCase {"exactly fourteen days", RankedState::List,
            section({place("Lake", 5, 1, "2026-11-29T12:00:00Z"), place(std::nullopt, 50, 1)}),
            {"I haven't been to Lake in 14 days. Is that worth changing?", FIXED_1, FIXED_2}},
        PromptCase {"a second short of fourteen days", RankedState::List,
            section({place("Lake", 5, 1, "2026-11-29T12:00:01Z"), place(std::nullopt, 50, 1)}), {FIXED_1, FIXED_2}},
        // The earliest instant, not the earliest text: the offset counts.
        PromptCase {"offsets and equal instants", RankedState::List,
            section({place(std::nullopt, 50, 1), place("Late", 1, 1, "2026-10-01T10:00:00+02:00"),
                place("Early", 1, 1, "2026-10-01T09:00:00+00:00"), place("Same", 1, 1, "2026-10-01T11:00:00+02:00"),
                place("Naive", 1, 1, "2020-01-01T00:00:00"), place("Bad", 1, 1, "soon")}),
            {"I haven't been to Late in 73 days. Is that worth changing?", FIXED_1, FIXED_2}},
        PromptCase {"three places", RankedState::List, section({place(std::nullopt, 5, 1)}, 3), {FIXED_1, FIXED_2}},
        PromptCase {"four places", RankedState::List, section({place(std::nullopt, 5, 1)}, 4),
            {"I was at 4 places in the last 90 days. How much of that was routine?", FIXED_1, FIXED_2}},
        PromptCase {
            "too long a name", RankedState::List, section({place(std::string(400, 'x'), 5, 1)}), {FIXED_1, FIXED_2}}));

// A gap of 550 years must still yield an exact whole-day count.
TEST(PlacesPromptsFarApart, AVeryOldVisitCountsItsDaysWithoutOverflow)
{
    auto late = *core::parse_rfc3339("2250-01-01T00:00:00Z");
    RankedSection s = section({place(std::nullopt, 50, 1), place("Old", 1, 1, "1700-01-01T00:00:00Z")});
    auto prompts = ask_prompts(RankedState::List, s, late);
    ASSERT_FALSE(prompts.empty());
    using namespace std::chrono;
    // The expected days come from the standard calendar, independently of the code under test.
    auto days = sys_days {year(2250) / 1 / 1} - sys_days {year(1700) / 1 / 1};
    EXPECT_EQ(
        prompts.front().text(), std::format("I haven't been to Old in {} days. Is that worth changing?", days.count()));
}

} // namespace
} // namespace quendry::page::places
