/*
 * Table-driven checks that map each ranked-list and named-list state, together with whatever data
 * is still held, to a layout. A layout says how the list is filled, which message or banner shows,
 * whether a truncation note appears and where the side labels come from. The last test covers the
 * three-line naming counts text.
 */
#include "page/places/layout.hpp"

#include <gtest/gtest.h>

namespace quendry::page::places {
namespace {

// Builds a section with the given number of default places. Only the count and the truncation flag
// matter to the layout.
RankedSection section_with(std::size_t places, bool truncated = false)
{
    RankedSection section;
    section.truncated = truncated;
    section.places.resize(places);
    return section;
}

TEST(PlacesLayout, RankedListByState)
{
    // The "earlier" banner is used when older places remain to be shown. The bare notice is used
    // when there is nothing left to show.
    const std::string earlier = "Showing your last update. Not available right now.";
    const std::string notice = "Not available right now.";
    struct Case {
        const char* name;
        RankedState state;
        std::optional<RankedSection> section;
        RankedLayout want;
    };
    // Idle and Loading show placeholders whatever is held. NoTracking shows nothing but keeps the
    // current side labels. A failure keeps any held places under the banner. With an empty
    // section, the notice is both the message and the banner. With no section at all, the side
    // labels are emptied.
    const Case cases[] = {
        {"idle", RankedState::Idle, std::nullopt, {.fill = ListFill::Placeholders}},
        {"loading", RankedState::Loading, std::nullopt, {.fill = ListFill::Placeholders}},
        {"no tracking keeps the side labels", RankedState::NoTracking, section_with(3),
            {.fill = ListFill::Nothing, .no_tracking = true, .side = SideLabels::Keep}},
        {"no places", RankedState::NoPlaces, section_with(0),
            {.fill = ListFill::Message, .message = std::string(NOTHING_RECORDED), .side = SideLabels::FromSection}},
        {"list", RankedState::List, section_with(2), {.fill = ListFill::Places, .side = SideLabels::FromSection}},
        {"truncated list", RankedState::ListTruncated, section_with(2, true),
            {.fill = ListFill::Places, .truncated_note = true, .side = SideLabels::FromSection}},
        // A failure shows the older places under the banner, with their own
        // truncation.
        {"unavailable over older places", RankedState::Unavailable, section_with(2, true),
            {.fill = ListFill::Places, .truncated_note = true, .banner = earlier, .side = SideLabels::FromSection}},
        {"failed over older places", RankedState::Failed, section_with(1),
            {.fill = ListFill::Places, .banner = earlier, .side = SideLabels::FromSection}},
        {"failed over an empty section", RankedState::Failed, section_with(0),
            {.fill = ListFill::Message, .message = notice, .banner = notice, .side = SideLabels::FromSection}},
        {"failed with nothing held", RankedState::Failed, std::nullopt,
            {.fill = ListFill::Message, .message = notice, .banner = notice, .side = SideLabels::Empty}},
    };
    // Each case name is streamed into the failure output, so a mismatch points at its row.
    for (const auto& c : cases)
        EXPECT_EQ(ranked_layout(c.state, c.section), c.want) << c.name;
}

// The named list follows the same rules as the ranked one, except it has no side labels and no
// truncation note.
TEST(PlacesLayout, NamedListByState)
{
    const std::string notice = "Not available right now.";
    // Two default places are enough, since only whether the list is empty affects the layout.
    std::vector<NamedPlace> two(2);
    struct Case {
        const char* name;
        NamedState state;
        std::optional<std::vector<NamedPlace>> places;
        NamedLayout want;
    };
    const Case cases[] = {
        {"idle", NamedState::Idle, std::nullopt, {.fill = ListFill::Placeholders}},
        {"loading", NamedState::Loading, std::nullopt, {.fill = ListFill::Placeholders}},
        {"empty", NamedState::Empty, std::vector<NamedPlace> {},
            {.fill = ListFill::Message, .message = std::string(NONE_NAMED)}},
        {"list", NamedState::List, two, {.fill = ListFill::Places}},
        {"unavailable over older places", NamedState::Unavailable, two,
            {.fill = ListFill::Places, .banner = "Showing your last update. Not available right now."}},
        {"failed over an empty list", NamedState::Failed, std::vector<NamedPlace> {},
            {.fill = ListFill::Message, .message = notice, .banner = notice}},
        {"failed with nothing held", NamedState::Failed, std::nullopt,
            {.fill = ListFill::Message, .message = notice, .banner = notice}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(named_layout(c.state, c.places), c.want) << c.name;
}

// Each count goes on its own line, zero included, with the same wording whatever the number.
TEST(PlacesLayout, NamingCountsOnThreeLines)
{
    EXPECT_EQ(naming_counts_text({.by_person = 1, .other_way = 2, .not_named = 0}),
        "1 you named\n2 named by a source\n0 not named yet");
}

} // namespace
} // namespace quendry::page::places
