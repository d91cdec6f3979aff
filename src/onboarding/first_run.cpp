#include "onboarding/first_run.hpp"

#include "onboarding/completions.hpp"
#include "storage/installation_id.hpp"
#include "storage/namespace_key.hpp"

namespace quendry::onboarding {

std::shared_ptr<FirstRunState> new_first_run_state(std::optional<std::filesystem::path> state_dir)
{
    auto tracker = std::make_shared<FirstRunState>();
    tracker->state_dir = std::move(state_dir);
    return tracker;
}

std::optional<std::string> cached_installation_id(FirstRunState& tracker)
{
    if (!tracker.installation_id.empty()) return tracker.installation_id;
    auto id = storage::load_installation_id();
    if (!id) return std::nullopt;
    tracker.installation_id = std::move(*id);
    return tracker.installation_id;
}

std::optional<std::string> namespace_for_account(FirstRunState& tracker, std::int64_t account)
{
    auto id = cached_installation_id(tracker);
    if (!id) return std::nullopt;
    return storage::namespace_key(*id, account);
}

void complete_first_run(FirstRunState& tracker, std::int64_t account)
{
    if (!tracker.state_dir) return;
    auto name_space = namespace_for_account(tracker, account);
    if (!name_space) return;
    if (!tracker.completed.insert(*name_space).second) return;
    // A failed save is not retried during this run: the set keeps the namespace.
    (void)save_completion(*tracker.state_dir, *name_space);
}

} // namespace quendry::onboarding
