/*
 * Swaps the shared credential text, zeroing the old secret before replacing it.
 */
#include "window/auth/session.hpp"

namespace quendry::window::auth {

void set_credential(const CredentialCell& cell, const std::optional<core::SecretString>& text)
{
    if (*cell) (*cell)->wipe();
    *cell = text;
}

} // namespace quendry::window::auth
