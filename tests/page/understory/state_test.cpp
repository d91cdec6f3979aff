/*
 * Checks the page state built from understory answers. It covers splitting memories into current
 * and earlier, and merging each twin message into a TwinPage that keeps older values for failed
 * sections. It also covers the slot that drops outdated request numbers and the mapping of
 * findings outcomes to a view. Helpers build a message in which every section arrived, and tests
 * then replace sections with errors to see which values survive and which failed flags are set.
 * The slots hand out request numbers from begin_refresh; apply_merged refuses a number older than
 * the latest one and otherwise runs the supplied merge function.
 */
#include "page/understory/state.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory {
namespace {

// A memory with predictable content "m" plus its id. Passing superseded or ended marks it as no
// longer current for partition_items.
MemoryFact memory(std::int64_t id, std::optional<std::int64_t> superseded = {}, std::optional<std::string> ended = {})
{
    return MemoryFact {.id = id,
        .kind = "k",
        .content = "m" + std::to_string(id),
        .ts = "2026-12-12T08:00:00Z",
        .superseded_by = superseded,
        .ended_at = ended};
}

// A message in which every section arrived, with the given values.
UnderstoryMessage full_message(std::uint64_t request, std::string animal_name, std::string place_label)
{
    UnderstoryMessage message;
    message.request = request;
    auto& a = message.answer;
    a.animal = std::optional(AnimalState {.animal = "otter", .name = std::move(animal_name), .state = "calm"});
    a.story = StoryOut {.content = "story"};
    // Memory 1 is current, while 2 is superseded and 3 has ended, so both of those land among the
    // earlier memories.
    a.memories = std::vector {memory(1), memory(2, 5), memory(3, std::nullopt, "2026-11-30T12:00:00Z")};
    a.readings = Readings {{"steps", 100.0}};
    a.place = std::optional(Place {.label = std::move(place_label)});
    a.ledger = LedgerOut {.started_on = "2026-01-01", .entries = {LedgerDay {.date = "2026-12-12"}}};
    return message;
}

// Reduces memories to their ids so lists compare by identity and order only.
std::vector<std::int64_t> ids(const std::vector<MemoryFact>& memories)
{
    std::vector<std::int64_t> out;
    for (const auto& m : memories)
        out.push_back(m.id);
    return out;
}

// Either a superseded_by or an ended_at moves a memory to earlier, and both lists keep their input
// order.
TEST(UnderstoryState, PartitionKeepsServerOrder)
{
    auto split = partition_items({memory(1), memory(2, 9), memory(3), memory(4, std::nullopt, "x"), memory(5)});
    EXPECT_EQ(ids(split.current), (std::vector<std::int64_t> {1, 3, 5}));
    EXPECT_EQ(ids(split.earlier), (std::vector<std::int64_t> {2, 4}));
}

// Which sections of the second answer fail, and what the merge then holds.
struct MergeCase {
    const char* failing; // a s m r p l
    bool complete;
};

class TwinMerge : public ::testing::TestWithParam<MergeCase> { };

// Every section of the second answer differs from the first, so each assertion shows which answer
// won. A failing section keeps the first value and sets its flag. An arrived section replaces the
// old value; memories are replaced wholesale, so earlier becomes empty.
TEST_P(TwinMerge, FailedSectionsKeepTheOlderValueAndAreFlagged)
{
    std::optional<TwinPage> page;
    ASSERT_TRUE(merge_twin_answer(page, full_message(1, "Otter", "Home")));
    auto second = full_message(2, "Heron", "Harbour");
    second.answer.memories = std::vector {memory(8)};
    second.answer.readings = Readings {{"hrv", 40.0}};
    second.answer.story = StoryOut {.content = "new story"};
    // The second ledger has no entries and no started_on, so days and started_on reveal whether it
    // replaced the first.
    second.answer.ledger = LedgerOut {.entries = {}};
    std::string failing = GetParam().failing;
    auto error = api::PageClientError::network("down");
    if (failing.contains('a')) second.answer.animal = std::unexpected(error);
    if (failing.contains('s')) second.answer.story = std::unexpected(error);
    if (failing.contains('m')) second.answer.memories = std::unexpected(error);
    if (failing.contains('r')) second.answer.readings = std::unexpected(error);
    if (failing.contains('p')) second.answer.place = std::unexpected(error);
    if (failing.contains('l')) second.answer.ledger = std::unexpected(error);

    // In the table, the merge reports true exactly when at least one of the five twin sections
    // arrived. A failing ledger alone still counts as complete, and "asmrp" with a good ledger
    // returns false.
    EXPECT_EQ(merge_twin_answer(page, std::move(second)), GetParam().complete);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->animal_failed, failing.contains('a'));
    EXPECT_EQ(page->animal->name, failing.contains('a') ? "Otter" : "Heron");
    EXPECT_EQ(page->story_failed, failing.contains('s'));
    EXPECT_EQ(page->story->content, failing.contains('s') ? "story" : "new story");
    EXPECT_EQ(page->memories_failed, failing.contains('m'));
    using Ids = std::vector<std::int64_t>;
    EXPECT_EQ(ids(page->current_memories), failing.contains('m') ? Ids {1} : Ids {8});
    EXPECT_EQ(ids(page->earlier_memories), (failing.contains('m') ? Ids {2, 3} : Ids {}));
    EXPECT_EQ(page->readings_failed, failing.contains('r'));
    EXPECT_EQ(page->readings.begin()->first, failing.contains('r') ? "steps" : "hrv");
    EXPECT_EQ(page->place_failed, failing.contains('p'));
    EXPECT_EQ(page->place->label, failing.contains('p') ? "Home" : "Harbour");
    EXPECT_EQ(page->days_failed, failing.contains('l'));
    EXPECT_EQ(page->days.size(), failing.contains('l') ? 1u : 0u);
    EXPECT_EQ(page->started_on, failing.contains('l') ? std::optional<std::string>("2026-01-01") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwinMerge,
    ::testing::Values(MergeCase {"", true}, MergeCase {"l", true}, MergeCase {"asmrp", false},
        MergeCase {"asmrpl", false}, MergeCase {"asmr", true}, MergeCase {"p", true}, MergeCase {"smrpl", true}));

// A default message's twin sections count as failed. With the ledger failing too, the first merge
// returns false but still creates a page with every flag set and nothing held.
TEST(UnderstoryState, FirstTotalFailureLeavesAnEmptyFlaggedPage)
{
    std::optional<TwinPage> page;
    UnderstoryMessage message;
    message.answer.ledger = std::unexpected(api::PageClientError::network("down"));
    EXPECT_FALSE(merge_twin_answer(page, std::move(message)));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->animal_failed && page->story_failed && page->memories_failed && page->readings_failed
        && page->place_failed && page->days_failed);
    EXPECT_FALSE(page->animal || page->story || page->place);
    EXPECT_TRUE(page->days.empty());
}

