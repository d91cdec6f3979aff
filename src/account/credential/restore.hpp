// The restore step the sign-in runs at start and on retry: read the stored
// record, put its installation id back into the state directory, and ask
// the device API whether the credential is still good.
#pragma once

#include "account/credential/mod.hpp"
#include "storage/io_error.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quendry::account::credential {

enum class RestoreState : std::uint8_t {
    NoCredential = 0,
    Confirmed = 1,
    Unconfirmed = 2,
};

struct RestoreResult {
    std::optional<CredentialRecord> record; // present exactly when Confirmed or Unconfirmed
    bool identity_saved = false;
    bool removal_failed = false;
    RestoreState state = RestoreState::NoCredential;
};

// What the verification request told about the credential.
enum class VerifyAnswer {
    Accepted, // a 2xx answer whose body decodes, whatever its `ok` says
    Rejected, // 401: the server no longer accepts it
    Unknown, // anything else: unreachable, undecodable, another status
};

using IdentityWriter = std::function<storage::IoResult<>(std::string_view installation_id)>;
using CredentialVerifier = std::function<VerifyAnswer(const core::SecretString& credential)>;

RestoreResult load_device_credential(
    const CredentialStore& store, const IdentityWriter& write_identity, const CredentialVerifier& verify);

} // namespace quendry::account::credential
