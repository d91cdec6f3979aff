/*
 * Tests decoding of the places overview answer through api::decode_answer. An empty object leaves
 * every section absent. A table of bodies is each accepted or refused as a whole. Absent fields
 * take their defaults. The shared fixture files all decode and hold known values.
 */
#include "api/decode.hpp"
#include "page/places/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::places {
namespace {

TEST(PlacesRecords, EmptyObjectHasEverySectionAbsent)
{
    // An empty object is a valid answer: each section is absent, generated_at is empty and nothing
    // is listed as unavailable.
    auto r = api::decode_answer<PlacesOverview>("{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->ranked);
    EXPECT_FALSE(r->years);
    EXPECT_FALSE(r->statistics);
    EXPECT_FALSE(r->mine);
    EXPECT_EQ(r->generated_at, "");
    EXPECT_TRUE(r->unavailable.empty());
}

struct DecodeCase {
    const char* body;
    bool ok;
};

class PlacesDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(PlacesDecode, AcceptsOrRefusesWholeAnswer)
{
    auto r = api::decode_answer<PlacesOverview>(GetParam().body);
    EXPECT_EQ(r.has_value(), GetParam().ok) << GetParam().body;
}

// Unsigned counts refuse -1, 2.5 and 2^64 but accept 2^64−1. Year is signed, so -44 passes. "from"
// may be null but "to" may not, and neither may first_ts, updated_at as a number, name,
// generated_at or unavailable. Unknown keys are ignored however deeply nested. A duplicated key, a
// non-object top level and non-JSON are refused.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesDecode,
    ::testing::Values(DecodeCase {R"({"ranked":null,"years":null,"statistics":null,"mine":null})", true},
        DecodeCase {R"({"ranked":{"places":[{"visits":-1}]}})", false},
        DecodeCase {R"({"ranked":{"places":[{"visits":2.5}]}})", false},
        DecodeCase {R"({"ranked":{"places":[{"visits":18446744073709551616}]}})", false},
        DecodeCase {R"({"ranked":{"places":[{"visits":18446744073709551615}]}})", true},
        DecodeCase {R"({"ranked":{"to":null}})", false}, DecodeCase {R"({"ranked":{"from":null}})", true},
        DecodeCase {R"({"ranked":{"truncated":1}})", false}, DecodeCase {R"({"ranked":"x"})", false},
        DecodeCase {R"({"ranked":{"places":{}}})", false}, DecodeCase {R"({"ranked":{"places":null}})", false},
        DecodeCase {R"({"years":{"years":[{"year":2024.5}]}})", false},
        DecodeCase {R"({"years":{"years":[{"year":-44}]}})", true},
        DecodeCase {R"({"years":{"years":[{"first_ts":null}]}})", false},
        DecodeCase {R"({"statistics":{"snapshots":[{"total_distance_km":12}]}})", true},
        DecodeCase {R"({"statistics":{"snapshots":[{"updated_at":5}]}})", false},
        DecodeCase {R"({"mine":[{"name":null}]})", false}, DecodeCase {R"({"mine":[{"visits_count":null}]})", true},
        DecodeCase {R"({"generated_at":null})", false}, DecodeCase {R"({"unavailable":null})", false},
        DecodeCase {R"({"unavailable":[1]})", false}, DecodeCase {R"({"extra":{"deep":[1,{"x":null}]}})", true},
        DecodeCase {R"({"mine":[],"mine":[]})", false}, DecodeCase {R"("text")", false},
        DecodeCase {R"(not json)", false}));

// A label is kept even when named is false. Absent optionals stay empty and visits defaults to 0.
// "mine":[] is present but empty, which differs from an absent section.
TEST(PlacesRecords, DefaultsAndAbsentValues)
{
    auto r = api::decode_answer<PlacesOverview>(R"({"ranked":{"places":[{"named":false,"label":"Kept"}]},"mine":[],)"
                                                R"("statistics":{"snapshots":[{"total_distance_km":12}]}})");
    ASSERT_TRUE(r) << r.error();
    const auto& place = r->ranked->places.at(0);
    EXPECT_EQ(place.label, "Kept");
    EXPECT_FALSE(place.category);
    EXPECT_FALSE(place.icon);
    EXPECT_EQ(place.name_source, "");
    EXPECT_EQ(place.visits, 0u);
    EXPECT_TRUE(place.providers.empty());
    ASSERT_TRUE(r->mine);
    EXPECT_TRUE(r->mine->empty());
    EXPECT_FALSE(r->ranked->from);
    EXPECT_EQ(r->ranked->window_days, 0u);
    const auto& snapshot = r->statistics->snapshots.at(0);
    EXPECT_DOUBLE_EQ(*snapshot.total_distance_km, 12.0);
    EXPECT_FALSE(snapshot.total_points);
    EXPECT_FALSE(snapshot.total_cities);
}

// Every fixture must decode before its values are checked: the full fixture has five ranked
// places, 2024 as its second year row and no visit count on its second named place.
TEST(PlacesRecords, FixturesDecode)
{
    for (const char* name : {"places/full.json", "places/no-tracking.json", "places/ranked-only.json",
             "places/mine-only.json", "places/unavailable-years.json"}) {
        auto r = api::decode_answer<PlacesOverview>(test::api_fixture(name));
        EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    }
    auto full = api::decode_answer<PlacesOverview>(test::api_fixture("places/full.json"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->ranked->places.size(), 5u);
    EXPECT_EQ(full->years->years.at(1).year, 2024);
    EXPECT_EQ(full->mine->at(1).visits_count, std::nullopt);
}

} // namespace
} // namespace quendry::page::places
