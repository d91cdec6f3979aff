// The key that keeps one account's local state apart from another's on the
// same computer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quendry::storage {

// A Namespace: 24 lowercase hexadecimal characters, or SIGNED_OUT.
using Namespace = std::string;

// Nobody signed in; never stored as a completed first run, refused by the local copy.
inline constexpr std::string_view SIGNED_OUT = "signed-out";

// The first 12 bytes of SHA-256 over installation id + ":" + the account
// number in signed decimal, as 24 lowercase hexadecimal characters.
Namespace namespace_key(std::string_view installation_id, std::int64_t account);

} // namespace quendry::storage
