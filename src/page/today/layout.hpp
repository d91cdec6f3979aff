// The order of the Today metric tiles as data: cleaning a stored order, the
// five edit commands, the store with its epoch and revision counters, and
// the state each tile's arrange menu is built from.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::today {

using Layout = std::vector<std::string>;

Layout default_layout();

enum class EditKind : std::uint8_t { MoveUp = 0, MoveDown = 1, Remove = 2, Add = 3, Reset = 4 };

struct RecordEditCommand {
    EditKind kind = EditKind::MoveUp;
    std::string key;
    std::uint64_t epoch = 0;
};

struct LayoutEdit {
    Layout layout;
    std::optional<std::size_t> focus;
};

struct LayoutStore {
    std::optional<std::size_t> focus {};
    Layout order = default_layout();
    std::optional<std::string> name_space {};
    std::shared_ptr<std::atomic<std::uint64_t>> epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::uint64_t>> revision = std::make_shared<std::atomic<std::uint64_t>>(0);
};

struct TileMenu {
    std::vector<std::string> addable;
    std::string key;
    std::string label;
    std::size_t position = 0;
    std::size_t count = 0;
    bool can_move_up = false;
    bool can_move_down = false;
    bool can_remove = false;
    bool can_reset = false;
};

Layout normalize_layout(const std::vector<std::string>& stored);
LayoutEdit apply_layout_edit(const Layout& layout, const RecordEditCommand& command);
LayoutStore new_layout_store();
void load_layout(LayoutStore& store, std::optional<std::string> name_space, Layout layout);
void clear_layout(LayoutStore& store);
bool apply_layout_command(LayoutStore& store, const RecordEditCommand& command);
std::vector<TileMenu> tile_menus(const Layout& layout);
std::string arrange_label(std::string_view label, std::size_t position, std::size_t count);

} // namespace quendry::page::today
