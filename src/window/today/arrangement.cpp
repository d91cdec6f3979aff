/*
 * Keeps the tile order of the signed-in account. load_arrangement fills the store from the saved
 * record or the default layout, apply_record_commands drains the menus' queue into it and saves
 * after any accepted command, and reset_arrangement empties it. The controller compares
 * arrangement_revision to decide whether to render and takes the order with its epoch from
 * arrangement_order.
 */
#include "window/today/arrangement.hpp"

#include "storage/today_record.hpp"

namespace quendry::window::today {

ArrangementCell new_arrangement(std::optional<std::filesystem::path> state_dir)
{
    auto arrangement = std::make_shared<Arrangement>();
    arrangement->state_dir = std::move(state_dir);
    return arrangement;
}

void load_arrangement(Arrangement& arrangement, quendry::onboarding::FirstRunState& first_run, std::int64_t account)
{
    auto name_space = onboarding::namespace_for_account(first_run, account);
    page::today::Layout order = page::today::default_layout();
    // The record is read only when the account has a namespace and there is a state directory;
    // otherwise the default layout is loaded with whatever namespace was found.
    if (name_space && arrangement.state_dir) {
        order = page::today::normalize_layout(storage::today_layout(arrangement.state_dir, *name_space));
    }
    page::today::load_layout(arrangement.store, std::move(name_space), std::move(order));
}

void reset_arrangement(Arrangement& arrangement)
{
    page::today::clear_layout(arrangement.store);
}

bool apply_record_commands(Arrangement& arrangement, const CommandQueue& queue)
{
    // The shared queue is emptied here in one step, so each queued command is applied once and the
    // menus start refilling an empty vector.
    auto commands = std::exchange(*queue, {});
    bool accepted = false;
    for (const auto& command : commands) {
        // The call stands before the ||, so every command is applied even after an earlier one was
        // accepted.
        accepted = page::today::apply_layout_command(arrangement.store, command) || accepted;
    }
    if (accepted && arrangement.store.name_space) {
        // A failed save keeps the edited order on screen; the next edit tries again.
        (void)storage::save_today_layout(arrangement.state_dir, *arrangement.store.name_space, arrangement.store.order);
    }
    return accepted;
}

std::uint64_t arrangement_revision(const Arrangement& arrangement)
{
    return arrangement.store.revision->load();
}

std::pair<page::today::Layout, std::uint64_t> arrangement_order(const Arrangement& arrangement)
{
    return {arrangement.store.order, arrangement.store.epoch->load()};
}

} // namespace quendry::window::today
