#include "page/sources/browse.hpp"

#include <gtest/gtest.h>

namespace quendry::page::sources {
namespace {

struct QueryCase {
    const char* name;
    std::uint8_t lens;
    const char* query;
    std::size_t matched;
    std::vector<std::uint8_t> categories;
};

class Browse : public ::testing::TestWithParam<QueryCase> { };

TEST_P(Browse, MatchesAndSections)
{
    const auto& c = GetParam();
    auto match = browse_matches(c.lens, c.query);
    EXPECT_EQ(match.keys.size(), c.matched);
    EXPECT_EQ(match.categories, c.categories);
}

std::vector<std::uint8_t> all_but_last()
{
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 13; ++c)
        out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Browse,
    ::testing::Values(QueryCase {"everything", ALL_CATEGORIES, "", 166, all_but_last()},
        QueryCase {"blank", ALL_CATEGORIES, "  \t", 166, all_but_last()},
        QueryCase {"ai_assistants", ALL_CATEGORIES, "ai assistants", 13, {12}},
        QueryCase {"browser_group", ALL_CATEGORIES, "  BROWSER ", 2, {2}},
        QueryCase {"nothing", ALL_CATEGORIES, "zzzz", 0, {}}, QueryCase {"everything_else_lens", 13, "", 0, {}},
        QueryCase {"music_lens", 8, "", 4, {8}}, QueryCase {"lens_and_query", 8, "spot", 1, {8}},
        QueryCase {"lens_excludes", 8, "oura", 0, {}},
        QueryCase {"key_with_spaces", ALL_CATEGORIES, "health connect", 1, {0}},
        QueryCase {"unicode_lower_case", ALL_CATEGORIES, "DISNEY+", 1, {11}},
        QueryCase {"own_category_not_group", ALL_CATEGORIES, "places", 10, {2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Browse, QueryMatchesAcrossName)
{
    // The haystack is lower-cased by Unicode rules, not only ASCII.
    CatalogEntry entry {.name = std::string("ÉCOLE Notes"), .key = "ecole", .category = 7};
    EXPECT_TRUE(matches_query(entry, "école"));
    EXPECT_TRUE(matches_query(entry, "ÉCOLE"));
    EXPECT_TRUE(matches_query(entry, "work"));
    EXPECT_FALSE(matches_query(entry, "ecole notes x"));
    EXPECT_FALSE(matches_query(entry, "\xff"));
}

TEST(Browse, SectionsSortByGroupTitleThenName)
{
    auto ai = section_entries(12);
    ASSERT_EQ(ai.size(), 13u);
    // One group: ordered by the lower-cased display names.
    EXPECT_EQ(ai.front()->key, "chatgpt");
    EXPECT_EQ(ai.back()->key, "qwen");
    auto device = section_entries(2);
    std::vector<std::string> keys;
    for (const auto* e : device)
        keys.push_back(e->key);
    // Group members sort under their group's title among the other names.
    EXPECT_EQ(keys,
        (std::vector<std::string> {"digital_wellbeing", "screen_time", "chrome_history", "browser_tabs", "gmail",
            "google_calendar", "google_maps", "google_takeout", "youtube", "mac_app_activity"}));
    EXPECT_TRUE(section_entries(13).empty());
    std::size_t total = 0;
    for (std::uint8_t c = 0; c < CATEGORY_COUNT; ++c)
        total += section_entries(c).size();
    EXPECT_EQ(total, 166u);
}

TEST(Browse, Caption)
{
    EXPECT_EQ(browse_caption(13), "13 of 166 sources");
    EXPECT_EQ(browse_caption(166), "166 of 166 sources");
}

} // namespace
} // namespace quendry::page::sources
