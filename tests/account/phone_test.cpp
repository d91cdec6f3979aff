/*
 * Tests the phone form's country list and number checks against the libphonenumber metadata, which
 * the tests also use directly. The country list is built from fixed text whose size and line count
 * are pinned, and it must agree with the metadata. validate_phone_number turns text plus an
 * optional chosen region into an E.164 handle or one of seven sentences. react_to_phone_text
 * decides when typed or pasted text moves the country picker or is rewritten in national form.
 */
#include "account/auth/countries.hpp"
#include "account/auth/phone.hpp"

#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <thread>

using namespace quendry::account::auth;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// Numbers the metadata itself calls valid, so the tests do not depend on
// which ranges a metadata release allows.
std::string example(const std::string& region, PhoneNumberUtil::PhoneNumberFormat format)
{
    const auto& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // A region without a metadata example is reported as a failure of the calling test.
    EXPECT_TRUE(util.GetExampleNumber(region, &number)) << region;
    std::string text;
    util.Format(number, format, &text);
    return text;
}
std::string international(const std::string& region)
{
    return example(region, PhoneNumberUtil::INTERNATIONAL);
}
std::string national(const std::string& region)
{
    return example(region, PhoneNumberUtil::NATIONAL);
}
std::string e164(const std::string& region)
{
    return example(region, PhoneNumberUtil::E164);
}

std::size_t position(std::string_view region)
{
    // The result is dereferenced without a check, so only regions that are in the list may be
    // passed.
    return *country_position(region);
}

// The seven sentences validate_phone_number can return, compared as text.
const std::string_view ENTER = "Enter your phone number.";
const std::string_view LETTERS = "Enter a phone number without letters or an extension.";
const std::string_view ONE_PLUS = "Use one + at the start of an international number.";
const std::string_view CHOOSE = "Choose your country, or paste a number with its + country code.";
const std::string_view INVALID = "Enter a valid phone number.";
const std::string_view INVALID_HERE = "Enter a valid phone number for the selected country.";
const std::string_view NO_REGION = "Choose a country phone number.";

} // namespace

TEST(CountryList, TextAndOrder)
{
    EXPECT_EQ(COUNTRY_LIST.size(), 3295u);
    // The 245 line feeds match the 245 countries parsed below, one per entry.
    EXPECT_EQ(std::count(COUNTRY_LIST.begin(), COUNTRY_LIST.end(), '\n'), 245);

    const auto countries = phone_countries();
    ASSERT_EQ(countries.size(), 245u) << "every code must be known to the phone metadata";
    // The list opens with five chosen countries and then runs alphabetically from Afghanistan,
    // with Åland Islands sorted after Zimbabwe.
    const char* head[] = {"United States", "Hong Kong SAR China", "United Kingdom", "Canada", "Australia",
        "Afghanistan", "Albania", "Algeria"};
    for (std::size_t i = 0; i < std::size(head); ++i)
        EXPECT_EQ(countries[i].name, head[i]) << i;
    const char* tail[] = {"Yemen", "Zambia", "Zimbabwe", "Åland Islands"};
    for (std::size_t i = 0; i < std::size(tail); ++i)
        EXPECT_EQ(countries[countries.size() - std::size(tail) + i].name, tail[i]);

    std::set<std::string> regions;
    for (const auto& c : countries) {
        EXPECT_GT(c.calling_code, 0) << c.region;
        regions.insert(c.region);
    }
    EXPECT_EQ(regions.size(), 245u);
    std::set<std::string> metadata;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&metadata);
    for (const auto& r : regions)
        EXPECT_TRUE(metadata.contains(r)) << r;
}

TEST(CountryList, DisplayTextAndSearch)
{
    const auto countries = phone_countries();
    // Display text shows UK rather than the region code GB, and no entry anywhere contains GB.
    // Matching against the text therefore finds UK but never GB.
    EXPECT_EQ(country_display_text(countries[position("GB")]), "UK +44 — United Kingdom");
    EXPECT_EQ(country_display_text(countries[position("US")]), "US +1 — United States");
    EXPECT_EQ(country_display_text(countries[position("AX")]), "AX +358 — Åland Islands");
    EXPECT_EQ(country_display_text(countries[position("CI")]), "CI +225 — Côte d’Ivoire");

    int uk = 0;
    int gb = 0;
    for (const auto& c : countries) {
        const auto text = country_display_text(c);
        uk += text.find("UK") != std::string::npos;
        gb += text.find("GB") != std::string::npos;
    }
    EXPECT_GE(uk, 1);
    EXPECT_EQ(gb, 0);
}

TEST(CountryList, SupportedRegion)
{
    // Only exact uppercase region codes from the list are accepted. Lowercase, UK, ZZ, the
    // non-geographic 001 and empty text all give nothing.
    EXPECT_EQ(supported_region("GB"), "GB");
    EXPECT_EQ(supported_region("AX"), "AX");
    EXPECT_FALSE(supported_region("gb"));
    EXPECT_FALSE(supported_region("UK"));
    EXPECT_FALSE(supported_region("ZZ"));
    EXPECT_FALSE(supported_region("001"));
    EXPECT_FALSE(supported_region(""));
}

