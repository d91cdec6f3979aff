// onboarding.json in the state directory: which account namespaces have
// completed their first run.
#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace quendry::onboarding {

using OnboardingState = std::map<std::string, bool>;

// Never fails: a missing or malformed file gives an empty state.
OnboardingState load_completions(const std::filesystem::path& dir);
// Marks the namespace complete; writes only when it was not already.
storage::IoResult<> save_completion(const std::filesystem::path& dir, std::string_view name_space);

} // namespace quendry::onboarding
