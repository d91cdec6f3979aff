/*
 * Tests how compose_twin and the per-section composers turn a TwinPage, a FetchStatus, a boolean
 * and a FindingsSummary into the text of the understory screen. The boolean is false in the tests
 * with no earlier page and true in those that had one. loaded() builds a page with every section
 * filled in. Tests then set the *_failed flags, clear optional parts or change the status to check
 * each state: loading, loaded, first failure, failure after a success, and an empty account. The
 * two stale strings are the refresh-failure notice, either appended to a section's own text or as
 * a row or detail by itself. The last tests check which suggested questions ask_prompts gives and
 * in what order.
 */
#include "page/understory/texts.hpp"
#include "page/understory/twin_view.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory {
namespace {

// Appended, with a leading space and parentheses, to a section's main text when that section
// failed.
const std::string STALE_TAIL = " (Couldn't refresh — try Refresh above.)";
// The same notice as a row or detail line by itself.
const std::string STALE_LINE = "Couldn't refresh — try Refresh above.";

class UnderstoryView : public test::IsolatedTest {
protected:
    void SetUp() override { env.set("TZ", "America/New_York"); }

    // kind is always "k". origin defaults to empty, which tests use for memories with no detail
    // line.
    static MemoryFact memory(std::string content, std::string ts, std::string origin = {})
    {
        return MemoryFact {
            .kind = "k", .content = std::move(content), .origin = std::move(origin), .ts = std::move(ts)};
    }
    // The memory at 13:00Z is 08:00 on Saturday 12 December in New York. The readings are out of
    // order on purpose, to check sorting. The single day is unsettled, so its row gets "so far
    // today".
    static TwinPage loaded()
    {
        TwinPage page;
        page.animal = AnimalState {
            .animal = "otter", .name = "Otter", .state = "Playful", .reasons = {"steps up", "slept well"}};
        page.story = StoryOut {.content = "A quiet week.", .updated_at = "2026-12-12T21:15:00+01:00"};
        page.current_memories = {memory("Walks", "2026-12-12T13:00:00Z", "from your steps")};
        page.readings = {{"steps", 8421.2}, {"Resting heart rate", 61.4}, {"hrv", 48}};
        page.place = Place {.label = "Home", .recorded_on = "2026-12-12T18:00:00-05:00"};
        page.days = {LedgerDay {.date = "2026-12-13", .name = "Otter", .state = "Playful", .settled = false}};
        return page;
    }
};

TEST_F(UnderstoryView, BeforeTheFirstOutcomeEverySectionIsLoading)
{
    // With no page and NotLoaded, each section shows a loading state. Days shows three empty
    // placeholder rows, and there is no retry and no prompts.
    auto view = compose_twin(std::nullopt, FetchStatus::NotLoaded, false, {});
    EXPECT_FALSE(view.banner);
    EXPECT_EQ(view.header.mode, HeaderMode::NoPage);
    EXPECT_FALSE(view.header.artwork);
    EXPECT_EQ(view.header.title, "");
    EXPECT_EQ(view.header.subtitle, "Loading…");
    EXPECT_EQ(view.story.text, "Loading…");
    EXPECT_FALSE(view.story.updated);
    EXPECT_EQ(view.memories, (std::vector<MemoryGroup> {{std::nullopt, {{"Loading…"}}}}));
    EXPECT_FALSE(view.earlier.visible);
    EXPECT_EQ(view.days.rows, std::vector<RowText>(3));
    EXPECT_FALSE(view.days.retry);
    EXPECT_EQ(view.readings, (std::vector<RowText> {{"Loading…"}}));
    EXPECT_EQ(view.place.title, "Loading…");
    EXPECT_EQ(view.place.detail, "");
    EXPECT_TRUE(view.prompts.empty());
}

TEST_F(UnderstoryView, LoadedPage)
{
    // Every section shows its data. The story's 21:15 at +01:00 still falls on 12 December.
    auto view = compose_twin(loaded(), FetchStatus::Loaded, true, {});
    EXPECT_FALSE(view.banner);
    EXPECT_EQ(view.header.mode, HeaderMode::Animal);
    EXPECT_EQ(view.header.artwork, "otter");
    EXPECT_EQ(view.header.title, "Otter");
    EXPECT_EQ(view.header.subtitle, "Playful");
    EXPECT_EQ(view.header.line, "steps up · slept well");
    EXPECT_EQ(view.story.text, "A quiet week.");
    EXPECT_EQ(view.story.updated, "Updated on December 12, 2026.");
    EXPECT_EQ(
        view.memories, (std::vector<MemoryGroup> {{"Saturday, December 12, 2026", {{"Walks", "from your steps"}}}}));
    // Byte order: capitals first; no decimals.
    EXPECT_EQ(view.readings, (std::vector<RowText> {{"Resting heart rate", "61"}, {"hrv", "48"}, {"steps", "8421"}}));
    EXPECT_EQ(view.place.title, "Home");
    EXPECT_EQ(view.place.detail, "Recorded on December 12, 2026.");
    // 2026-12-13 is a Sunday, and settled = false adds the "so far today" suffix.
    EXPECT_EQ(view.days.rows, (std::vector<RowText> {{"Sunday, December 13, 2026", "Otter · Playful · so far today"}}));
}

TEST_F(UnderstoryView, FirstTotalFailureShowsEveryStaleTextAndNoBanner)
{
    TwinPage page;
    page.animal_failed = page.story_failed = page.memories_failed = page.readings_failed = page.place_failed
        = page.days_failed = true;
    // On a failed first load, each section shows its empty-state text with the stale tail.
    // Readings and place put the notice on a line of its own. Days shows a load error with retry,
    // and no banner appears.
    auto view = compose_twin(page, FetchStatus::Failed, false, {});
    EXPECT_FALSE(view.banner);
    EXPECT_EQ(view.header.subtitle, "No animal today." + STALE_TAIL);
    EXPECT_EQ(view.story.text, "Not written yet." + STALE_TAIL);
    EXPECT_EQ(view.memories, (std::vector<MemoryGroup> {{std::nullopt, {{"Nothing remembered yet." + STALE_TAIL}}}}));
    EXPECT_EQ(view.readings, (std::vector<RowText> {{STALE_LINE}}));
    EXPECT_EQ(view.place.title, "No place on file.");
    EXPECT_EQ(view.place.detail, STALE_LINE);
    EXPECT_EQ(view.days.rows, (std::vector<RowText> {{"Couldn't load your days."}}));
    EXPECT_TRUE(view.days.retry);
    EXPECT_TRUE(view.prompts.empty());
}

TEST_F(UnderstoryView, FailureAfterSuccessKeepsDataUnderTheBanner)
{
    auto page = loaded();
    page.animal_failed = page.story_failed = page.memories_failed = page.readings_failed = page.place_failed
        = page.days_failed = true;
    // After an earlier success, the banner appears and the header switches to Failed mode but
    // keeps the animal's name. Each section keeps its data and adds the notice.
    auto view = compose_twin(page, FetchStatus::Failed, true, {.first_headline = "x"});
    EXPECT_EQ(view.banner, "Could not refresh. Showing your last update.");
    EXPECT_EQ(view.header.mode, HeaderMode::Failed);
    EXPECT_EQ(view.header.title, "Otter");
    EXPECT_EQ(view.header.subtitle, "Playful" + STALE_TAIL);
    EXPECT_EQ(view.story.text, "A quiet week." + STALE_TAIL);
    // Kept memories by content only, no origins or day headings.
    EXPECT_EQ(
        view.memories, (std::vector<MemoryGroup> {{std::nullopt, {{"Walks"}, {"Couldn't refresh." + STALE_TAIL}}}}));
    // Three kept readings plus the stale line make four rows.
    EXPECT_EQ(view.readings.back(), RowText {STALE_LINE});
    EXPECT_EQ(view.readings.size(), 4u);
    // The recorded line and the stale line are joined by a single space.
    EXPECT_EQ(view.place.detail, "Recorded on December 12, 2026. " + STALE_LINE);
    // The kept day plus the stale row make two rows. Because rows exist, no retry is offered.
    EXPECT_EQ(view.days.rows.size(), 2u);
    EXPECT_EQ(view.days.rows.back(), RowText {STALE_LINE});
    EXPECT_FALSE(view.days.retry);
    EXPECT_TRUE(view.prompts.empty());
}

TEST_F(UnderstoryView, EmptyAccount)
{
    TwinPage page;
    page.story = StoryOut {};
    // An empty account with Loaded status gives each section's empty text without any stale
    // notice. The prompts are only the two fallback questions.
    auto view = compose_twin(page, FetchStatus::Loaded, true, {});
    EXPECT_EQ(view.header.mode, HeaderMode::NoAnimal);
    EXPECT_EQ(view.header.subtitle, "No animal today.");
    EXPECT_EQ(view.story.text, "Not written yet.");
    EXPECT_EQ(view.memories, (std::vector<MemoryGroup> {{std::nullopt, {{"Nothing remembered yet."}}}}));
    EXPECT_EQ(view.readings, (std::vector<RowText> {{"No readings yet."}}));
    EXPECT_EQ(view.place.title, "No place on file.");
    EXPECT_EQ(view.place.detail, "");
    EXPECT_EQ(view.days.rows, (std::vector<RowText> {{"No days yet"}}));
    EXPECT_FALSE(view.days.retry);
    // Only the fallbacks.
    ASSERT_EQ(view.prompts.size(), 2u);
    EXPECT_EQ(view.prompts[0].text(), "What patterns have been showing up lately?");
}

TEST_F(UnderstoryView, StoryCases)
{
    auto page = loaded();
    page.story = StoryOut {.entries = {StoryEntry {}, StoryEntry {}}};
    // A story whose entries are present but whose content is empty yields an empty text, not the
    // placeholder.
    EXPECT_EQ(compose_story(page).text, "");
    page.story_failed = true;
    // Once story_failed is set, the same page shows the placeholder with the stale tail instead.
    EXPECT_EQ(compose_story(page).text, "Not written yet." + STALE_TAIL);
    page.story.reset();
    page.story_failed = false;
    EXPECT_EQ(compose_story(page).text, "Not written yet.");
    // With no story at all there is also no updated line.
    EXPECT_FALSE(compose_story(page).updated);
}

TEST_F(UnderstoryView, AnimalWithoutStateShowsNoAnimalTodayBesideItsName)
{
    auto page = loaded();
    // An empty state alone changes the subtitle. The name and artwork still show.
    page.animal->state = "";
    auto header = compose_header(page);
    EXPECT_EQ(header.subtitle, "No animal today.");
    EXPECT_EQ(header.title, "Otter");
    EXPECT_EQ(header.artwork, "otter");
}

TEST_F(UnderstoryView, MemoriesGroupByAdjacentLocalDay)
{
    auto page = loaded();
    // 3 March, 3 March, 4 March, 3 March in New York; 04:00Z on the 4th is
    // still the 3rd there.
    page.current_memories = {memory("a", "2026-03-03T15:00:00Z"), memory("b", "2026-03-04T04:00:00Z", "o"),
        memory("c", "2026-03-04T15:00:00Z"), memory("d", "2026-03-03T12:00:00-05:00"), memory("e", "bad"),
        memory("f", "worse")};
    // Only neighbouring memories on the same local day share a group, so "d" opens a second 3
    // March group after the 4 March one. "b" shows its origin as the detail. The two unreadable
    // timestamps end up together in one group with no heading.
    EXPECT_EQ(compose_memories(page),
        (std::vector<MemoryGroup> {{"Tuesday, March 3, 2026", {{"a"}, {"b", "o"}}},
            {"Wednesday, March 4, 2026", {{"c"}}}, {"Tuesday, March 3, 2026", {{"d"}}},
            {std::nullopt, {{"e"}, {"f"}}}}));
}

TEST_F(UnderstoryView, EarlierMemories)
{
    auto page = loaded();
    // With no earlier memories, the section is hidden.
    EXPECT_FALSE(compose_earlier(page).visible);
    page.earlier_memories = {MemoryFact {.content = "Ran", .ended_at = "2026-11-30T17:00:00Z"},
        MemoryFact {.content = "Coffee", .superseded_by = 3}};
    page.memories_failed = true; // does not touch this list
    auto earlier = compose_earlier(page);
    EXPECT_TRUE(earlier.visible);
    // The count is singular for one memory and plural otherwise. 17:00Z on 30 November is noon
    // that day in New York.
    EXPECT_EQ(earlier.subtitle, "2 earlier memories");
    EXPECT_EQ(earlier.rows, (std::vector<RowText> {{"Ran", "Ended on November 30, 2026"}, {"Coffee", "Replaced"}}));
    page.earlier_memories.pop_back();
    EXPECT_EQ(compose_earlier(page).subtitle, "1 earlier memory");
}

TEST_F(UnderstoryView, DaysListWithNoteAndStaleRow)
{
    auto page = loaded();
    // Ninety days, with a start date before 2026-09-15, add the note as a 91st row.
    page.days.assign(90, LedgerDay {.date = "2026-09-15", .name = "Fox", .state = "Calm", .settled = true});
    page.started_on = "2026-01-01";
    auto days = compose_days(page);
    ASSERT_EQ(days.rows.size(), 91u);
    EXPECT_EQ(days.rows.back(), RowText {"Showing your latest 90 days."});
    page.days_failed = true;
    days = compose_days(page);
    // When days failed, the stale row comes after the note, and retry stays off because rows
    // exist.
    ASSERT_EQ(days.rows.size(), 92u);
    EXPECT_EQ(days.rows[90], RowText {"Showing your latest 90 days."});
    EXPECT_EQ(days.rows[91], RowText {STALE_LINE});
    EXPECT_FALSE(days.retry);
}

TEST_F(UnderstoryView, PlaceWithUnreadableTimeAndFailedPlace)
{
    auto page = loaded();
    page.place->recorded_on = "yesterday";
    // An unreadable time and a missing time give the same "not when" detail. A failed place
    // appends the stale line after a space.
    EXPECT_EQ(compose_place(page).detail, "Recorded, but not when.");
    page.place->recorded_on.reset();
    page.place_failed = true;
    EXPECT_EQ(compose_place(page).detail, "Recorded, but not when. " + STALE_LINE);
}

// name and reasons replace those of the loaded animal. expected is the exact list of prompt texts,
// in order.
struct PromptCase {
    const char* name;
    std::vector<std::string> reasons;
    FindingsSummary findings;
    std::vector<std::string> expected;
};

class UnderstoryPrompts : public UnderstoryView, public ::testing::WithParamInterface<PromptCase> { };

// Both ask_prompts arguments are fixed at Loaded and true, so only name, reasons and findings vary
// between cases.
TEST_P(UnderstoryPrompts, OwnQuestionsFirstThenFallbacks)
{
    auto page = loaded();
    page.animal->name = GetParam().name;
    page.animal->reasons = GetParam().reasons;
    std::vector<std::string> texts;
    for (const auto& prompt : ask_prompts(page, FetchStatus::Loaded, true, GetParam().findings))
        texts.push_back(prompt.text());
    EXPECT_EQ(texts, GetParam().expected);
}

// Order: the animal question first (lowercased name after "a", with any reasons after a dash and
// joined by commas), then the findings headline, then the gathering count as given. The fallback
// questions fill the remaining places, making three in each case here. With a headline and a
// count, no fallback remains.
INSTANTIATE_TEST_SUITE_P(Cases, UnderstoryPrompts,
    ::testing::Values(PromptCase {"Otter", {}, {},
                          {"Why am I an otter today?", "What patterns have been showing up lately?",
                              "What has changed since last month?"}},
        PromptCase {"Heron", {"steps up", "slept well"}, {.first_headline = "You sleep longer", .gathering = 1},
            {"Why am I a heron today — steps up, slept well?",
                "Tell me why this showed up in Understory: “You sleep longer.”",
                "1 connections are still gathering evidence. What would settle them?"}},
        PromptCase {"Élan", {}, {.gathering = 4},
            {"Why am I a élan today?", "4 connections are still gathering evidence. What would settle them?",
                "What patterns have been showing up lately?"}}));

TEST_F(UnderstoryView, NoAnimalQuestionWhenTheAnimalWasNotDelivered)
{
    auto page = loaded();
    page.animal_failed = true;
    // A failed animal drops its question, leaving the two fallbacks. Refreshing with the boolean
    // false gives no prompts at all.
    auto prompts = ask_prompts(page, FetchStatus::Loaded, true, {});
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].text(), "What patterns have been showing up lately?");
    EXPECT_TRUE(ask_prompts(page, FetchStatus::Refreshing, false, {}).empty());
}

} // namespace
} // namespace quendry::page::understory
