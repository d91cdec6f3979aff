/*
 * Tests the Today display sections and the state that merges answers. filter_today_sections turns
 * the brief, intention and day-ahead inputs, plus the server's unavailable list, into per-section
 * Ready, Unavailable or Absent results and trims long lists. SectionSlot applies such a result to
 * what is shown. TodayState numbers each refresh, so only the answer to the latest one lands, and
 * a failure keeps the data already shown.
 */
#include "page/today/sections.hpp"
#include "page/today/state.hpp"

#include <gtest/gtest.h>

namespace quendry::page::today {
namespace {

Brief brief(int sentences)
{
    // Builds a brief with the given number of sentences, named s0, s1 and so on.
    Brief b {"verdict", {}, std::nullopt};
    for (int i = 0; i < sentences; ++i)
        b.sentences.push_back("s" + std::to_string(i));
    return b;
}

TEST(TodaySections, BriefIsCutAndListingWins)
{
    // A five-sentence brief is cut to two.
    auto s = filter_today_sections(brief(5), std::nullopt, std::nullopt, {});
    ASSERT_TRUE(std::holds_alternative<Ready<Brief>>(s.brief));
    EXPECT_EQ(std::get<Ready<Brief>>(s.brief).value.sentences.size(), 2u);
    // Listing "brief" as unavailable wins even though a brief was sent.
    s = filter_today_sections(brief(1), std::nullopt, std::nullopt, {"brief"});
    EXPECT_TRUE(std::holds_alternative<Unavailable>(s.brief));
}

TEST(TodaySections, DayAheadListings)
{
    DayAhead day {Weather {"h", {}, {}, {}}, Agenda {}, {}};
    // A top-level "day_ahead" entry marks both weather and agenda unavailable.
    auto s = filter_today_sections(std::nullopt, std::nullopt, day, {"day_ahead"});
    EXPECT_TRUE(std::holds_alternative<Unavailable>(s.weather));
    EXPECT_TRUE(std::holds_alternative<Unavailable>(s.agenda));

    // An "agenda" entry inside the day-ahead section marks only the agenda.
    day.unavailable = {"agenda"};
    s = filter_today_sections(std::nullopt, std::nullopt, day, {"weather"});
    EXPECT_TRUE(std::holds_alternative<Ready<Weather>>(s.weather)); // top-level "weather" means nothing
    EXPECT_TRUE(std::holds_alternative<Unavailable>(s.agenda));

    // Keys match case-sensitively, so "Brief" has no effect. With no inputs, every section is
    // Absent.
    s = filter_today_sections(std::nullopt, std::nullopt, std::nullopt, {"Brief"});
    EXPECT_TRUE(std::holds_alternative<Absent>(s.brief));
    EXPECT_TRUE(std::holds_alternative<Absent>(s.weather));
}

TEST(TodaySections, AgendaAndReadingsAreCapped)
{
    Agenda agenda;
    agenda.has_calendar = true;
    for (int i = 0; i < 10; ++i)
        agenda.events.push_back({"e", "9", {}});
    for (int i = 0; i < 5; ++i)
        agenda.all_day.push_back("a");
    Weather weather;
    for (int i = 0; i < 8; ++i)
        weather.readings.push_back({"l", "v"});
    // Ten events are capped to six, five all-day items to three, and eight weather readings to
    // six.
    auto s = filter_today_sections(std::nullopt, std::nullopt, DayAhead {weather, agenda, {}}, {});
    const auto& a = std::get<Ready<Agenda>>(s.agenda).value;
    EXPECT_EQ(a.events.size(), 6u);
    EXPECT_EQ(a.all_day.size(), 3u);
    EXPECT_EQ(std::get<Ready<Weather>>(s.weather).value.readings.size(), 6u);
}

TEST(TodaySections, SlotKeepsStaleValueUntilAbsent)
{
    SectionSlot<Brief> slot;
    slot.apply(Ready<Brief> {brief(1)});
    // Unavailable after a value marks the slot Failed but keeps the old value. Unchanged then
    // leaves the state as it was, and only Absent clears the value.
    slot.apply(Unavailable {});
    EXPECT_EQ(slot.state, SectionState::Failed);
    ASSERT_TRUE(slot.value);
    slot.apply(Unavailable {});
    EXPECT_TRUE(slot.value);
    slot.apply(Unchanged {});
    EXPECT_EQ(slot.state, SectionState::Failed);
    slot.apply(Absent {});
    EXPECT_EQ(slot.state, SectionState::Absent);
    EXPECT_FALSE(slot.value);
}

TEST(TodaySections, FailedFetchLeavesEverySlot)
{
    TodayPayload payload;
    payload.brief.apply(Ready<Brief> {brief(1)});
    payload.weather.apply(Unavailable {});
    // No sections, as after a failed fetch, leaves every slot in its earlier state.
    split_payload_sections(payload, std::nullopt);
    EXPECT_EQ(payload.brief.state, SectionState::Ready);
    EXPECT_EQ(payload.weather.state, SectionState::Failed);
}

TEST(TodaySections, DisplayCopyFollowsLayout)
{
    TodayPayload payload;
    for (const char* key : {"sleep_hours", "steps", "hrv"})
        payload.metric_entries.push_back(RhythmEntry {.key = key});
    // The display copy orders entries by the layout and drops any key the layout does not list.
    auto copy = payload_for_display(payload, {"steps", "sleep_hours"});
    ASSERT_EQ(copy.metric_entries.size(), 2u);
    EXPECT_EQ(copy.metric_entries[0].key, "steps");
    EXPECT_EQ(copy.metric_entries[1].key, "sleep_hours");
}

// The controller's merge of an answer into what is shown.
bool apply(TodayState& state, TodayMessage message, const page::common::LocalDateTime& now)
{
    // apply_merged hands the current data and the message to merge_answer at a fixed time, and
    // returns whether the answer was taken.
    return state.apply_merged(std::move(message),
        [&](std::optional<TodayPayload>& data, TodayMessage&& m) { return merge_answer(data, std::move(m), now); });
}

TodayMessage good(std::uint64_t number, const char* animal)
{
    TodayResponse r;
    r.profile = ProfileOut {1, "Robin", ""};
    r.series = SeriesResponse {{"d1", "d2"}, {MetricSeries {.metric = "steps", .values = {1.0, 2.0}}}};
    r.animal = AnimalEnvelope {7, AnimalState {animal, "n", "s", {}}};
    r.data = DataOverview {};
    r.lede = Lede {"steps", {}, 0, {}};
    return load_today(std::move(r), number);
}

TEST(TodayState, StaleResultIsDroppedAndFailureKeepsData)
{
    TodayState state;
    page::common::LocalDateTime now {2026, 12, 14, 9};
    // The second refresh supersedes the first, so the first refresh's answer is dropped and
    // loading continues.
    auto first = state.begin_refresh();
    auto second = state.begin_refresh();
    EXPECT_FALSE(apply(state, good(first, "fox"), now));
    EXPECT_TRUE(state.loading());
    EXPECT_TRUE(apply(state, good(second, "owl"), now));
    EXPECT_EQ(state.status(), FetchStatus::Loaded);
    EXPECT_EQ(state.data()->animal->animal, "owl");
    ASSERT_TRUE(state.data()->lede_series);

    auto third = state.begin_refresh();
    EXPECT_EQ(state.status(), FetchStatus::Refreshing);
    // A network failure for the current refresh sets Failed, keeps the shown data and flags
    // sources_failed.
    EXPECT_TRUE(apply(state, failed_message(api::PageClientError::network("down"), third), now));
    EXPECT_EQ(state.status(), FetchStatus::Failed);
    EXPECT_TRUE(state.has_data());
    EXPECT_EQ(state.data()->animal->animal, "owl");
    EXPECT_TRUE(state.data()->sources_failed);
    EXPECT_TRUE(state.data()->lede_series); // no series came, same lede: kept
}

TEST(TodayState, MissingAnimalKeepsOldAnimalAndFails)
{
    TodayState state;
    page::common::LocalDateTime now {2026, 12, 14, 9};
    apply(state, good(state.begin_refresh(), "fox"), now);
    auto message = good(state.begin_refresh(), "owl");
    // The animal part is missing, and the profile name is changed to show that other parts still
    // update.
    message.animal = std::unexpected(missing_part("animal"));
    message.profile->name = "Sam";
    apply(state, std::move(message), now);
    EXPECT_EQ(state.status(), FetchStatus::Failed);
    EXPECT_EQ(state.data()->animal->animal, "fox");
    EXPECT_EQ(state.data()->profile->name, "Sam");
}

TEST(TodayState, ResultAfterSignOutIsDropped)
{
    TodayState state;
    auto number = state.begin_refresh();
    // reset forgets the numbered refresh, so its late answer is ignored and nothing loads.
    state.reset();
    EXPECT_FALSE(apply(state, good(number, "fox"), {}));
    EXPECT_FALSE(state.data());
    EXPECT_EQ(state.status(), FetchStatus::NotLoaded);
}

} // namespace
} // namespace quendry::page::today
