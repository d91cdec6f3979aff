// The window's sign-in state as every page controller sees it: the current
// device credential and the counter bumped whenever it changes hands.
#pragma once

#include "core/secure_string.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace quendry::page::common {

// The current device credential or none. The SecretString wipes the old
// text whenever it is replaced or taken.
using CredentialCell = std::shared_ptr<std::optional<core::SecretString>>;
// Bumped whenever the credential changes hands; answers carry the value they
// were asked under.
using CredentialEpoch = std::shared_ptr<std::atomic<std::uint64_t>>;

inline CredentialCell new_credential_cell()
{
    return std::make_shared<std::optional<core::SecretString>>();
}

inline CredentialEpoch new_credential_epoch()
{
    return std::make_shared<std::atomic<std::uint64_t>>(0);
}

} // namespace quendry::page::common
