/*
 * Decodes API fixtures and inline JSON into the people page's record types with
 * core::record::decode and checks the resulting fields. Missing members take their defaults and
 * null clears nullable ones, while a wrongly typed member, a repeated key, a fraction for an
 * integer or a negative count makes the whole decode fail rather than skipping the bad part.
 */
#include "core/record/codec.hpp"
#include "page/people/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::people {
namespace {

using core::record::decode;

// The second person's id is negative and the third has no identity members at all, so its summary
// equals the default.
TEST(PeopleRecords, DirectoryFixtureKeepsIdentityKeysOfEachCard)
{
    auto page = decode<DirectoryPage>(test::api_fixture("people/directory.json"));
    ASSERT_TRUE(page) << page.error().message();
    ASSERT_EQ(page->people.size(), 3u);
    const auto& ada = page->people[0];
    EXPECT_EQ(ada.id, 42);
    EXPECT_EQ(ada.exchange, (Exchange {60, 68, "two_way"}));
    EXPECT_EQ(ada.identity.identity_count, 3u);
    EXPECT_EQ(ada.identity.source_count, 2u);
    EXPECT_EQ(ada.identity.source_context, (std::vector<SourceContextEntry> {{"apple_contacts", 2}, {"whatsapp", 1}}));
    EXPECT_FALSE(ada.structured_line);
    EXPECT_EQ(page->people[1].id, -7);
    EXPECT_EQ(page->people[1].identity, (IdentitySummary {0, 1, {}}));
    EXPECT_EQ(page->people[2].identity, IdentitySummary {});
    EXPECT_EQ(page->next_cursor, "c2");
    ASSERT_TRUE(page->totals);
    EXPECT_EQ(page->totals->corpus, 57u);
}

// The third fact has no value and the third block has no start date, and both decode as absent
// rather than failing the card.
TEST(PeopleRecords, CardFixtureCountsEdgesAndFeedsItsSummary)
{
    auto card = decode<PersonCard>(test::api_fixture("people/card.json"));
    ASSERT_TRUE(card) << card.error().message();
    EXPECT_EQ(card->person.id, 42);
    EXPECT_EQ(card->edges.count, 3u);
    EXPECT_EQ(card->facts.size(), 4u);
    EXPECT_FALSE(card->facts[2].value);
    EXPECT_EQ(card->facts[0].confidence, 0.9);
    EXPECT_EQ(card->labels.at("circle"), "work");
    EXPECT_FALSE(card->projection.recent_at);
    EXPECT_EQ(card->identity.source_count, 12u);
    EXPECT_EQ(card->identity.source_context.size(), 1u);
    EXPECT_EQ(card->blocks[2].started_at, std::nullopt);
}

// An empty object decodes to a value equal to a default-constructed record of each type, with
// nullable parts absent.
TEST(PeopleRecords, EmptyObjectsTakeTheirDefaults)
{
    auto page = decode<DirectoryPage>("{}");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, DirectoryPage {});
    auto shape = decode<Shape>("{}");
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, Shape {});
    EXPECT_FALSE(shape->latency);
    EXPECT_FALSE(shape->portfolio);
    auto card = decode<PersonCard>("{}");
    ASSERT_TRUE(card);
    EXPECT_EQ(*card, PersonCard {});
    auto rhythm = decode<RhythmWindow>("{}");
    ASSERT_TRUE(rhythm);
    EXPECT_EQ(*rhythm, RhythmWindow {});
    auto overview = decode<SourcesOverview>("{}");
    ASSERT_TRUE(overview);
    EXPECT_FALSE(overview->ready);
    EXPECT_TRUE(overview->sources.empty());
}

// The sources list is accepted both in an object form and in an array form.
TEST(PeopleRecords, SourcesComeAsObjectOrArray)
{
    auto object = decode<SourcesOverview>(test::api_fixture("people/sources.json"));
    ASSERT_TRUE(object) << object.error().message();
    EXPECT_TRUE(object->ready);
    ASSERT_EQ(object->sources.size(), 3u);
    EXPECT_EQ(object->sources[1].waiting, 0u);
    auto array = decode<SourcesOverview>(test::api_fixture("people/sources-array.json"));
    ASSERT_TRUE(array) << array.error().message();
    EXPECT_TRUE(array->ready);
    ASSERT_EQ(array->sources.size(), 2u);
    EXPECT_EQ(array->sources[1], (SourceSummary {"whatsapp", "messages", 2, 0}));
}

