/*
 * Learns the storage namespace from the device's profile fetch and this installation's id:
 * namespace_task runs the fetch with the credential, and namespace_from_profile checks the body
 * before building the key.
 */
#include "page/localsource/namespace_task.hpp"

namespace quendry::page::localsource {

std::expected<storage::Namespace, std::string> namespace_from_profile(
    const std::expected<nlohmann::json, std::string>& profile,
    const std::expected<std::string, std::string>& installation_id)
{
    if (!profile) return std::unexpected(profile.error());
    const auto& body = *profile;
    // Every shape problem, and a missing installation id, gives the same PROFILE_UNREADABLE text;
    // fetch errors pass through with their own text.
    if (!body.is_object() || !body.contains("id") || !body["id"].is_number_integer() || !installation_id)
        return std::unexpected(std::string(PROFILE_UNREADABLE));
    // An account number above the signed range is not a number we issue.
    const auto& id = body["id"];
    if (id.is_number_unsigned() && id.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::unexpected(std::string(PROFILE_UNREADABLE));
    return storage::namespace_key(*installation_id, id.get<std::int64_t>());
}

std::expected<storage::Namespace, std::string> namespace_task(const ProfileFetch& fetch,
    const InstallationIdLoad& installation_id, std::string_view credential, const core::CancelToken& cancel)
{
    auto profile = fetch(credential, cancel);
    // A failed fetch returns here, so installation_id() is only called after the profile arrives.
    if (!profile) return std::unexpected(profile.error());
    return namespace_from_profile(profile, installation_id());
}

} // namespace quendry::page::localsource