TEST(CountryList, BuiltOnceFromAnyThread)
{
    const PhoneCountry* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] { seen[i] = phone_countries().data(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ(s, phone_countries().data());
}

TEST(PhoneCheck, SevenSentencesInOrder)
{
    struct Case {
        std::optional<Region> region;
        std::string text;
        std::string_view sentence;
    };
    // The cases follow the check order. Blank text, including no-break and ideographic spaces,
    // gives ENTER. Letters, extensions, stray symbols and Arabic-Indic digits give LETTERS, and a
    // doubled or misplaced + gives ONE_PLUS. A national number with no region gives CHOOSE; a bare
    // + or an unknown code gives INVALID. A number invalid for the chosen region gives
    // INVALID_HERE, and a valid +800 number, which belongs to no country, gives NO_REGION.
    const Case cases[] = {
        {"GB", "", ENTER},
        {"GB", " \t\u00a0\u3000", ENTER},
        {std::nullopt, "   ", ENTER},
        {"GB", "020 7946 000a", LETTERS},
        {"GB", "020 7946 0000 #12", LETTERS},
        {"GB", "*020 7946", LETTERS},
        {"GB", "020/7946/0000", LETTERS},
        {"GB", "\u0660\u0662\u0660 7946 0000", LETTERS},
        {"GB", "020 7946 0000 ext 12", LETTERS},
        {"GB", "++44 20 7946 0000", ONE_PLUS},
        {"GB", "44+20 7946 0000", ONE_PLUS},
        {std::nullopt, "44+20 7946 0000", ONE_PLUS},
        {std::nullopt, national("GB"), CHOOSE},
        {std::nullopt, "+", INVALID},
        {"GB", "+999 1234 5678", INVALID},
        {"GB", "(", INVALID},
        {"GB", "123", INVALID_HERE},
        {"US", national("GB"), INVALID_HERE},
        {std::nullopt, "+800 1234 5678", NO_REGION},
    };
    for (const auto& c : cases) {
        auto checked = validate_phone_number(c.region, c.text);
        // Google Test evaluates the streamed message only when the assertion fails, so
        // checked->e164 is read only on an unexpected success.
        ASSERT_FALSE(checked.has_value()) << c.text << " gave " << checked->e164;
        EXPECT_EQ(checked.error(), c.sentence) << c.text;
    }
}

TEST(PhoneCheck, ValidNumbersGiveTheirE164Handle)
{
    struct Case {
        std::optional<Region> region;
        std::string text;
        std::string e164;
        bool code_in_text;
        Region number_region;
    };
    // Surrounding whitespace, brackets, dashes and no-break spaces are accepted. A number's own +
    // or 00 prefix overrides the chosen region, and "1 " before a US national number counts as the
    // code being in the text. The region returned is the number's own region, not the one chosen.
    const Case cases[] = {
        {"GB", national("GB"), e164("GB"), false, "GB"},
        {"GB", "  " + national("GB") + "\t", e164("GB"), false, "GB"},
        {"GB", "(020) 7946-0000", "+442079460000", false, "GB"},
        {"GB", "020\u00a07946 0000", "+442079460000", false, "GB"},
        {std::nullopt, international("GB"), e164("GB"), true, "GB"},
        {"DE", international("GB"), e164("GB"), true, "GB"},
        {"US", international("CA"), e164("CA"), true, "CA"},
        {"US", "1 " + national("US"), e164("US"), true, "US"},
        {"DE", "0044 20 7946 0000", "+442079460000", true, "GB"},
    };
    for (const auto& c : cases) {
        auto checked = validate_phone_number(c.region, c.text);
        ASSERT_TRUE(checked.has_value()) << c.text << ": " << checked.error();
        EXPECT_EQ(checked->e164, c.e164) << c.text;
        EXPECT_EQ(checked->code_in_text, c.code_in_text) << c.text;
        EXPECT_EQ(checked->region, c.number_region) << c.text;
        EXPECT_FALSE(checked->national.empty());
    }
    // An international number checked under its own region still yields the national form.
    EXPECT_EQ(validate_phone_number("GB", international("GB"))->national, national("GB"));
}

TEST(PhoneTyping, PastingAnInternationalNumberMovesThePicker)
{
    // Positions into phone_countries act as the picker's selection. The second argument says
    // whether that selection is only the form's guess, and country_suggested reports whether it
    // still is.
    const auto us = position("US");
    const auto ca = position("CA");
    const auto de = position("DE");
    const auto gb = position("GB");

    // The form's own guess gives way to a pasted number sharing its code.
    auto r = react_to_phone_text(us, true, international("CA"));
    EXPECT_EQ(r.select, ca);
    EXPECT_EQ(r.replace_text, national("CA"));
    EXPECT_FALSE(r.country_suggested);

    // The person's own choice is kept for a shared code; the text still becomes national.
    r = react_to_phone_text(us, false, international("CA"));
    EXPECT_EQ(r.select, std::nullopt);
    EXPECT_EQ(r.replace_text, national("CA"));

    // A different calling code moves the picker whatever the flag says.
    r = react_to_phone_text(de, false, international("GB"));
    EXPECT_EQ(r.select, gb);
    r = react_to_phone_text(std::nullopt, false, international("GB"));
    EXPECT_EQ(r.select, gb);

    // The national text written back changes nothing further.
    r = react_to_phone_text(gb, false, national("GB"));
    EXPECT_EQ(r.select, std::nullopt);
    EXPECT_EQ(r.replace_text, std::nullopt);
    EXPECT_FALSE(r.country_suggested);

    // Typing a national number ends the guess; typing a + does not.
    r = react_to_phone_text(us, true, "20");
    EXPECT_FALSE(r.country_suggested);
    EXPECT_FALSE(r.replace_text);
    r = react_to_phone_text(us, true, "+4");
    EXPECT_TRUE(r.country_suggested);
    r = react_to_phone_text(us, true, "");
    EXPECT_TRUE(r.country_suggested);
}
