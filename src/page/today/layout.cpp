/*
 * Edits the ordered list of metric tiles on Today and keeps it in a LayoutStore. apply_layout_edit
 * computes a new order and the tile to focus from one command; apply_layout_command applies it
 * only when the command's epoch matches the store's, and load_layout and clear_layout bump that
 * epoch so commands built against an earlier layout are refused. The revision counter rises
 * whenever the order changes, and tile_menus derives each tile's menu from the order.
 */
#include "page/today/layout.hpp"

#include "page/today/metrics.hpp"
#include "storage/today_record.hpp"

#include <algorithm>

namespace quendry::page::today {

namespace {

// The stored order and the card labels must name the same metrics.
constexpr bool same_keys()
{
    if (METRIC_LABELS.size() != storage::DEFAULT_LAYOUT.size()) return false;
    for (std::size_t i = 0; i < METRIC_LABELS.size(); ++i) {
        if (METRIC_LABELS[i].first != storage::DEFAULT_LAYOUT[i]) return false;
    }
    return true;
}
// Checked at compile time, so default_layout() and the stored default order cannot drift apart.
static_assert(same_keys());

std::optional<std::size_t> index_of(const Layout& layout, std::string_view key)
{
    auto it = std::ranges::find(layout, key);
    if (it == layout.end()) return std::nullopt;
    return static_cast<std::size_t>(it - layout.begin());
}

} // namespace

Layout default_layout()
{
    Layout layout;
    for (const auto& row : METRIC_LABELS)
        layout.emplace_back(row.first);
    return layout;
}

Layout normalize_layout(const std::vector<std::string>& stored)
{
    return storage::normalize_layout(stored);
}

LayoutEdit apply_layout_edit(const Layout& layout, const RecordEditCommand& command)
{
    // Reset ignores the key and focuses the first tile.
    if (command.kind == EditKind::Reset) return {default_layout(), 0};
    auto found = index_of(layout, command.key);
    LayoutEdit edit {layout, std::nullopt};
    auto n = layout.size();
    if (!found) {
        // An absent key is appended only for Add with a known metric; any other command on it
        // leaves the layout unchanged and sets no focus.
        if (command.kind == EditKind::Add && is_metric_key(command.key)) {
            edit.layout.push_back(command.key);
            edit.focus = n;
        }
        return edit;
    }
    auto i = *found;
    switch (command.kind) {
    case EditKind::MoveUp:
        // A move past either end keeps the layout and focuses the same tile.
        if (i > 0) {
            std::swap(edit.layout[i], edit.layout[i - 1]);
            edit.focus = i - 1;
        } else {
            edit.focus = i;
        }
        break;
    case EditKind::MoveDown:
        if (i + 1 < n) {
            std::swap(edit.layout[i], edit.layout[i + 1]);
            edit.focus = i + 1;
        } else {
            edit.focus = i;
        }
        break;
    case EditKind::Remove:
        // The last remaining tile cannot be removed.
        if (n >= 2) {
            edit.layout.erase(edit.layout.begin() + static_cast<std::ptrdiff_t>(i));
            // Focus keeps the same index, or the new last tile when the last was removed: e.g.
            // removing index 3 of 4 focuses index 2.
            edit.focus = std::min(i, n - 2);
        } else {
            edit.focus = i;
        }
        break;
    case EditKind::Add:
        edit.focus = i;
        break;
    case EditKind::Reset:
        break;
    }
    return edit;
}

LayoutStore new_layout_store()
{
    return LayoutStore {};
}

void load_layout(LayoutStore& store, std::optional<std::string> name_space, Layout layout)
{
    // Loading the same namespace again is ignored, keeping the current order and its edits.
    if (store.name_space == name_space) return;
    store.name_space = std::move(name_space);
    store.order = std::move(layout);
    store.focus.reset();
    store.epoch->fetch_add(1);
    store.revision->fetch_add(1);
}

void clear_layout(LayoutStore& store)
{
    store.name_space.reset();
    store.order = default_layout();
    store.focus.reset();
    store.epoch->fetch_add(1);
    store.revision->fetch_add(1);
}

bool apply_layout_command(LayoutStore& store, const RecordEditCommand& command)
{
    // A stale epoch means the command was built against a layout since replaced, so it is refused
    // without change.
    if (command.epoch != store.epoch->load()) return false;
    auto edit = apply_layout_edit(store.order, command);
    // The revision rises only when the order really changed; focus is updated either way.
    if (edit.layout != store.order) {
        store.order = std::move(edit.layout);
        store.revision->fetch_add(1);
    }
    store.focus = edit.focus;
    return true;
}

std::vector<TileMenu> tile_menus(const Layout& layout)
{
    std::vector<std::string> addable;
    for (const auto& row : METRIC_LABELS) {
        if (std::ranges::find(layout, row.first) == layout.end()) addable.emplace_back(row.first);
    }
    bool changed = layout != default_layout();
    std::vector<TileMenu> menus;
    auto n = layout.size();
    for (std::size_t i = 0; i < n; ++i) {
        menus.push_back(
            TileMenu {addable, layout[i], metric_label(layout[i]), i + 1, n, i > 0, i + 1 < n, n >= 2, changed});
    }
    return menus;
}

std::string arrange_label(std::string_view label, std::size_t position, std::size_t count)
{
    return "Arrange " + std::string(label) + ", " + std::to_string(position) + " of " + std::to_string(count);
}

} // namespace quendry::page::today
