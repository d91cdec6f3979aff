/*
 * Tests decoding of the Today answer and load_today's conversion of it into a message. Decoding is
 * all or nothing: a section with the wrong shape rejects the whole answer, while unknown keys and
 * extra fields are ignored and null object sections count as absent. load_today then turns each
 * absent required part into a missing_part error, and each absent display section into Absent.
 */
#include "api/decode.hpp"
#include "page/today/records.hpp"
#include "page/today/request.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::today {
namespace {

TEST(TodayRecords, EmptyObjectHasEverySectionAbsent)
{
    auto r = api::decode_answer<TodayResponse>("{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->profile);
    EXPECT_FALSE(r->lede);
    EXPECT_TRUE(r->unavailable.empty());
}

struct DecodeCase {
    const char* body;
    bool ok;
};

class TodayDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(TodayDecode, AcceptsOrRefusesWholeAnswer)
{
    auto r = api::decode_answer<TodayResponse>(GetParam().body);
    EXPECT_EQ(r.has_value(), GetParam().ok) << GetParam().body;
}

// Null is refused for the unavailable list but accepted for object sections. A lede needs a
// reading, and an agenda event needs starts_at. A numeric weather value, a non-integer id and a
// duplicate key each refuse the whole answer.
INSTANTIATE_TEST_SUITE_P(Cases, TodayDecode,
    ::testing::Values(DecodeCase {R"({"profile":null,"animal":null,"intention":null})", true},
        DecodeCase {R"({"unavailable":null})", false}, DecodeCase {R"({"lede":{"metric":"steps"}})", false},
        DecodeCase {R"({"lede":{"metric":"steps","reading":{}}})", true},
        DecodeCase {R"({"day_ahead":{"agenda":{"events":[{"title":"a","starts_at":"9"}]}}})", true},
        DecodeCase {R"({"day_ahead":{"agenda":{"events":[{"title":"a"}]}}})", false},
        DecodeCase {R"({"day_ahead":{"weather":{"readings":[{"label":"High","value":4}]}}})", false},
        DecodeCase {R"({"profile":{"id":12.0,"name":"x"}})", false},
        DecodeCase {R"({"lede":{"metric":"s","reading":{},"delta_pct":12}})", true},
        DecodeCase {R"({"animal":{}})", true},
        DecodeCase {R"({"animal":{"animal":{"animal":"fox","name":"F","state":"s"}}})", true},
        DecodeCase {R"({"whatever":{"deep":[1,2]},"brief":{"verdict":"v","extra":1}})", true},
        DecodeCase {R"({"brief":{"verdict":"v"},"brief":{"verdict":"w"}})", false}));

TEST(TodayRecords, DefaultsAndNumbers)
{
    auto r = api::decode_answer<TodayResponse>(R"({"lede":{"metric":"s","reading":{},"delta_pct":12},)"
                                               R"("animal":{"animal":{"animal":"fox","name":"F","state":"s"}}})");
    ASSERT_TRUE(r);
    // Missing fields take defaults: band becomes empty, value stays absent, window_days is 0 and
    // reasons is empty. An integer delta_pct reads as a double.
    EXPECT_EQ(r->lede->reading.band, "");
    EXPECT_FALSE(r->lede->reading.value);
    EXPECT_DOUBLE_EQ(*r->lede->delta_pct, 12.0);
    EXPECT_EQ(r->animal->window_days, 0);
    EXPECT_TRUE(r->animal->animal->reasons.empty());
}

TEST(TodayRecords, FixturesDecode)
{
    for (const char* name : {"today-full.json", "today-empty.json", "today-partial.json", "today-stale.json"}) {
        auto r = api::decode_answer<TodayResponse>(test::api_fixture(name));
        EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    }
}

TEST(TodayLoad, EmptyAnswerNamesEachMissingPart)
{
    // The request number is carried through. An absent lede is a present, empty optional rather
    // than an error, while each required part gets an error naming it.
    auto message = load_today(TodayResponse {}, 5);
    EXPECT_EQ(message.request, 5u);
    ASSERT_TRUE(message.lede.has_value());
    EXPECT_FALSE(message.lede->has_value());
    EXPECT_EQ(message.profile.error(), missing_part("profile"));
    EXPECT_EQ(message.series.error(), missing_part("series"));
    EXPECT_EQ(message.data.error(), missing_part("data"));
    EXPECT_EQ(message.animal.error(), missing_part("animal"));
    ASSERT_TRUE(message.sections);
    EXPECT_TRUE(std::holds_alternative<Absent>(message.sections->brief));
    EXPECT_TRUE(std::holds_alternative<Absent>(message.sections->weather));
    EXPECT_TRUE(std::holds_alternative<Absent>(message.sections->agenda));
    EXPECT_TRUE(std::holds_alternative<Absent>(message.sections->intention));
}

} // namespace
} // namespace quendry::page::today
