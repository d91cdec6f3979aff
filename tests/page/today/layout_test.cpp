#include "page/today/layout.hpp"

#include <gtest/gtest.h>

namespace quendry::page::today {
namespace {

// Duplicates keep their first place, unknown keys are dropped, and a list that ends up empty falls
// back to the default layout.
TEST(TodayLayout, Normalize)
{
    EXPECT_EQ(normalize_layout({"steps", "steps", "weight", "hrv"}), (Layout {"steps", "hrv"}));
    EXPECT_EQ(normalize_layout({}), default_layout());
    // Here the only key is unknown, so the list empties and the default is returned.
    EXPECT_EQ(normalize_layout({"weight"}), default_layout());
}

struct EditCase {
    Layout layout;
    EditKind kind;
    const char* key;
    Layout expected;
    std::optional<std::size_t> focus;
};

class TodayEdit : public ::testing::TestWithParam<EditCase> { };

// focus is the index of the edited key after the edit, or nullopt when the edit names a key that
// cannot be used.
TEST_P(TodayEdit, Applies)
{
    const auto& c = GetParam();
    auto edit = apply_layout_edit(c.layout, RecordEditCommand {c.kind, c.key, 0});
    EXPECT_EQ(edit.layout, c.expected);
    EXPECT_EQ(edit.focus, c.focus);
}

// A move at either edge changes nothing but still focuses the key. Removing the last tile is
// refused. Adding a key already present just focuses it, and adding an unknown key gives no focus.
// Reset ignores its key and focuses index 0.
INSTANTIATE_TEST_SUITE_P(Cases, TodayEdit,
    ::testing::Values(EditCase {{"steps", "hrv"}, EditKind::MoveUp, "steps", {"steps", "hrv"}, 0},
        EditCase {{"steps", "hrv"}, EditKind::MoveUp, "hrv", {"hrv", "steps"}, 0},
        EditCase {{"steps", "hrv"}, EditKind::MoveDown, "steps", {"hrv", "steps"}, 1},
        EditCase {{"steps", "hrv"}, EditKind::MoveDown, "hrv", {"steps", "hrv"}, 1},
        EditCase {{"steps", "hrv"}, EditKind::MoveUp, "weight", {"steps", "hrv"}, std::nullopt},
        EditCase {{"steps"}, EditKind::Remove, "steps", {"steps"}, 0},
        EditCase {{"steps", "hrv"}, EditKind::Remove, "hrv", {"steps"}, 0},
        EditCase {{"steps"}, EditKind::Add, "hrv", {"steps", "hrv"}, 1},
        EditCase {{"steps"}, EditKind::Add, "weight", {"steps"}, std::nullopt},
        EditCase {{"steps"}, EditKind::Add, "steps", {"steps"}, 0},
        EditCase {{"steps"}, EditKind::Reset, "steps", default_layout(), 0}));

TEST(TodayLayout, StoreCountersAndEpoch)
{
    auto store = new_layout_store();
    auto epoch = store.epoch->load();
    // A command carrying the current epoch is accepted. Moving the first default tile up changes
    // nothing, so revision stays 0, and focus stays at index 0.
    EXPECT_TRUE(apply_layout_command(store, {EditKind::MoveUp, "sleep_hours", epoch}));
    EXPECT_EQ(store.revision->load(), 0u);
    EXPECT_EQ(store.focus, 0u);
    EXPECT_TRUE(apply_layout_command(store, {EditKind::Reset, "steps", epoch}));
    // Resetting an already-default layout is also no change, so revision counts only real changes.
    EXPECT_EQ(store.revision->load(), 0u);

    load_layout(store, "ns", {"steps"});
    // Loading bumps the epoch, so a command built against the old epoch is refused next.
    EXPECT_EQ(store.epoch->load(), epoch + 1);
    EXPECT_FALSE(apply_layout_command(store, {EditKind::Add, "hrv", epoch}));
    load_layout(store, "ns", {"hrv"}); // same namespace: nothing changes
    EXPECT_EQ(store.order, Layout {"steps"});
    EXPECT_EQ(store.epoch->load(), epoch + 1);
    EXPECT_TRUE(apply_layout_command(store, {EditKind::Add, "hrv", epoch + 1}));
    EXPECT_EQ(store.order, (Layout {"steps", "hrv"}));
    // Clearing restores the default order and drops the namespace, so a later load of any
    // namespace applies again.
    clear_layout(store);
    EXPECT_EQ(store.order, default_layout());
    EXPECT_FALSE(store.name_space);
}

TEST(TodayLayout, Menus)
{
    // The default layout has seven tiles. The third tile is interior, so it can move both ways and
    // be removed. can_reset is false because the layout is already the default, and nothing is
    // addable because every key is placed.
    auto menus = tile_menus(default_layout());
    const auto& third = menus[2];
    EXPECT_EQ(third.position, 3u);
    EXPECT_EQ(third.count, 7u);
    EXPECT_TRUE(third.can_move_up && third.can_move_down && third.can_remove);
    EXPECT_FALSE(third.can_reset);
    EXPECT_TRUE(third.addable.empty());
    // A lone tile can neither move nor be removed, and the other six keys are offered for adding.
    auto one = tile_menus({"hrv"});
    EXPECT_FALSE(one[0].can_move_up || one[0].can_move_down || one[0].can_remove);
    EXPECT_EQ(one[0].addable.size(), 6u);
    EXPECT_EQ(arrange_label("Sleep", 1, 7), "Arrange Sleep, 1 of 7");
}

} // namespace
} // namespace quendry::page::today
