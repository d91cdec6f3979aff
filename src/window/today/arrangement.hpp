// The window side of the tile order: the layout store of the signed-in
// account, loaded from and saved to today-record.json, and the queue the
// card menus fill. Menus only queue; the controller applies on its tick.
#pragma once

#include "onboarding/first_run.hpp"
#include "page/today/layout.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quendry::window::today {

using CommandQueue = std::shared_ptr<std::vector<page::today::RecordEditCommand>>;

struct Arrangement {
    std::optional<std::filesystem::path> state_dir;
    page::today::LayoutStore store = page::today::new_layout_store();
};

using ArrangementCell = std::shared_ptr<Arrangement>;

ArrangementCell new_arrangement(std::optional<std::filesystem::path> state_dir);
void load_arrangement(Arrangement& arrangement, quendry::onboarding::FirstRunState& first_run, std::int64_t account);
void reset_arrangement(Arrangement& arrangement);
bool apply_record_commands(Arrangement& arrangement, const CommandQueue& queue);
std::uint64_t arrangement_revision(const Arrangement& arrangement);
std::pair<page::today::Layout, std::uint64_t> arrangement_order(const Arrangement& arrangement);

} // namespace quendry::window::today
