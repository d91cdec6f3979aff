// The window's first-run tracker: it caches the installation id and
// records, once per run, that a signed-in account has completed its first run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quendry::onboarding {

struct FirstRunState {
    std::optional<std::filesystem::path> state_dir;
    std::string installation_id; // empty until first needed
    std::set<std::string> completed;
};

// Shared between the main window and the sign-in shell, on the main thread.
std::shared_ptr<FirstRunState> new_first_run_state(std::optional<std::filesystem::path> state_dir);

// The cached id, loading (and creating) it on first need; a failure caches nothing.
std::optional<std::string> cached_installation_id(FirstRunState& tracker);
std::optional<std::string> namespace_for_account(FirstRunState& tracker, std::int64_t account);
void complete_first_run(FirstRunState& tracker, std::int64_t account);

} // namespace quendry::onboarding
