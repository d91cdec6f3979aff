#pragma once

#include "core/secure_string.hpp"

#include <optional>
#include <span>

namespace quendry::account::credential::record {

// What the keyring item holds: the installation id the device was
// provisioned with and the device credential the API issued for it. Both are
// secrets as far as memory goes: they are zeroed when the record ends.
struct CredentialRecord {
    core::SecretString installation_id;
    core::SecretString credential;
};

// The secret's text form: the installation id, one line feed, the credential.
core::SecretString encode_secret(const CredentialRecord& record);

// Splits at the first line feed (later ones stay in the credential). Gives
// none for bytes that are not UTF-8 or hold no line feed; nothing else is
// checked, the id included.
std::optional<CredentialRecord> decode_secret(std::span<const char> bytes);

} // namespace quendry::account::credential::record

namespace quendry::account::credential {
using record::CredentialRecord;
}
