#include "page/common/page_text.hpp"
#include "page/common/prompt.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quendry;
using namespace quendry::page::common;

namespace {

LocalDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return LocalDateTime {2026, 3, day, hour, minute, second, 0};
}

} // namespace

TEST(PageText, RefreshFailedNotice)
{
    EXPECT_EQ(refresh_failed_notice(LoadState::Failed, false), "Couldn't refresh — try Refresh above.");
    EXPECT_EQ(refresh_failed_notice(LoadState::Failed, true),
        "Showing your last update. Couldn't refresh — try Refresh above.");
    EXPECT_EQ(std::string_view("Couldn't refresh — try Refresh above.").size(), 39u);
    EXPECT_EQ(refresh_failed_notice(LoadState::Loading, false), std::nullopt);
    EXPECT_EQ(refresh_failed_notice(LoadState::Loaded, true), std::nullopt);
}

TEST(PageText, NaiveTimestamps)
{
    EXPECT_EQ(parse_naive_timestamp("2026-03-10T08:30:15"), (LocalDateTime {2026, 3, 10, 8, 30, 15, 0}));
    EXPECT_EQ(parse_naive_timestamp("2026-03-10T08:30:15.25"), (LocalDateTime {2026, 3, 10, 8, 30, 15, 250000}));
    for (const char* refused : {"2026-03-10T08:30:15Z", "2026-03-10 08:30:15", "2026-02-30T08:30:15",
             "2026-03-10T08:30", "2026-03-10T08:30:15.", "2026-03-10T24:00:00", ""}) {
        EXPECT_EQ(parse_naive_timestamp(refused), std::nullopt) << refused;
    }
}

class Rfc3339Test : public test::IsolatedTest { };

TEST_F(Rfc3339Test, ConvertsToTheLocalZone)
{
    env.set("TZ", "UTC");
    tzset();
    EXPECT_EQ(parse_rfc3339_local("2026-03-10T08:30:15Z"), (LocalDateTime {2026, 3, 10, 8, 30, 15, 0}));
    EXPECT_EQ(parse_rfc3339_local("2026-03-10T08:30:15.5+02:00"), (LocalDateTime {2026, 3, 10, 6, 30, 15, 500000}));
    EXPECT_EQ(parse_rfc3339_local("2026-03-10T08:30:15"), std::nullopt);
    EXPECT_EQ(parse_rfc3339_local("2026-W10-2T08:30:15Z"), std::nullopt);
}

TEST(PageText, DayDistanceCountsElapsedHours)
{
    auto now = at(12, 8);
    struct Case {
        std::optional<LocalDateTime> t;
        DayDistance expected;
    };
    const Case cases[] = {
        {std::nullopt, DayDistance::None},
        {at(12, 9), DayDistance::WithinDay},
        {at(11, 23), DayDistance::WithinDay},
        {at(11, 8, 0, 1), DayDistance::WithinDay},
        {at(11, 8), DayDistance::OneToTwoDays},
        {at(11, 7), DayDistance::OneToTwoDays},
        {at(10, 8, 1), DayDistance::OneToTwoDays},
        {at(10, 8), DayDistance::TwoDaysOrMore},
        {at(1, 8), DayDistance::TwoDaysOrMore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(day_distance(c.t, now), c.expected);
    EXPECT_EQ(days_ago_label(DayDistance::WithinDay, 0), "today");
    EXPECT_EQ(days_ago_label(DayDistance::OneToTwoDays, 1), "yesterday");
    EXPECT_EQ(days_ago_label(DayDistance::TwoDaysOrMore, 5), "5 days ago");
    EXPECT_EQ(days_ago_label(DayDistance::None, 5), "");
}

TEST(PageText, DevicePhrasesAndDotJoin)
{
    std::vector<std::string> out {"first"};
    const int kinds[] = {2, 0, 1};
    device_kind_phrases(kinds, out);
    EXPECT_EQ(out, (std::vector<std::string> {"first", "a Mac", "an iPhone", "an Android phone"}));
    EXPECT_EQ(page::common::join_with_dot("a", "b"), "a · b");
}

TEST(Prompt, LengthCountsCharactersNotBytes)
{
    using page::common::from_str;
    EXPECT_TRUE(from_str(std::string(400, 'x')));
    EXPECT_FALSE(from_str(std::string(401, 'x')));
    EXPECT_FALSE(from_str(""));
    std::string wide;
    for (int i = 0; i < 400; ++i)
        wide += "é";
    EXPECT_TRUE(from_str(wide));
    EXPECT_FALSE(from_str("\xff"));
}

TEST(Prompt, PickThreeTakesOwnThenFallbacksWithoutRepeats)
{
    using page::common::from_str;
    using page::common::pick_three;
    std::vector own {*from_str("A"), *from_str("B")};
    const std::string_view fallbacks[] = {"B", "C", "D"};
    auto picked = pick_three(own, fallbacks);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].text(), "A");
    EXPECT_EQ(picked[1].text(), "B");
    EXPECT_EQ(picked[2].text(), "C");

    const std::string_view repeated[] = {"C", "C", ""};
    EXPECT_EQ(pick_three({}, repeated).size(), 1u);
}

TEST(Prompt, IndefiniteArticle)
{
    using page::common::indefinite_article;
    EXPECT_EQ(indefinite_article("Umbrella"), "an");
    EXPECT_EQ(indefinite_article("apple"), "an");
    EXPECT_EQ(indefinite_article("hour"), "a");
    EXPECT_EQ(indefinite_article("Élan"), "a");
    EXPECT_EQ(indefinite_article(""), "a");
}
