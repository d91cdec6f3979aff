// Learning which account's consent record to use: the account number from
// the device's own profile and this installation's id make the namespace.
#pragma once

#include "core/worker_cancel.hpp"
#include "storage/namespace_key.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quendry::page::localsource {

inline constexpr std::string_view PROFILE_UNREADABLE = "This device's own profile could not be read.";

// Fetches the device's profile with the credential; a failure is the
// client's own error text.
using ProfileFetch
    = std::function<std::expected<nlohmann::json, std::string>(std::string_view credential, const core::CancelToken&)>;
using InstallationIdLoad = std::function<std::expected<std::string, std::string>()>;

// The namespace, or the text the read status row shows instead.
std::expected<storage::Namespace, std::string> namespace_from_profile(
    const std::expected<nlohmann::json, std::string>& profile,
    const std::expected<std::string, std::string>& installation_id);

std::expected<storage::Namespace, std::string> namespace_task(const ProfileFetch& fetch,
    const InstallationIdLoad& installation_id, std::string_view credential, const core::CancelToken& cancel);

} // namespace quendry::page::localsource
