/*
 * Tests the places page state: PlacesState numbers each refresh through begin_refresh and takes
 * answers through apply_merged with merge_answer. The three classify functions turn its data,
 * loading flag and status into what the ranked, history and named sections show. The helpers build
 * an answer that carries only chosen sections and gather the three classifications into one
 * comparable value. The tests cover merging a second answer over a first, empty or untracked data,
 * failure followed by a refresh, and answers that arrive stale or after reset.
 */
#include "page/places/state.hpp"

#include <gtest/gtest.h>

namespace quendry::page::places {
namespace {

// r(anked), y(ears), s(tatistics), m(ine): the sections that arrive.
PlacesMessage answer(std::string_view arrived, std::uint64_t request, std::uint64_t stored = 10, bool places = true)
{
    // Every answer starts from failed_message for its request, and each letter in arrived then
    // fills one section. The request number is copied into the ranked place's visits and the years
    // total, so a ranked section from request 1 can later be recognised by visits == 1.
    auto failed = SectionError::network("down");
    PlacesMessage m = failed_message(failed, request);
    if (arrived.contains('r')) {
        RankedSection ranked;
        // With places false the ranked section arrives but is empty; this is how NoPlaces is
        // reached.
        if (places) ranked.places.push_back(RankedPlace {.visits = request});
        m.ranked = ranked;
    }
    if (arrived.contains('y')) m.years = YearsSection {.total = request};
    // stored defaults to 10; a stored fix count of 0 makes ranked and history read NoTracking.
    if (arrived.contains('s')) m.statistics = StatisticsSection {.stored_fix_count = stored};
    if (arrived.contains('m')) m.mine = std::vector<NamedPlace> {NamedPlace {.name = "Home"}};
    return m;
}

// Grouping the three classifications lets a whole expected screen be checked in one EXPECT_EQ
// through the defaulted equality.
struct States {
    RankedState ranked;
    HistoryState history;
    NamedState named;
    bool operator==(const States&) const = default;
};

States states(const PlacesState& s)
{
    // Each classifier takes the same three inputs, so the three always see one consistent
    // snapshot.
    return {classify_ranked(s.data(), s.loading(), s.status()), classify_history(s.data(), s.loading(), s.status()),
        classify_named(s.data(), s.loading(), s.status())};
}

bool apply(PlacesState& s, PlacesMessage m)
{
    // The result tells whether the answer was taken; it is false for a stale request number and
    // after reset.
    return s.apply_merged(std::move(m), merge_answer);
}

TEST(PlacesState, BeforeAnyAnswer)
{
    PlacesState s;
    EXPECT_EQ(states(s), (States {RankedState::Idle, HistoryState::Idle, NamedState::Idle}));
    // Request numbers start at 1, and beginning a refresh alone turns every section to Loading.
    EXPECT_EQ(s.begin_refresh(), 1u);
    EXPECT_EQ(states(s), (States {RankedState::Loading, HistoryState::Loading, NamedState::Loading}));
}

// Each case applies an optional first answer, then a second, and checks the resulting status, the
// three shown states and whether the first ranked section survives.
struct MergeCase {
    const char* first; // sections of the first answer, or "-" for none
    const char* second;
    FetchStatus status;
    States shown;
    bool ranked_kept; // the ranked section of the first answer is still held
};

class PlacesMerge : public ::testing::TestWithParam<MergeCase> { };

TEST_P(PlacesMerge, SectionsMergeAndClassify)
{
    const auto& c = GetParam();
    PlacesState s;
    // "-" means no first answer, so the second answer lands on an empty state.
    if (std::string_view(c.first) != "-") {
        // The first answer must be taken; otherwise the second would not be merged over it.
        ASSERT_TRUE(apply(s, answer(c.first, s.begin_refresh())));
    }
    // begin_refresh runs inside the argument, so the answer carries the newest number: 2 when a
    // first answer was applied, otherwise 1.
    apply(s, answer(c.second, s.begin_refresh()));
    EXPECT_EQ(s.status(), c.status);
    EXPECT_EQ(states(s), c.shown);
    // Data is held in every case, even after a complete failure.
    ASSERT_TRUE(s.data());
    if (c.ranked_kept) {
        ASSERT_TRUE(s.data()->ranked);
        // Only the first answer's ranked place has visits 1; a ranked section from the second
        // answer would have 2.
        EXPECT_EQ(s.data()->ranked->places.at(0).visits, 1u);
    }
}

constexpr auto L = FetchStatus::Loaded;
constexpr auto F = FetchStatus::Failed;

// A row reads as first letters, second letters, status, shown states and kept flag. For example,
// "rysm" then "ysm" shows ranked as Unavailable while the first ranked section is still held.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesMerge,
    ::testing::Values(MergeCase {"-", "rysm", L, {RankedState::List, HistoryState::Content, NamedState::List}, false},
        // Years listed unavailable: history says so, the rest shows.
        MergeCase {"-", "rsm", L, {RankedState::List, HistoryState::Unavailable, NamedState::List}, false},
        // A first answer that fails completely.
        MergeCase {"-", "", F, {RankedState::Failed, HistoryState::Failed, NamedState::Failed}, false},
        // A complete failure after a success keeps every section.
        MergeCase {"rysm", "", F, {RankedState::Failed, HistoryState::Failed, NamedState::Failed}, true},
        // Only the named places arrive: that is still a loaded answer.
        MergeCase {"rysm", "m", L, {RankedState::Unavailable, HistoryState::Unavailable, NamedState::List}, true},
        MergeCase {"-", "m", L, {RankedState::Unavailable, HistoryState::Unavailable, NamedState::List}, false},
        // Statistics alone fail: no flag of their own, the older copy stays.
        MergeCase {"rysm", "rym", L, {RankedState::List, HistoryState::Content, NamedState::List}, false},
        MergeCase {"rysm", "ysm", L, {RankedState::Unavailable, HistoryState::Content, NamedState::List}, true},
        // A later answer with years clears the flag.
        MergeCase {"rsm", "rysm", L, {RankedState::List, HistoryState::Content, NamedState::List}, false}));

TEST(PlacesState, NoTrackingWinsOverPlacesAndEmptyRankingHasNoPlaces)
{
    PlacesState s;
    // A stored fix count of 0 beats the places in the answer for ranked and history, while named
    // places still list.
    apply(s, answer("rysm", s.begin_refresh(), 0));
    EXPECT_EQ(states(s), (States {RankedState::NoTracking, HistoryState::NoTracking, NamedState::List}));

    PlacesState empty;
    apply(empty, answer("rm", empty.begin_refresh(), 10, false));
    EXPECT_EQ(classify_ranked(empty.data(), false, empty.status()), RankedState::NoPlaces);

    // A view built by hand: the truncated flag gives ListTruncated, and an empty but present mine
    // vector gives Empty rather than Unavailable.
    PlacesView truncated {
        .ranked = RankedSection {.truncated = true, .places = {RankedPlace {}}}, .mine = std::vector<NamedPlace> {}};
    EXPECT_EQ(classify_ranked(truncated, false, FetchStatus::Loaded), RankedState::ListTruncated);
    EXPECT_EQ(classify_named(truncated, false, FetchStatus::Loaded), NamedState::Empty);
}

TEST(PlacesState, RefreshAfterACompleteFailureShowsUnavailableNotLoading)
{
    PlacesState s;
    apply(s, answer("", s.begin_refresh()));
    // After a complete failure, a new refresh puts the status back to NotLoaded and the sections
    // read Unavailable, not Loading.
    s.begin_refresh();
    EXPECT_EQ(s.status(), FetchStatus::NotLoaded);
    EXPECT_EQ(states(s), (States {RankedState::Unavailable, HistoryState::Unavailable, NamedState::Unavailable}));
}

TEST(PlacesState, StaleAnswersAndSignOutChangeNothing)
{
    PlacesState s;
    auto first = s.begin_refresh();
    auto second = s.begin_refresh();
    // The answer to the first request arrives after the second began, so it is refused and loading
    // stays on with no data.
    EXPECT_FALSE(apply(s, answer("rysm", first)));
    EXPECT_TRUE(s.loading());
    EXPECT_FALSE(s.data());
    // reset also refuses the outstanding second request and brings every section back to Idle.
    s.reset();
    EXPECT_FALSE(apply(s, answer("rysm", second)));
    EXPECT_EQ(states(s), (States {RankedState::Idle, HistoryState::Idle, NamedState::Idle}));
}

} // namespace
} // namespace quendry::page::places
