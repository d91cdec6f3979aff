#include "page/understory/memory/state.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory::memory {
namespace {

using Kind = api::PageClientError::Kind;
using namespace std::chrono_literals;

api::PageClientError failure(Kind kind)
{
    return {kind, kind == Kind::Api ? std::uint16_t(500) : std::uint16_t(0), "why"};
}

SearchResponse answer(std::size_t hits, bool truncated = false)
{
    SearchResponse response;
    for (std::size_t i = 0; i < hits; ++i)
        response.hits.push_back({"r" + std::to_string(i), "2025-03-04", "t" + std::to_string(i), false});
    response.searched = 50;
    response.results_truncated = truncated;
    return response;
}

RecallState with_result(SearchOutcome outcome)
{
    RecallState state;
    auto number = begin_search(state);
    apply_search_result(state, {number, std::move(outcome)});
    return state;
}

struct ViewCase {
    const char* name;
    std::optional<SearchOutcome> outcome;
    bool loading;
    RecallViewKind kind;
};

class RecallViewRules : public ::testing::TestWithParam<ViewCase> { };

TEST_P(RecallViewRules, FirstRuleThatHoldsWins)
{
    const auto& c = GetParam();
    RecallState state = c.outcome ? with_result(*c.outcome) : RecallState {};
    if (c.loading) begin_search(state);
    EXPECT_EQ(recall_view_state(state).kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecallViewRules,
    ::testing::Values(ViewCase {"nothing_yet", std::nullopt, false, RecallViewKind::Idle},
        ViewCase {"first_search_running", std::nullopt, true, RecallViewKind::Searching},
        ViewCase {"running_over_results", answer(2), true, RecallViewKind::Searching},
        ViewCase {"rate_limited", std::unexpected(failure(Kind::RateLimited)), false, RecallViewKind::TooMany},
        ViewCase {"network", std::unexpected(failure(Kind::Network)), false, RecallViewKind::Failed},
        ViewCase {"not_found", std::unexpected(failure(Kind::NotFound)), false, RecallViewKind::Failed},
        ViewCase {"api", std::unexpected(failure(Kind::Api)), false, RecallViewKind::Failed},
        ViewCase {"malformed", std::unexpected(failure(Kind::Malformed)), false, RecallViewKind::Failed},
        ViewCase {"signed_out_clears", std::unexpected(failure(Kind::SignedOut)), false, RecallViewKind::Idle},
        ViewCase {"hits", answer(3), false, RecallViewKind::Results},
        ViewCase {"no_hits", answer(0), false, RecallViewKind::NoMatches}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecallState, ResultsCarryCopiesOfTheAnswer)
{
    auto view = recall_view_state(with_result(answer(40, true)));
    EXPECT_EQ(view.kind, RecallViewKind::Results);
    EXPECT_EQ(view.hits.size(), 40u);
    EXPECT_EQ(view.searched, 50);
    EXPECT_TRUE(view.results_truncated);
}

TEST(RecallState, AStaleAnswerChangesNothing)
{
    RecallState state;
    auto first = begin_search(state);
    auto second = begin_search(state);
    auto generation = state.render_generation;
    EXPECT_FALSE(apply_search_result(state, {first, answer(1)}));
    EXPECT_TRUE(state.loading);
    EXPECT_EQ(state.render_generation, generation);
    EXPECT_TRUE(apply_search_result(state, {second, answer(2)}));
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.render_generation, generation + 1);
    EXPECT_EQ(recall_view_state(state).hits.size(), 2u);
}

TEST(RecallState, AFailureDropsTheEarlierMatches)
{
    auto state = with_result(answer(2));
    auto number = begin_search(state);
    EXPECT_EQ(recall_view_state(state).kind, RecallViewKind::Searching);
    apply_search_result(state, {number, std::unexpected(failure(Kind::Api))});
    EXPECT_EQ(recall_view_state(state).kind, RecallViewKind::Failed);
    EXPECT_FALSE(memory_hit_at(state, 0));
}

TEST(RecallState, ResetMakesTheSearchInFlightStale)
{
    RecallState state;
    auto number = begin_search(state);
    auto generation = state.render_generation;
    reset_recall(state);
    EXPECT_FALSE(state.loading);
    EXPECT_GT(state.render_generation, generation);
    EXPECT_FALSE(apply_search_result(state, {number, answer(1)}));
    EXPECT_EQ(recall_view_state(state).kind, RecallViewKind::Idle);
}

struct NeededCase {
    const char* name;
    std::optional<SearchOutcome> outcome;
    bool loading;
    std::optional<std::string> last_query;
    const char* text;
    bool needed;
};

class SearchNeeded : public ::testing::TestWithParam<NeededCase> { };

TEST_P(SearchNeeded, OnlyListedMatchesOfTheSameTextAreKept)
{
    const auto& c = GetParam();
    RecallState state = c.outcome ? with_result(*c.outcome) : RecallState {};
    if (c.loading) begin_search(state);
    EXPECT_EQ(memory_search_needed(state, c.last_query, c.text), c.needed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchNeeded,
    ::testing::Values(NeededCase {"listed_same_text", answer(1), false, "swim", "swim", false},
        NeededCase {"listed_other_text", answer(1), false, "swim", "swims", true},
        NeededCase {"listed_differs_in_spaces", answer(1), false, "swim", "swim ", true},
        NeededCase {"after_failure", std::unexpected(failure(Kind::Network)), false, "swim", "swim", true},
        NeededCase {"after_no_matches", answer(0), false, "swim", "swim", true},
        NeededCase {"while_searching", answer(1), true, "swim", "swim", true},
        NeededCase {"nothing_yet", std::nullopt, false, std::nullopt, "swim", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecallState, HitAtGivesACopyOnlyForListedRows)
{
    auto state = with_result(answer(3));
    EXPECT_EQ(memory_hit_at(state, 0)->ref, "r0");
    EXPECT_EQ(memory_hit_at(state, 2)->ref, "r2");
    EXPECT_EQ(memory_hit_at(state, -5)->ref, "r0");
    EXPECT_FALSE(memory_hit_at(state, 3));
    begin_search(state);
    EXPECT_FALSE(memory_hit_at(state, 0));
    EXPECT_FALSE(memory_hit_at(RecallState {}, 0));
}

struct DueCase {
    const char* name;
    std::chrono::milliseconds elapsed;
    bool due;
};

class DebounceRule : public ::testing::TestWithParam<DueCase> { };

TEST_P(DebounceRule, APendingQueryWaitsOutItsPause)
{
    const auto& c = GetParam();
    Instant typed = Instant {} + 10s;
    std::optional<PendingQuery> pending = PendingQuery {"tea ", typed};
    auto taken = take_due_query(pending, typed + c.elapsed);
    EXPECT_EQ(taken.has_value(), c.due);
    EXPECT_EQ(pending.has_value(), !c.due);
    if (taken) {
        EXPECT_EQ(*taken, "tea ");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DebounceRule,
    ::testing::Values(DueCase {"at_once", 0ms, false}, DueCase {"just_before", 399ms, false},
        DueCase {"exactly", 400ms, true}, DueCase {"later", 500ms, true},
        DueCase {"clock_went_backwards", -2000ms, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecallState, NothingPendingIsNothingDue)
{
    std::optional<PendingQuery> pending;
    EXPECT_FALSE(take_due_query(pending, Instant {} + 1h));
}

struct EvidenceCase {
    const char* name;
    std::expected<MemoryEvidence, api::PageClientError> outcome;
    EvidenceStatus status;
};

class EvidenceRules : public ::testing::TestWithParam<EvidenceCase> { };

TEST_P(EvidenceRules, EachOutcomeHasItsState)
{
    const auto& c = GetParam();
    EvidenceState state;
    auto number = begin_evidence_request(state);
    EXPECT_EQ(state.status, EvidenceStatus::Loading);
    EXPECT_TRUE(apply_evidence_result(state, {number, c.outcome}));
    EXPECT_EQ(state.status, c.status);
    EXPECT_EQ(state.memory.has_value(), c.status == EvidenceStatus::Loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, EvidenceRules,
    ::testing::Values(EvidenceCase {"loaded", MemoryEvidence {"m", "", "t", true}, EvidenceStatus::Loaded},
        EvidenceCase {"not_found_is_gone", std::unexpected(failure(Kind::NotFound)), EvidenceStatus::Gone},
        EvidenceCase {"signed_out_fails", std::unexpected(failure(Kind::SignedOut)), EvidenceStatus::Failed},
        EvidenceCase {"rate_limited_fails", std::unexpected(failure(Kind::RateLimited)), EvidenceStatus::Failed},
        EvidenceCase {"network_fails", std::unexpected(failure(Kind::Network)), EvidenceStatus::Failed},
        EvidenceCase {"malformed_fails", std::unexpected(failure(Kind::Malformed)), EvidenceStatus::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EvidenceState, ALateAnswerAfterLeavingIsDropped)
{
    EvidenceState state;
    auto number = begin_evidence_request(state);
    reset_evidence(state);
    auto generation = state.render_generation;
    EXPECT_FALSE(apply_evidence_result(state, {number, MemoryEvidence {"m", "", "old", false}}));
    EXPECT_EQ(state.status, EvidenceStatus::Idle);
    EXPECT_EQ(state.render_generation, generation);
}

TEST(EvidenceState, ANewRequestDropsTheShownMemory)
{
    EvidenceState state;
    apply_evidence_result(state, {begin_evidence_request(state), MemoryEvidence {"m", "", "first", false}});
    ASSERT_TRUE(state.memory);
    begin_evidence_request(state);
    EXPECT_EQ(state.status, EvidenceStatus::Loading);
    EXPECT_FALSE(state.memory);
}

} // namespace
} // namespace quendry::page::understory::memory
