#include "onboarding/completions.hpp"

#include "core/record/codec.hpp"
#include "storage/namespace_key.hpp"
#include "storage/state_file.hpp"

namespace quendry::onboarding {

namespace {

constexpr const char* FILE_NAME = "onboarding.json";

} // namespace

OnboardingState load_completions(const std::filesystem::path& dir)
{
    auto bytes = storage::read_state_file(dir / FILE_NAME);
    if (!bytes) return {};
    auto state = core::record::decode<OnboardingState>(*bytes);
    return state ? std::move(*state) : OnboardingState {};
}

storage::IoResult<> save_completion(const std::filesystem::path& dir, std::string_view name_space)
{
    if (name_space == storage::SIGNED_OUT) {
        return std::unexpected(
            storage::IoError::invalid_input("the signed-out namespace may never be marked complete"));
    }
    auto state = load_completions(dir);
    auto [it, inserted] = state.try_emplace(std::string(name_space), true);
    if (!inserted && it->second) return {};
    it->second = true;
    return storage::write_state_file(dir, FILE_NAME, core::record::encode_pretty(state));
}

} // namespace quendry::onboarding
