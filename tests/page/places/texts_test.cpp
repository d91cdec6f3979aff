/*
 * Tests the text helpers of the places page: counts with singular and plural, durations, dates,
 * display names, name sources, subtitles, detail facts, the window summary, icon names and name
 * search. Most cases go through one parameterised suite that compares a computed text with the
 * wanted one. The helpers run while the case lists are built, and the test body only compares the
 * two strings. A few plain tests check composed texts such as subtitles, detail facts and naming
 * counts, where the parts depend on which fields are set.
 */
#include "page/places/texts.hpp"

#include <gtest/gtest.h>

namespace quendry::page::places {
namespace {

// got holds the helper's output, already computed when the case list is built; want holds the
// expected text.
struct TextCase {
    std::string got;
    std::string want;
};

class PlacesTexts : public ::testing::TestWithParam<TextCase> { };

TEST_P(PlacesTexts, Reads)
{
    EXPECT_EQ(GetParam().got, GetParam().want);
}

RankedPlace named(std::string label, std::string source)
{
    // Builds a place marked as named, with the given label and name source.
    return RankedPlace {.named = true, .label = std::move(label), .name_source = std::move(source)};
}

// The singular appears only at exactly 1. time_here_text rounds down to whole hours from 60
// minutes on, so 119 gives 1 h and 150 gives 2 h, and UINT64_MAX shows it divides without
// overflow. In shown_count_text the noun follows the total, as in "0 of 1 place".
INSTANTIATE_TEST_SUITE_P(Counts, PlacesTexts,
    ::testing::Values(TextCase {visits_count_text(0), "0 visits"}, TextCase {visits_count_text(1), "1 visit"},
        TextCase {visits_count_text(1234567), "1234567 visits"}, TextCase {days_count_text(0), "0 days"},
        TextCase {days_count_text(1), "1 day"}, TextCase {sources_count_text(2), "2 sources"},
        TextCase {visits_text(true, 1), "1 visit recorded"}, TextCase {visits_text(false, 7), "not yet observed"},
        TextCase {time_here_text(0), "0 min"}, TextCase {time_here_text(59), "59 min"},
        TextCase {time_here_text(60), "1 h"}, TextCase {time_here_text(119), "1 h"},
        TextCase {time_here_text(150), "2 h"},
        TextCase {time_here_text(UINT64_MAX), std::to_string(UINT64_MAX / 60) + " h"},
        TextCase {provider_stat_text(true, 4, "countries"), "4 countries"},
        TextCase {provider_stat_text(false, 4, "points"), "points not stated"},
        TextCase {unavailable_notice(false), "Not available right now."},
        TextCase {unavailable_notice(true), "Showing your last update. Not available right now."},
        TextCase {shown_count_text(3, 12), "3 of 12 places"}, TextCase {shown_count_text(0, 1), "0 of 1 place"},
        TextCase {shown_count_text(0, 0), "0 of 0 places"}));

// A leading YYYY-MM-DD date is read, whatever follows it, as "2024-02-29x" shows. Anything else is
// returned unchanged: an impossible day such as 2023-02-29, single-digit fields, free text, an
// empty string, or a tenth character cut by a multibyte one.
INSTANTIATE_TEST_SUITE_P(Dates, PlacesTexts,
    ::testing::Values(TextCase {last_seen_text("2024-03-05T09:00:00+02:00"), "5 Mar 2024"},
        TextCase {last_seen_text("2024-03-05"), "5 Mar 2024"}, TextCase {last_seen_text("2024-02-29x"), "29 Feb 2024"},
        TextCase {last_seen_text("2023-02-29T00:00:00Z"), "2023-02-29T00:00:00Z"},
        TextCase {last_seen_text("yesterday"), "yesterday"}, TextCase {last_seen_text(""), ""},
        TextCase {last_seen_text("2024-3-5T09:00"), "2024-3-5T09:00"},
        // The eleventh byte inside a character: the whole text is no date.
        TextCase {last_seen_text("2024-03-0\xC3\xA9"), "2024-03-0\xC3\xA9"},
        TextCase {short_date_text("2024-12-01T00:00:00Z"), "1 Dec"},
        TextCase {month_year_text("2024-09-30T23:00:00Z"), "September 2024"},
        TextCase {month_year_text("soon"), "soon"}));

// The label shows only when named is set, so "Hidden" without it reads "Not named yet", while a
// named empty label shows empty. A pending address is worded before the unnamed case. Only exact
// lowercase known sources get their own wording, so "User" falls through to "named by User".
INSTANTIATE_TEST_SUITE_P(Names, PlacesTexts,
    ::testing::Values(TextCase {place_display_name(named("Home", "user")), "Home"},
        TextCase {place_display_name(named("", "user")), ""},
        TextCase {place_display_name(RankedPlace {.named = true, .address_pending = true}), "Still looking up a name"},
        TextCase {place_display_name(RankedPlace {.named = true}), "Not named yet"},
        TextCase {place_display_name(RankedPlace {.label = "Hidden"}), "Not named yet"},
        TextCase {name_source_text("user"), "your own name"},
        TextCase {name_source_text("geocoder"), "named by a geocoder"}, TextCase {name_source_text(""), ""},
        TextCase {name_source_text("owntracks"), "named by OwnTracks"},
        TextCase {name_source_text("User"), "named by User"}, TextCase {category_text(""), "no category"},
        TextCase {category_text("gym"), "gym"},
        TextCase {named_place_subtitle(NamedPlace {.category = "home", .visits_count = 1}), "home · 1 visit recorded"},
        TextCase {named_place_subtitle(NamedPlace {}), "no category · not yet observed"}));

TEST(PlacesSubtitle, PartsInOrderWithTheNameSourceLeftOutWhenEmpty)
{
    RankedPlace place = named("Home", "user");
    place.visits = 1;
    place.total_minutes = 150;
    place.providers = {"phone", "owntracks"};
    place.last_seen = "2024-03-05T09:00:00Z";
    place.day_count = 1;
    // Parts are joined with " · ", and the name source comes first.
    EXPECT_EQ(ranked_place_subtitle(place), "your own name · 1 visit · 2 h · 2 sources · last seen 5 Mar 2024 · 1 day");
    place.name_source = "";
    place.providers.clear();
    place.last_seen = "";
    // Only the empty name source is dropped. No providers still shows "0 sources", and an empty
    // last_seen leaves "last seen " with nothing after it.
    EXPECT_EQ(ranked_place_subtitle(place), "1 visit · 2 h · 0 sources · last seen  · 1 day");
}

TEST(PlacesDetail, FactsFollowTheNaming)
{
    RankedPlace place = named("Café", "geocoder");
    place.category = "food";
    place.providers = {"phone", "owntracks"};
    place.last_seen = "2024-03-05T09:00:00Z";
    auto detail = detail_facts(place);
    EXPECT_EQ(detail.title, "Café");
    // Sources are listed with display capitals ("Phone, OwnTracks"), and the unset counts read as
    // zero.
    EXPECT_EQ(detail.facts,
        (std::vector<DetailFact> {{"Visits", "0 visits"}, {"Time here", "0 min"}, {"Days here", "0 days"},
            {"Last seen", "5 Mar 2024"}, {"Sources", "Phone, OwnTracks"},
            {"Where the name came from", "named by a geocoder"}, {"Category", "food"}}));
    EXPECT_EQ(detail.note,
        "These counts cover the last ninety days. Quendry for Linux shows where you go by name, never on a map.");

    place.category = "";
    place.name_source = "";
    detail = detail_facts(place);
    // An empty category drops the Category fact, but the name source fact stays with an empty
    // value.
    ASSERT_EQ(detail.facts.size(), 6u);
    EXPECT_EQ(detail.facts.back(), (DetailFact {"Where the name came from", ""}));

    place.label.reset();
    place.category = "food";
    place.providers.clear();
    // With no label at all the title falls back, and both naming facts go even though a category
    // is set. That leaves five facts ending in an empty Sources.
    detail = detail_facts(place);
    EXPECT_EQ(detail.title, "Not named yet");
    EXPECT_EQ(detail.facts.size(), 5u);
    EXPECT_EQ(detail.facts.back(), (DetailFact {"Sources", ""}));
}

TEST(PlacesSummary, WindowSentenceAndNamingCounts)
{
    RankedSection section {.window_days = 30, .fix_count = 3, .total_places = 1};
    // The sentence says ninety days whatever window_days holds.
    EXPECT_EQ(ranked_window_text(section), "Ninety days, ending today. 1 place recorded from 3 fixes.");
    section.total_places = 0;
    section.fix_count = 1;
    // "place" follows the count, but "fixes" stays plural even at 1.
    EXPECT_EQ(ranked_window_text(section), "Ninety days, ending today. 0 places recorded from 1 fixes.");

    std::vector<RankedPlace> places {named("A", "user"), named("B", "geocoder"), named("C", ""),
        RankedPlace {.name_source = "user"}, RankedPlace {}};
    // These five places give 2 for each of the three counts, and an empty list gives all zeros.
    EXPECT_EQ(naming_counts(places), (NamingCounts {2, 2, 2}));
    EXPECT_EQ(naming_counts({}), (NamingCounts {}));
}

struct IconCase {
    std::optional<std::string> icon;
    std::string_view name;
};

class PlacesIcon : public ::testing::TestWithParam<IconCase> { };

TEST_P(PlacesIcon, KindAndName)
{
    // icon_kind turns the optional icon into an index into PLACE_ICON_NAMES, and at() would throw
    // on an index out of range.
    EXPECT_EQ(PLACE_ICON_NAMES.at(icon_kind(GetParam().icon)), GetParam().name);
}

// Matching is exact and case-sensitive: "House" and "house " fall back to the map pin, as do no
// icon, an empty icon and unknown names such as "briefcase" and "cart".
INSTANTIATE_TEST_SUITE_P(Cases, PlacesIcon,
    ::testing::Values(IconCase {std::nullopt, "mark-location-symbolic"}, IconCase {"mappin", "mark-location-symbolic"},
        IconCase {"house", "user-home-symbolic"}, IconCase {"House", "mark-location-symbolic"},
        IconCase {"house ", "mark-location-symbolic"}, IconCase {"briefcase", "mark-location-symbolic"},
        IconCase {"dumbbell", "emoji-activities-symbolic"}, IconCase {"fork", "emoji-food-symbolic"},
        IconCase {"cart", "mark-location-symbolic"}, IconCase {"heart", "emote-love-symbolic"},
        IconCase {"book", "accessories-dictionary-symbolic"}, IconCase {"star", "starred-symbolic"},
        IconCase {"", "mark-location-symbolic"}));

struct SearchCase {
    const char* label;
    const char* query;
    bool matches;
};

class PlacesSearch : public ::testing::TestWithParam<SearchCase> { };

TEST_P(PlacesSearch, MatchesTheDisplayName)
{
    // The place is always named with source "user", so the label is what gets searched.
    EXPECT_EQ(name_matches_query(named(GetParam().label, "user"), GetParam().query), GetParam().matches)
        << GetParam().label << " / " << GetParam().query;
}

// A query of only whitespace, including U+3000 and tab, matches anything. Surrounding spaces are
// trimmed and accented capitals fold, so "ÉVORA" matches. Accents are not stripped, though: "é ev"
// misses "évora", and "ß" does not expand to "SS". A label with an invalid byte can still match.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesSearch,
    ::testing::Values(SearchCase {"Café Évora", "", true}, SearchCase {"Café Évora", "   ", true},
        SearchCase {"Café Évora", "\u3000\t", true}, SearchCase {"Café Évora", "ÉVORA", true},
        SearchCase {"café évora", "CAFÉ", true}, SearchCase {"Café Évora", "  é ev ", false},
        SearchCase {"Café Évora", " fé É ", true}, SearchCase {"Home", "office", false},
        SearchCase {"Home", "hom", true}, SearchCase {"Straße", "STRASSE", false},
        SearchCase {"Bad\xFFname", "name", true}));

TEST(PlacesSearch, UnnamedPlacesMatchTheirShownName)
{
    // An unnamed place is searched by its shown text, so "looking" finds "Still looking up a
    // name".
    EXPECT_TRUE(name_matches_query(RankedPlace {.address_pending = true}, "looking"));
    // A label without the named flag is not searched, because "Not named yet" is shown instead.
    EXPECT_FALSE(name_matches_query(RankedPlace {.label = "Secret"}, "secret"));
}

} // namespace
} // namespace quendry::page::places
