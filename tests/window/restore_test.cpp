/*
 * Checks the navigation-restore helpers on hand-built records: which destination a saved id
 * resolves to, which saved canvas names each page accepts, and when with_destination and
 * with_canvas return a changed record rather than nullopt, which stands for nothing changed.
 */
#include "window/restore.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using window::restore::NavRecord;

namespace {

// Builds a NavRecord by moving in the destination and the per-page canvas map; the map defaults to
// empty.
NavRecord record(std::optional<std::string> destination, std::map<std::string, std::string> canvases = {})
{
    return NavRecord {std::move(destination), std::move(canvases)};
}

} // namespace

TEST(Restore, FindDestinationFallsBackToToday)
{
    EXPECT_EQ(window::restore::find_destination(record("money")).id, "money");
    // An unknown id and a missing destination both resolve to "today".
    EXPECT_EQ(window::restore::find_destination(record("nowhere")).id, "today");
    EXPECT_EQ(window::restore::find_destination(record(std::nullopt)).id, "today");
}

TEST(Restore, SavedCanvasOnlyFromTheAllowedNames)
{
    auto saved = record("calendar", {{"calendar", "week"}, {"money", "accounts"}, {"people", "groups"}});
    using window::restore::saved_canvas;
    EXPECT_EQ(saved_canvas(saved, "money", window::restore::MONEY_CANVASES), "accounts");
    // People's saved "groups" is not accepted from PEOPLE_CANVASES, and "map" has no entry at all,
    // so both give nullopt.
    EXPECT_EQ(saved_canvas(saved, "people", window::restore::PEOPLE_CANVASES), std::nullopt);
    EXPECT_EQ(saved_canvas(saved, "map", window::restore::PLACES_CANVASES), std::nullopt);
    const std::array<std::string_view, 1> week {"week"};
    // Even with a list that holds the saved "week", calendar's canvas comes back as nullopt.
    EXPECT_EQ(saved_canvas(saved, "calendar", week), std::nullopt);
}

TEST(Restore, RecordChangesOnlyWhenSomethingDiffers)
{
    using window::restore::with_canvas;
    using window::restore::with_destination;
    auto base = record("today", {{"money", "overview"}});
    EXPECT_EQ(with_destination(base, "today"), std::nullopt);
    // "Money" with a capital letter is no change: ids match by exact case.
    EXPECT_EQ(with_destination(base, "Money"), std::nullopt);
    EXPECT_EQ(with_destination(base, "money")->destination, "money");
    EXPECT_EQ(with_canvas(base, "money", "overview"), std::nullopt);
    EXPECT_EQ(with_canvas(base, "calendar", "week"), std::nullopt);
    // An empty canvas name counts as no change, as does a page without a canvas list such as
    // calendar.
    EXPECT_EQ(with_canvas(base, "money", ""), std::nullopt);
    auto changed = with_canvas(base, "money", "accounts");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->canvases.at("money"), "accounts");
    EXPECT_EQ(changed->destination, "today");
}
