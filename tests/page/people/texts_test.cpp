/*
 * Checks the text and view-model builders of the people page against decoded fixtures and
 * hand-made records. Dates, counts and durations become display strings, and each model function
 * takes a fetch status plus optional data and chooses banners, rows, footers and a phase from
 * them. A failure over held data keeps that data under a banner, while a failure with nothing held
 * shows only the banner. The last block checks that very large server counts stop at the uint64
 * maximum instead of wrapping.
 */
#include "core/record/codec.hpp"
#include "graphics/charts/summary.hpp"
#include "page/people/dates.hpp"
#include "page/people/directory.hpp"
#include "page/people/linking.hpp"
#include "page/people/patterns.hpp"
#include "page/people/person.hpp"
#include "support/fake_api.hpp"

#include <format>
#include <limits>

#include <gtest/gtest.h>

namespace quendry::page::people {
namespace {

using common::FetchStatus;

// Decodes a fixture and records a failure if it does not decode, then returns a default value so
// the rest of the test still runs.
template <typename T> T fixture(const char* name)
{
    auto value = core::record::decode<T>(test::api_fixture(name));
    EXPECT_TRUE(value) << name;
    return value ? *value : T {};
}

struct TextCase {
    std::string input;
    std::string expected;
};

// A valid YYYY-MM-DD at the start is formatted and anything after it is ignored, as with
// 2024-12-31 later; a month of 13, single-digit parts or non-date text come back unchanged.
TEST(PeopleDates, FormatIsoDate)
{
    for (const auto& [input, expected] : std::vector<TextCase> {{"2024-03-05", "5 Mar 2024"},
             {"2024-03-05T10:00:00Z", "5 Mar 2024"}, {"2024-12-31 later", "31 Dec 2024"}, {"2024-13-05", "2024-13-05"},
             {"soon", "soon"}, {"", ""}, {"2024-3-5", "2024-3-5"},
             // A cut inside a character would parse text the server never
             // wrote as a date.
             {"2024-03-0\xC3\xA9", "2024-03-0\xC3\xA9"}}) {
        EXPECT_EQ(format_iso_date(input), expected) << input;
    }
}

// month_year accepts only a bare date, so the timestamp comes back as given. capitalize_first
// turns underscores and hyphens into spaces and upper-cases the first letter with full case
// mapping, so ß becomes SS.
TEST(PeopleDates, MonthYearAndCapitalize)
{
    EXPECT_EQ(month_year("2024-01-08"), "Jan 2024");
    EXPECT_EQ(month_year("2024-01-08T00:00:00Z"), "2024-01-08T00:00:00Z");
    EXPECT_EQ(month_year(""), "");
    for (const auto& [input, expected] : std::vector<TextCase> {{"home_city", "Home city"}, {"e-mail", "E mail"},
             {"meeting_note", "Meeting note"}, {"", ""}, {"ßig", "SSig"}}) {
        EXPECT_EQ(capitalize_first(input), expected) << input;
    }
}

// One exchange is singular, more are plural, and zero replaces the whole line. The sources fixture
// has waiting counts 3, 0 and 2, giving 5 unresolved, and two sources with people, since the third
// has 0.
TEST(PeopleDirectoryTexts, RowsAndSideColumn)
{
    DirectoryCard card {.bond = "close", .momentum = "steady", .interaction_count = 1};
    EXPECT_EQ(exchange_summary(card), "close · steady · 1 exchange");
    card.interaction_count = 128;
    EXPECT_EQ(exchange_summary(card), "close · steady · 128 exchanges");
    card.interaction_count = 0;
    EXPECT_EQ(exchange_summary(card), "No recorded exchanges.");

    EXPECT_EQ(directory_totals_line(DirectoryTotals {.corpus = 57, .with_history = 41}),
        "57 people · 41 with recorded exchanges");
    EXPECT_FALSE(directory_totals_line(std::nullopt));
    EXPECT_EQ(linking_summary(std::nullopt), "Loading…");
    EXPECT_EQ(linking_summary(SourcesOverview {.ready = false}), "Not available right now.");
    EXPECT_EQ(linking_summary(fixture<SourcesOverview>("people/sources.json")), "2 sources vouch · 5 unresolved");
    EXPECT_EQ(ranking_caption(DirectoryPage {.lifetime_ordering = true}),
        "Ranked by lifetime activity, not scoped to the current filter.");
    EXPECT_EQ(ranking_caption(DirectoryPage {}), "Ranked by lifetime activity.");
}

// Three people give three person rows plus a fourth note row; the flag is true for person rows and
// false for the note, and ids follows the person rows in order. With Failed status the same rows
// stay under a banner.
TEST(PeopleDirectoryTexts, ModelOfAFullPage)
{
    auto page = fixture<DirectoryPage>("people/directory.json");
    auto model = directory_model(FetchStatus::Loaded, page, std::nullopt, 20);
    EXPECT_FALSE(model.empty);
    EXPECT_FALSE(model.banner);
    ASSERT_EQ(model.rows.size(), 4u);
    EXPECT_EQ(model.rows[0], (DirectoryRow {{"Ada Lovelace", "close · steady · 128 exchanges"}, true}));
    EXPECT_EQ(model.rows[3], (DirectoryRow {{"Showing the first 3. Narrow the name to see more."}, false}));
    EXPECT_EQ(model.ids, (std::vector<std::int64_t> {42, -7, 9}));
    EXPECT_EQ(model.totals, "57 people · 41 with recorded exchanges");
    EXPECT_EQ(model.origin, "Loading…");
    EXPECT_EQ(model.ordering, "Ranked by lifetime activity, not scoped to the current filter.");

    auto failed = directory_model(FetchStatus::Failed, page, std::nullopt, 20);
    EXPECT_EQ(failed.banner, "Showing your last search. Couldn't refresh — try Refresh above.");
    EXPECT_EQ(failed.rows.size(), 4u);
}

// With nothing loaded the model holds placeholder rows, 20 for a limit of 20 and still 1 for a
// limit of 0. A first failure shows only the banner. An empty directory on Loaded shows the
// welcome, while a name that matches no one shows a single note row.
TEST(PeopleDirectoryTexts, ModelWithoutPeople)
{
    auto waiting = directory_model(FetchStatus::NotLoaded, std::nullopt, std::nullopt, 20);
    EXPECT_EQ(waiting.rows, std::vector<DirectoryRow>(20));
    EXPECT_TRUE(waiting.ids.empty());
    EXPECT_EQ(directory_model(FetchStatus::NotLoaded, std::nullopt, std::nullopt, 0).rows.size(), 1u);

    auto first_failed = directory_model(FetchStatus::Failed, std::nullopt, std::nullopt, 20);
    EXPECT_EQ(first_failed.banner, "Couldn't refresh — try Refresh above.");
    EXPECT_TRUE(first_failed.rows.empty());
    EXPECT_EQ(first_failed.totals, "");
    EXPECT_EQ(first_failed.ordering, "");

    auto empty
        = directory_model(FetchStatus::Loaded, fixture<DirectoryPage>("people/directory-empty.json"), std::nullopt, 20);
    EXPECT_TRUE(empty.empty);
    EXPECT_TRUE(empty.keep_rows);
    // A failure shows the list under its banner, never the welcome.
    EXPECT_FALSE(
        directory_model(FetchStatus::Failed, fixture<DirectoryPage>("people/directory-empty.json"), std::nullopt, 20)
            .empty);

    auto no_match = directory_model(
        FetchStatus::Loaded, fixture<DirectoryPage>("people/directory-no-match.json"), std::nullopt, 20);
    EXPECT_FALSE(no_match.empty);
    EXPECT_EQ(no_match.rows, (std::vector<DirectoryRow> {{{"No one matches that name."}, false}}));
}

// The window counts both ends: 1 Jan to 31 Mar 2024 is 31 + 29 + 31 = 91 days, and the reversed
// window gives 1 - 31 + 1 = -29. Exchanges sum sent, received and undirected, 2 + 3 + 4 = 9, and a
// window start that is not a date drops the day clause.
TEST(PeoplePatternsTexts, TitleLine)
{
    Shape shape;
    shape.window = {"2024-01-01", "2024-03-31"};
    shape.reciprocity = {.sent = 1};
    shape.breadth.people_active = 1;
    EXPECT_EQ(patterns_title_line(shape), "1 dated exchange with 1 person over the last 91 days.");
    shape.window = {"2024-03-31", "2024-03-01"};
    shape.reciprocity = {.sent = 2, .received = 3, .undirected = 4};
    shape.breadth.people_active = 5;
    EXPECT_EQ(patterns_title_line(shape), "9 dated exchanges with 5 people over the last -29 days.");
    shape.window = {"January", "2024-03-01"};
    EXPECT_EQ(patterns_title_line(shape), "9 dated exchanges with 5 people.");
}

// 135 minutes is 2 h 15 min; a whole hour drops the minutes and under an hour shows minutes only.
// The people count is not made singular.
TEST(PeoplePatternsTexts, ReplyTimes)
{
    EXPECT_EQ(reply_time_text(true, 59, 1), "59 min across 1 people");
    EXPECT_EQ(reply_time_text(true, 60, 3), "1 h across 3 people");
    EXPECT_EQ(reply_time_text(true, 135, 14), "2 h 15 min across 14 people");
    EXPECT_EQ(reply_time_text(false, 135, 14), "not enough replies to time");
}

// The fixture's 410 + 388 + 12 = 810 exchanges match the title checked in ModelByPhase. A default
// Shape falls back to fixed texts in the timing and most-held rows.
TEST(PeoplePatternsTexts, RowsOfTheFixture)
{
    auto shape = fixture<Shape>("people/shape.json");
    auto rows = patterns_rows(shape);
    EXPECT_EQ(rows[0], (Row {"Reciprocity", "410 sent · 388 received · 12 with no direction"}));
    EXPECT_EQ(rows[1], (Row {"Who opens", "55 you · 61 them"}));
    EXPECT_EQ(rows[2], (Row {"Reply timing", "you 2 h 15 min across 14 people · them not enough replies to time"}));
    EXPECT_EQ(rows[3], (Row {"Breadth", "23 people · 19 in the window before"}));
    EXPECT_EQ(rows[4], (Row {"Most held", "Ada Lovelace · 61 days · 240 messages"}));
    EXPECT_EQ(rows[5], (Row {"Everyone else", "21 people · 170 days · 553 messages"}));
    EXPECT_EQ(portfolio_line(shape.portfolio), "9 labelled · 14 unlabelled");

    Shape bare;
    EXPECT_EQ(patterns_rows(bare)[2].subtitle, "Not enough replies to time yet.");
    EXPECT_EQ(patterns_rows(bare)[4].subtitle, "Nobody yet.");
    EXPECT_EQ(portfolio_line(std::nullopt), "You have not told us the kinds.");
}

// NotLoaded waits with six blank rows and no chart; Failed with nothing held, or a quiet shape, is
// Empty. Refreshing over held data shows content with no banner, and the caption is the chart's
// own description.
TEST(PeoplePatternsTexts, ModelByPhase)
{
    auto waiting = patterns_model(FetchStatus::NotLoaded, std::nullopt);
    EXPECT_EQ(waiting.phase, PatternsPhase::Waiting);
    EXPECT_EQ(waiting.rows, std::vector<Row>(6));
    EXPECT_FALSE(waiting.chart);

    auto failed_first = patterns_model(FetchStatus::Failed, std::nullopt);
    EXPECT_EQ(failed_first.phase, PatternsPhase::Empty);
    EXPECT_EQ(failed_first.banner, "Couldn't refresh — try Refresh above.");
    EXPECT_TRUE(failed_first.rows.empty());
    EXPECT_EQ(
        patterns_model(FetchStatus::Loaded, fixture<Shape>("people/shape-quiet.json")).phase, PatternsPhase::Empty);

    auto content = patterns_model(FetchStatus::Refreshing, fixture<Shape>("people/shape.json"));
    EXPECT_EQ(content.phase, PatternsPhase::Content);
    EXPECT_FALSE(content.banner);
    EXPECT_EQ(content.title, "810 dated exchanges with 23 people over the last 91 days.");
    ASSERT_TRUE(content.chart);
    EXPECT_EQ(content.chart->values, (graphics::charts::Series {58.0, 66.0, 32.0, 77.0}));
    EXPECT_EQ(content.chart->days.front(), "2024-03-04");
    EXPECT_EQ(content.caption, content.chart_texts.description);
    EXPECT_EQ(content.rows.size(), 6u);
    EXPECT_EQ(content.footer, "9 labelled · 14 unlabelled");
}

// Durations split into hours and minutes as in ReplyTimes, with 0 and negative values shown as
// minutes. The span passes both ends through month_year, so a timestamp end stays raw and an empty
// span leaves blanks around the dash. 90 minutes is 1 h 30 min.
TEST(PeopleRhythmTexts, ReplyTiming)
{
    LatencySpan span {"2024-01-08", "2024-03-25"};
    EXPECT_EQ(reply_timing_text(45, 1, span), "45 min · 1 reply, Jan 2024 – Mar 2024");
    struct Case {
        std::int64_t minutes;
        const char* duration;
    };
    for (auto [minutes, duration] : {Case {125, "2 h 5 min"}, Case {120, "2 h"}, Case {60, "1 h"}, Case {59, "59 min"},
             Case {0, "0 min"}, Case {-3, "-3 min"}}) {
        EXPECT_EQ(reply_timing_text(minutes, 14, span), std::string(duration) + " · 14 replies, Jan 2024 – Mar 2024");
    }
    EXPECT_EQ(reply_timing_text(std::nullopt, 7, span), "Not enough replies to time yet.");
    EXPECT_EQ(span_text({"2024-01-08T00:00:00Z", "2024-03-25"}), "2024-01-08T00:00:00Z – Mar 2024");
    EXPECT_EQ(reply_timing_text(5, 2, {}), "5 min · 2 replies,  – ");
    EXPECT_EQ(my_reply_text(std::nullopt), "Not enough replies to time yet.");
    EXPECT_EQ(their_reply_text(PersonLatency {.them_p50_minutes = 90, .them_n = 3}), "1 h 30 min · 3 replies,  – ");
}

// The typical week is the rounded mean: 11 / 3 ≈ 3.67 rounds to 4 and 3 / 2 = 1.5 rounds up to 2.
// No weeks gives the summary of no counts.
TEST(PeopleRhythmTexts, WeeklyTypicalIsTheRoundedMean)
{
    auto texts_for = [](std::vector<std::uint64_t> totals) {
        RhythmWindow rhythm;
        for (auto total : totals)
            rhythm.rhythm.push_back({"w", total, 0});
        return rhythm_exchange_summary(rhythm);
    };
    std::vector<std::string> three(3, "w");
    EXPECT_EQ(texts_for({3, 4, 4}), graphics::charts::summary_texts_for_counts("Weekly exchange", three, 4, 4));
    std::vector<std::string> two(2, "w");
    EXPECT_EQ(texts_for({1, 2}), graphics::charts::summary_texts_for_counts("Weekly exchange", two, 2, 2));
    EXPECT_EQ(texts_for({}), graphics::charts::summary_texts_for_counts("Weekly exchange", {}, {}, {}));
}

// The vouch phrase agrees in number: none, 1 source vouches, 12 sources vouch. Empty status and
// kind still keep their separators.
TEST(PeoplePersonTexts, SummaryLine)
{
    PersonCard card;
    card.person.status = "active";
    card.person.entity_kind = "person";
    EXPECT_EQ(person_summary_line(card), "active · person · no source vouches for this person yet");
    card.identity.source_count = 1;
    EXPECT_EQ(person_summary_line(card), "active · person · 1 source vouches for this person");
    card.identity.source_count = 12;
    EXPECT_EQ(person_summary_line(card), "active · person · 12 sources vouch for this person");
    EXPECT_EQ(person_summary_line(PersonCard {}), " ·  · no source vouches for this person yet");
}

// The fixture card has four facts but the third has no value, so three recorded rows appear, one
// of them with an empty key. Evidence dates are formatted, kept raw or left blank, and the
// exchange rows end with both reply timings.
TEST(PeoplePersonTexts, ModelOfTheFixtures)
{
    auto card = fixture<PersonCard>("people/card.json");
    auto rhythm = fixture<RhythmWindow>("people/rhythm.json");
    auto model = person_model(FetchStatus::Loaded, card, FetchStatus::Loaded, rhythm);
    EXPECT_FALSE(model.banner);
    EXPECT_EQ(model.title, "active · person · 12 sources vouch for this person");
    EXPECT_EQ(model.recorded,
        (std::vector<Row> {{"Home city", "Lyon"}, {"E mail", "ada@example.org"}, {"", "met at the conference"}}));
    EXPECT_EQ(
        model.evidence, (std::vector<Row> {{"5 Mar 2024", "Meeting note"}, {"soon", "Message thread"}, {"", "Call"}}));
    ASSERT_EQ(model.exchange.size(), 7u);
    EXPECT_EQ(model.exchange[0], (Row {"Sent", "60"}));
    EXPECT_EQ(model.exchange[4], (Row {"They opened", "14"}));
    EXPECT_EQ(model.exchange[5], (Row {"Your reply", "45 min · 1 reply, Jan 2024 – Mar 2024"}));
    EXPECT_EQ(model.exchange[6], (Row {"Their reply", "2 h 5 min · 14 replies, Jan 2024 – Mar 2024"}));
    ASSERT_TRUE(model.chart);
    EXPECT_EQ(model.chart->values, (graphics::charts::Series {3.0, 4.0, 4.0}));
    EXPECT_EQ(model.footer, "");
}

// Nothing recorded yet. shows only when the card is Loaded; a Refreshing or Failed card status
// shows no footer over the same bare card. A card holding only a valueless fact shows no recorded
// rows and no footer either.
TEST(PeoplePersonTexts, FooterOnlyForACardOfThisRequest)
{
    auto bare = fixture<PersonCard>("people/card-bare.json");
    auto loaded = person_model(FetchStatus::Loaded, bare, FetchStatus::Failed, std::nullopt);
    EXPECT_EQ(loaded.banner, "Couldn't refresh — try Refresh above.");
    EXPECT_EQ(loaded.footer, "Nothing recorded yet.");
    EXPECT_TRUE(loaded.exchange.empty());
    EXPECT_FALSE(loaded.chart);
    EXPECT_EQ(person_model(FetchStatus::Refreshing, bare, FetchStatus::Refreshing, std::nullopt).footer, "");
    EXPECT_EQ(person_model(FetchStatus::Failed, bare, FetchStatus::Loaded, std::nullopt).footer, "");

    PersonCard valueless;
    valueless.facts.push_back({.id = 1, .property_key = "birthday"});
    auto model = person_model(FetchStatus::Loaded, valueless, FetchStatus::Loaded, std::nullopt);
    EXPECT_TRUE(model.recorded.empty());
    EXPECT_EQ(model.footer, "");

    auto nothing = person_model(FetchStatus::NotLoaded, std::nullopt, FetchStatus::NotLoaded, std::nullopt);
    EXPECT_FALSE(nothing.banner);
    EXPECT_EQ(nothing.title, "");
    EXPECT_TRUE(nothing.recorded.empty() && nothing.evidence.empty() && nothing.exchange.empty());
}

// The waiting count is left out when zero. With no data the page is loading or error and a failure
// has no banner, while a failure over held sources shows them under one. Nothing is waiting. needs
// Loaded status and 0 waiting in total, which the sources fixture, at 5, lacks; a list that is not
// ready shows no rows.
TEST(PeopleLinkingTexts, CountLineAndModel)
{
    EXPECT_EQ(linking_count_line(3, 0), "3 people");
    EXPECT_EQ(linking_count_line(3, 2), "3 people · 2 waiting");
    auto label = [](std::string_view key) { return "<" + std::string(key) + ">"; };

    EXPECT_EQ(linking_model(FetchStatus::NotLoaded, std::nullopt, label).page, "loading");
    EXPECT_EQ(linking_model(FetchStatus::Failed, std::nullopt, label).page, "error");
    EXPECT_FALSE(linking_model(FetchStatus::Failed, std::nullopt, label).banner);

    auto sources = fixture<SourcesOverview>("people/sources.json");
    auto loaded = linking_model(FetchStatus::Failed, sources, label);
    EXPECT_EQ(loaded.page, "loaded");
    EXPECT_EQ(loaded.banner, "Couldn't refresh — try Refresh above.");
    EXPECT_EQ(loaded.rows,
        (std::vector<Row> {{"<apple_contacts>", "40 people · 3 waiting"}, {"<whatsapp>", "25 people"},
            {"<mystery_box>", "0 people · 2 waiting"}}));
    EXPECT_EQ(loaded.footer, "");

    auto settled = linking_model(FetchStatus::Loaded, fixture<SourcesOverview>("people/sources-array.json"), label);
    EXPECT_EQ(settled.footer, "Nothing is waiting.");
    EXPECT_EQ(linking_model(FetchStatus::Loaded, SourcesOverview {.ready = true}, label).footer, "Nothing is waiting.");

    auto not_ready
        = linking_model(FetchStatus::Loaded, fixture<SourcesOverview>("people/sources-not-ready.json"), label);
    EXPECT_EQ(not_ready.page, "not_ready");
    EXPECT_TRUE(not_ready.rows.empty());
    EXPECT_EQ(not_ready.footer, "");
}

} // namespace
} // namespace quendry::page::people

namespace quendry::page::people {
namespace {

// Sums of counts stop at the uint64 maximum: the maximum plus 2 waiting stays at the maximum, as
// does the maximum sent plus 1 received, and a week at the maximum charts as that value converted
// to double.
TEST(PeopleCounts, HugeServerCountsStopAtTheTopInsteadOfWrapping)
{
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    SourcesOverview overview {.ready = true, .sources = {{.people = 1, .waiting = top}, {.people = 1, .waiting = 2}}};
    EXPECT_EQ(total_waiting(overview), top);
    EXPECT_EQ(linking_summary(overview), std::format("2 sources vouch · {} unresolved", top));

    Shape shape;
    shape.reciprocity = {.sent = top, .received = 1};
    shape.breadth.people_active = 2;
    EXPECT_EQ(patterns_title_line(shape), std::format("{} dated exchanges with 2 people.", top));
    auto chart = weekly_exchange_model({{"2024-01-01", top, 5}});
    EXPECT_EQ(chart.values, (graphics::charts::Series {static_cast<double>(top)}));
}

} // namespace
} // namespace quendry::page::people