// The slot drives the twin's status: a partial answer that lacks every
// twin section but brings the days still counts as failed.
TEST(UnderstoryState, SlotStatusFollowsTheMerge)
{
    TwinState state;
    auto merge
        = [](std::optional<TwinPage>& page, UnderstoryMessage&& m) { return merge_twin_answer(page, std::move(m)); };
    // The status stays NotLoaded during the first refresh because no data has loaded yet.
    auto first = state.begin_refresh();
    EXPECT_EQ(state.status(), FetchStatus::NotLoaded);
    EXPECT_TRUE(state.apply_merged(full_message(first, "Otter", "Home"), merge));
    EXPECT_EQ(state.status(), FetchStatus::Loaded);
    EXPECT_TRUE(state.has_data());

    // Two refreshes in a row make the first number stale, so apply_merged drops its message with
    // false and leaves the page untouched.
    auto stale = state.begin_refresh();
    auto current = state.begin_refresh();
    EXPECT_EQ(state.status(), FetchStatus::Refreshing);
    EXPECT_FALSE(state.apply_merged(full_message(stale, "Stale", "Stale"), merge));
    UnderstoryMessage only_days;
    only_days.request = current;
    only_days.answer.ledger = LedgerOut {};
    // The current message is accepted, but its merge finds no twin section, so the status becomes
    // Failed. The older page, Otter included, stays readable, and because this ledger did arrive,
    // days is now empty.
    EXPECT_TRUE(state.apply_merged(std::move(only_days), merge));
    EXPECT_EQ(state.status(), FetchStatus::Failed);
    EXPECT_TRUE(state.has_data());
    EXPECT_EQ(state.data()->animal->name, "Otter");
    EXPECT_TRUE(state.data()->days.empty());

    // reset drops the page and returns the slot to NotLoaded.
    state.reset();
    EXPECT_FALSE(state.data());
    EXPECT_FALSE(state.has_data());
    EXPECT_EQ(state.status(), FetchStatus::NotLoaded);
}

