#include "account/auth/region_suggest.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace quendry::account::auth;
namespace fs = std::filesystem;

namespace {

std::string fixture(const char* name)
{
    const char* root = std::getenv("QUENDRY_SOURCE_ROOT");
    return quendry::test::read_file(fs::path(root ? root : ".") / "tests/fixtures/zoneinfo" / name);
}

class ZoneFixture : public ::testing::Test {
protected:
    std::string table = fixture("zone.tab");
    std::string source = fixture("tzdata.zi");

    std::optional<Region> zone(std::string_view name) { return region_for_zone(name, table, source); }
};

using ZoneNameTest = quendry::test::IsolatedTest;

} // namespace

TEST_F(ZoneFixture, ZonesMapToTheirCountries)
{
    const std::pair<const char*, std::optional<Region>> cases[] = {
        {"Europe/London", "GB"},
        {"Europe/Paris", "FR"},
        {"Europe/Zurich", "CH"},
        {"America/Toronto", "CA"},
        {"Asia/Tokyo", "JP"},
        {"Europe/Belfast", "GB"}, // one link
        {"Test/Hop8", "GB"}, // nine links: the tenth name is listed
        {"Test/Hop9", std::nullopt}, // would need an eleventh name
        {"Test/Hop10", std::nullopt},
        {"Test/Loop1", std::nullopt},
        {"Test/Unlisted", std::nullopt}, // listed with a code the country list lacks
        {"Test/UnlistedLink", std::nullopt},
        {"Europe/Nowhere", std::nullopt},
        {"GB", std::nullopt}, // a link name, but without "/"
        {"Japan", std::nullopt}, // likewise
        {"UTC", std::nullopt},
        {"Etc/UTC", std::nullopt},
        {"Etc/GMT+5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, region] : cases)
        EXPECT_EQ(zone(name), region) << name;
}

TEST_F(ZoneFixture, CommentLinesOfTheZoneTableAreSkipped)
{
    const std::string commented = "#GB\t+5130-00007\tEurope/London\n";
    EXPECT_EQ(region_for_zone("Europe/London", commented, ""), std::nullopt);
    EXPECT_EQ(region_for_zone("Europe/London", "GB +5130-00007 Europe/London\r\n", ""), "GB");
}

TEST_F(ZoneFixture, LanguageNamesDecideWhenTheZoneDoesNot)
{
    const std::vector<std::string> swiss = {"de_CH.UTF-8", "de_CH", "de", "C"};
    const std::vector<std::string> none = {"en", "C"};
    EXPECT_EQ(suggest_region("UTC", table, source, swiss), "CH");
    EXPECT_EQ(suggest_region("Etc/UTC", table, source, swiss), "CH");
    EXPECT_EQ(suggest_region("", table, source, swiss), "CH");
    EXPECT_EQ(suggest_region("UTC", table, source, none), std::nullopt);
    EXPECT_EQ(suggest_region("Europe/London", table, source, swiss), "GB");
    EXPECT_EQ(suggest_region("Test/Unlisted", table, source, swiss), "CH");
    EXPECT_EQ(suggest_region("Europe/London", "", "", swiss), "CH") << "missing tables count as empty";
}

TEST(LocaleRegion, Pieces)
{
    const std::pair<const char*, std::optional<Region>> cases[] = {
        {"de_CH.UTF-8", "CH"},
        {"zh-Hant-TW", "TW"},
        {"sr_RS@latin", "RS"},
        {"pt_br", "BR"},
        {"en_ZZ_GB", "GB"},
        {"en", std::nullopt},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"gb", std::nullopt}, // the language piece is skipped
        {"en_@GB", std::nullopt},
        {"en_U1", std::nullopt},
    };
    for (const auto& [name, region] : cases)
        EXPECT_EQ(region_from_locale(name), region) << name;
    const std::vector<std::string> names = {"en", "fr_XX", "it_IT.UTF-8", "de_DE"};
    EXPECT_EQ(first_locale_region(names), "IT");
}

TEST_F(ZoneNameTest, Identifiers)
{
    EXPECT_EQ(zone_name("Europe/Paris"), "Europe/Paris");
    EXPECT_EQ(zone_name(":Europe/Paris"), "Europe/Paris");
    EXPECT_EQ(zone_name("::Europe/Paris"), "Europe/Paris");
    EXPECT_EQ(zone_name("/usr/share/zoneinfo/Europe/Paris"), "Europe/Paris");
    EXPECT_EQ(zone_name(":/usr/share/zoneinfo/Europe/Paris"), "Europe/Paris");
    EXPECT_EQ(zone_name(""), "");
    EXPECT_EQ(zone_name("/no/such/zone"), "");

    const auto elsewhere = env.root() / "elsewhere";
    quendry::test::write_file(elsewhere, "TZif");
    fs::create_symlink(elsewhere, env.root() / "outside");
    EXPECT_EQ(zone_name((env.root() / "outside").string()), "");

    if (!fs::exists("/usr/share/zoneinfo/Europe/Paris")) GTEST_SKIP() << "no zoneinfo on this system";
    fs::create_symlink("/usr/share/zoneinfo/Europe/Paris", env.root() / "localtime");
    EXPECT_EQ(zone_name((env.root() / "localtime").string()), "Europe/Paris");
}

TEST(SystemZoneTables, LondonIsTheUnitedKingdom)
{
    if (!fs::exists(ZONE_TABLE_PATH)) GTEST_SKIP() << "no zone table on this system";
    EXPECT_EQ(region_candidates("Europe/London", {}), "GB");
    EXPECT_EQ(region_candidates(":Europe/Paris", {}), "FR");
    const std::vector<std::string> swiss = {"de_CH.UTF-8"};
    EXPECT_EQ(region_candidates("UTC", swiss), "CH");
}

// What the phone form starts on, read as the form reads it: the process's
// time zone and language settings, through the system's zone tables.
TEST_F(ZoneNameTest, TimeZoneAndLanguageToSuggestedCountry)
{
    if (!fs::exists(ZONE_TABLE_PATH)) GTEST_SKIP() << "no zone table on this system";
    struct Case {
        const char* tz;
        const char* language; // LANGUAGE, or none
        const char* locale; // LC_ALL
        std::optional<Region> suggested;
    };
    const Case cases[] = {
        {"Europe/London", nullptr, "C", "GB"},
        {":Europe/Paris", nullptr, "C", "FR"},
        {"/usr/share/zoneinfo/Asia/Tokyo", nullptr, "C", "JP"},
        {"America/Toronto", nullptr, "en_US.UTF-8", "CA"}, // the zone wins over the language
        {"UTC", nullptr, "de_CH.UTF-8", "CH"},
        {"Etc/UTC", "pt_BR:en", "C", "BR"},
        {"UTC", "en", "C", std::nullopt},
        {"UTC", nullptr, "C", std::nullopt},
        {"", nullptr, "C.UTF-8", std::nullopt},
        {"Etc/GMT+5", nullptr, "POSIX", std::nullopt},
    };
    for (const auto& c : cases) {
        env.set("TZ", std::string(c.tz));
        env.set("LANGUAGE", c.language ? std::optional<std::string>(c.language) : std::nullopt);
        env.set("LC_ALL", std::string(c.locale));
        env.set("LC_MESSAGES", std::nullopt);
        env.set("LANG", std::nullopt);
        EXPECT_EQ(suggest_local_region(), c.suggested) << c.tz << " / " << c.locale;
    }
}
