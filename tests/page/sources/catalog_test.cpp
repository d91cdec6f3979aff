#include "page/sources/catalog.hpp"
#include "page/sources/catalog_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quendry::page::sources {
namespace {

TEST(Catalog, EveryKeyOnceWithOneShelfRow)
{
    const auto& entries = catalog();
    ASSERT_EQ(entries.size(), 166u);
    std::set<std::string> keys;
    for (const auto& entry : entries) {
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        EXPECT_TRUE(entry.name.has_value()) << entry.key;
        EXPECT_LT(entry.category, 13) << entry.key;
        for (char c : entry.key) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << entry.key;
        }
    }
    std::set<std::string_view> shelf_keys;
    for (const auto& row : SHELF_TABLE) {
        EXPECT_TRUE(shelf_keys.insert(row.key).second) << row.key;
        EXPECT_TRUE(keys.contains(std::string(row.key))) << row.key;
    }
}

TEST(Catalog, CountsPerCategoryAvailabilityAndMode)
{
    std::map<int, int> per_category, per_availability, per_mode;
    for (const auto& entry : catalog()) {
        ++per_category[entry.category];
        ++per_availability[static_cast<int>(entry.availability)];
        ++per_mode[static_cast<int>(entry.connect_mode)];
    }
    EXPECT_EQ(per_category,
        (std::map<int, int> {{0, 44}, {1, 15}, {2, 5}, {3, 10}, {4, 3}, {5, 7}, {6, 15}, {7, 10}, {8, 4}, {9, 6},
            {10, 27}, {11, 7}, {12, 13}}));
    EXPECT_EQ(per_availability, (std::map<int, int> {{0, 106}, {1, 20}, {2, 1}, {3, 39}}));
    EXPECT_EQ(per_mode, (std::map<int, int> {{0, 100}, {1, 40}, {2, 25}, {3, 1}}));
    // The app-connected sources are exactly those with device kinds.
    for (const auto& entry : catalog()) {
        EXPECT_EQ(entry.availability == Availability::InApp, !provider_devices(entry.key).empty()) << entry.key;
    }
}

TEST(Catalog, Lookups)
{
    EXPECT_EQ(catalog_label("cerner"), "Oracle Health (Cerner)");
    EXPECT_FALSE(catalog_label("whoop_band"));
    EXPECT_FALSE(catalog_label("Oura"));
    auto shelf = shelf_for_key("open_food_facts");
    EXPECT_EQ(shelf.availability, Availability::AlwaysOn);
    EXPECT_EQ(shelf.category, 0);
    EXPECT_EQ(find_entry("open_food_facts")->connect_mode, ConnectMode::AlwaysOn);
    EXPECT_EQ(category_name(12), "AI assistants");
    EXPECT_EQ(category_name(13), "Everything else");
}

TEST(Catalog, ShelfForAnUnknownKeyStopsTheProgram)
{
    EXPECT_DEATH(shelf_for_key("nope"), "no shelf entry for catalog key nope");
}

struct LabelCase {
    const char* key;
    const char* label;
};

class ProviderLabel : public ::testing::TestWithParam<LabelCase> { };

TEST_P(ProviderLabel, CatalogNameElseFirstLetterUpperCased)
{
    EXPECT_EQ(provider_label(GetParam().key), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProviderLabel,
    ::testing::Values(LabelCase {"oura", "Oura"}, LabelCase {"23andme", "23andMe"}, LabelCase {"hbo_max", "Max"},
        LabelCase {"whoop_band", "Whoop_band"}, LabelCase {"", ""}, LabelCase {"Oura", "Oura"},
        LabelCase {"élan", "Élan"}, LabelCase {"straße", "Straße"}));

TEST(ConnectorGroups, ByMemberNotByOwnCategory)
{
    const auto* google = group_of_connector("google_maps");
    ASSERT_TRUE(google);
    EXPECT_EQ(google->title, "Google");
    EXPECT_EQ(find_entry("google_maps")->category, 3);
    EXPECT_EQ(effective_category(*find_entry("google_maps")), 2);
    EXPECT_EQ(group_of_connector("gmail"), google);
    EXPECT_EQ(group_of_connector("oura"), nullptr);
    EXPECT_EQ(effective_category(*find_entry("oura")), 0);
    EXPECT_EQ(group_of_connector("boox")->title, "BOOX");
    // Every member is a catalogue key.
    for (const auto& group : connector_groups()) {
        for (auto key : group.members) {
            EXPECT_TRUE(find_entry(key)) << key;
        }
    }
}

TEST(ProviderDevices, InTableOrder)
{
    auto contacts = provider_devices("contacts");
    EXPECT_EQ(std::vector<int>(contacts.begin(), contacts.end()), (std::vector<int> {0, 2}));
    auto amazfit = provider_devices("amazfit");
    EXPECT_EQ(std::vector<int>(amazfit.begin(), amazfit.end()), (std::vector<int> {0, 1}));
    EXPECT_TRUE(provider_devices("oura").empty());
}

struct LinkCase {
    const char* key;
    const char* link;
};

class WebSourceLink : public ::testing::TestWithParam<LinkCase> { };

TEST_P(WebSourceLink, OwnCardOnlyForPlainKeys)
{
    EXPECT_EQ(web_source_link(std::string("https://web.example"), GetParam().key), GetParam().link);
    EXPECT_FALSE(web_source_link(std::nullopt, GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(Cases, WebSourceLink,
    ::testing::Values(LinkCase {"oura", "https://web.example/login?returnTo=%2Fdata%3Fsources%3Doura"},
        LinkCase {"23andme", "https://web.example/login?returnTo=%2Fdata%3Fsources%3D23andme"},
        LinkCase {"Oura", "https://web.example/login?returnTo=%2Fdata%3Fsources"},
        LinkCase {"a-b", "https://web.example/login?returnTo=%2Fdata%3Fsources"},
        LinkCase {"a&next=//evil", "https://web.example/login?returnTo=%2Fdata%3Fsources"},
        LinkCase {"", "https://web.example/login?returnTo=%2Fdata%3Fsources"}));

TEST(WebLoginLink, Targets)
{
    std::optional<std::string> base("http://127.0.0.1:9");
    EXPECT_EQ(web_login_link(base, WebLoginTarget::Sources), "http://127.0.0.1:9/login?returnTo=%2Fdata%3Fsources");
    EXPECT_EQ(web_login_link(base, WebLoginTarget::ContactsFile),
        "http://127.0.0.1:9/login?returnTo=%2Fdata%3Fsources%3Dvcf");
    EXPECT_EQ(web_login_link(base, WebLoginTarget::Settings), "http://127.0.0.1:9/login?returnTo=%2Fsettings");
    EXPECT_FALSE(web_login_link(std::nullopt, WebLoginTarget::Settings));
}

} // namespace
} // namespace quendry::page::sources