// Null leaves a nullable member absent and a missing count becomes 0; reply medians are signed, so
// -3 is kept.
TEST(PeopleRecords, NullableMembersTakeNull)
{
    auto shape
        = decode<Shape>(R"({"latency":{"me_p50_minutes":null,"me_people":4,"them_p50_minutes":30},"portfolio":null})");
    ASSERT_TRUE(shape) << shape.error().message();
    ASSERT_TRUE(shape->latency);
    EXPECT_FALSE(shape->latency->me_p50_minutes);
    EXPECT_EQ(shape->latency->me_people, 4u);
    EXPECT_EQ(shape->latency->them_p50_minutes, 30);
    EXPECT_FALSE(shape->portfolio);

    auto rhythm = decode<RhythmWindow>(R"({"latency":{"me_p50_minutes":-3,"them_n":2}})");
    ASSERT_TRUE(rhythm) << rhythm.error().message();
    EXPECT_EQ(rhythm->latency->me_p50_minutes, -3);
    EXPECT_EQ(rhythm->latency->me_n, 0u);
    EXPECT_FALSE(decode<RhythmWindow>(R"({"latency":null})")->latency);
}

// A body that must be refused, with the reason printed if it decodes anyway.
struct Refused {
    const char* what;
    const char* body;
};

class RefusedCard : public testing::TestWithParam<Refused> { };

// Each body breaks one rule, and the whole card decode must fail.
TEST_P(RefusedCard, WholeAnswerIsMalformed)
{
    EXPECT_FALSE(decode<PersonCard>(GetParam().body)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(PeopleRecords, RefusedCard,
    testing::Values(Refused {"an array instead of an object", "[]"},
        Refused {"a label value that is a number", R"({"labels":{"a":"x","b":3}})"},
        Refused {"a null name", R"({"person":{"name":null}})"},
        Refused {"a repeated top-level member", R"({"source_count":1,"source_count":2})"},
        Refused {"a repeated member inside", R"({"person":{"id":1,"id":2}})"},
        Refused {"a fraction for an integer", R"({"person":{"id":1.5}})"},
        Refused {"a negative count", R"({"projection":{"interaction_count":-1}})"},
        Refused {"a summary key of the wrong type", R"({"source_count":"3"})"},
        Refused {"a block date that is a number", R"({"blocks":[{"started_at":5}]})"}));

class RefusedRhythm : public testing::TestWithParam<Refused> { };

// Minute medians must be whole numbers, counts cannot be negative, and week starts and the
// coverage list cannot be null.
TEST_P(RefusedRhythm, WholeAnswerIsMalformed)
{
    EXPECT_FALSE(decode<RhythmWindow>(GetParam().body)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(PeopleRecords, RefusedRhythm,
    testing::Values(Refused {"a fractional median", R"({"latency":{"me_p50_minutes":12.5}})"},
        Refused {"a negative sent count", R"({"reciprocity":{"sent":-1}})"},
        Refused {"a negative weekly count", R"({"rhythm":[{"week_start":"2024-01-01","sent":-1}]})"},
        Refused {"a null week start", R"({"rhythm":[{"week_start":null}]})"},
        Refused {"a null coverage list", R"({"coverage":null})"}));

// One bad card or a wrongly typed top-level member fails the whole page, while unknown members
// such as surprise are ignored and a card without an id gets 0.
TEST(PeopleRecords, DirectoryCardsAreRefusedWhole)
{
    EXPECT_FALSE(decode<DirectoryPage>(R"({"people":[{"id":1,"name":null}]})"));
    EXPECT_FALSE(decode<DirectoryPage>(R"({"people":[{"id":1,"source_count":-2}]})"));
    EXPECT_FALSE(decode<DirectoryPage>(R"({"has_any_history":"yes"})"));
    auto unnamed = decode<DirectoryPage>(R"({"people":[{"name":"No id","surprise":[1,{"x":2}]}]})");
    ASSERT_TRUE(unnamed) << unnamed.error().message();
    EXPECT_EQ(unnamed->people[0].id, 0);
}

} // namespace
} // namespace quendry::page::people