// Successful findings outcome with headlines h0, h1, … and gathering titles g0, g1, …
FindingsMessage findings_ok(std::uint64_t request, std::size_t findings, std::size_t gathering)
{
    FindingsResponse response;
    for (std::size_t i = 0; i < findings; ++i)
        response.findings.push_back(Finding {.headline = "h" + std::to_string(i)});
    for (std::size_t i = 0; i < gathering; ++i)
        response.gathering.push_back(Gathering {.title = "g" + std::to_string(i)});
    return {request, std::move(response)};
}

// Failed findings outcome carrying a signed_out error.
FindingsMessage findings_failed(std::uint64_t request)
{
    return {request, std::unexpected(api::PageClientError::signed_out())};
}

// A sequence of outcomes and the view they leave.
struct FindingsCase {
    std::vector<FindingsMessage> outcomes;
    FindingsViewKind kind;
    std::size_t held_findings; // SIZE_MAX: no answer carried
    std::size_t held_gathering;
};

class FindingsMapping : public ::testing::TestWithParam<FindingsCase> { };

// Outcomes are merged in order into one data slot before mapping it to a view.
TEST_P(FindingsMapping, OutcomesMapToTheView)
{
    std::optional<FindingsData> data;
    for (auto outcome : GetParam().outcomes)
        merge_findings(data, std::move(outcome));
    auto view = findings_view_state(data);
    EXPECT_EQ(view.kind, GetParam().kind);
    if (GetParam().held_findings == SIZE_MAX) {
        EXPECT_FALSE(view.held);
    } else {
        ASSERT_TRUE(view.held);
        EXPECT_EQ(view.held->findings.size(), GetParam().held_findings);
        EXPECT_EQ(view.held->gathering.size(), GetParam().held_gathering);
    }
}

// With no outcome the view is NotLoaded, and an answer with findings shows them. An answer with
// only gathering maps to Nothing and holds no answer. A failure keeps the last answer held, even a
// gathering-only one, and a later success replaces the failure.
INSTANTIATE_TEST_SUITE_P(Cases, FindingsMapping,
    ::testing::Values(FindingsCase {{}, FindingsViewKind::NotLoaded, SIZE_MAX, 0},
        FindingsCase {{findings_ok(1, 3, 1)}, FindingsViewKind::Findings, 3, 1},
        FindingsCase {{findings_ok(1, 0, 2)}, FindingsViewKind::Nothing, SIZE_MAX, 0},
        FindingsCase {{findings_failed(1)}, FindingsViewKind::Failed, SIZE_MAX, 0},
        FindingsCase {{findings_ok(1, 3, 0), findings_failed(2)}, FindingsViewKind::Failed, 3, 0},
        FindingsCase {{findings_ok(1, 0, 2), findings_failed(2)}, FindingsViewKind::Failed, 0, 2},
        FindingsCase {{findings_failed(1), findings_ok(2, 1, 0)}, FindingsViewKind::Findings, 1, 0}));

// A refresh under way does not change the view. A stale outcome is refused and leaves the view as
// it was, while the newer failure keeps the held data, so the summary still reads h0. reset clears
// both the view and the summary.
TEST(UnderstoryState, FindingsSlotDropsStaleOutcomesAndResets)
{
    FindingsState state;
    auto merge = [](std::optional<FindingsData>& d, FindingsMessage&& m) { return merge_findings(d, std::move(m)); };
    auto first = state.begin_refresh();
    EXPECT_TRUE(state.apply_merged(findings_ok(first, 2, 0), merge));
    auto older = state.begin_refresh();
    auto newer = state.begin_refresh();
    // A refresh under way changes nothing the section shows.
    EXPECT_EQ(findings_view_state(state.data()).kind, FindingsViewKind::Findings);
    EXPECT_FALSE(state.apply_merged(findings_failed(older), merge));
    EXPECT_EQ(findings_view_state(state.data()).kind, FindingsViewKind::Findings);
    EXPECT_TRUE(state.apply_merged(findings_failed(newer), merge));
    EXPECT_EQ(findings_view_state(state.data()).kind, FindingsViewKind::Failed);
    auto summary = findings_summary(state.data());
    EXPECT_EQ(summary.first_headline, "h0");
    state.reset();
    EXPECT_EQ(findings_view_state(state.data()).kind, FindingsViewKind::NotLoaded);
    EXPECT_FALSE(findings_summary(state.data()).first_headline);
}

} // namespace
} // namespace quendry::page::understory
