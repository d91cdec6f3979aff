// The bodies of the sign-in jobs. Each runs on a sign-in worker thread,
// blocks on the network and the keyring, and returns the one message its
// job sends.
#pragma once

#include "account/auth/messages.hpp"

#include <cstdint>
#include <string>

namespace quendry::account::auth {

// The provisioning request's body, fields in this order.
struct ProvisionRequest {
    std::string handle;
    std::string code;
    std::string installation_id;

    static constexpr std::string_view record_name = "ProvisionRequest";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            required("handle", &ProvisionRequest::handle),
            required("code", &ProvisionRequest::code),
            required("installation_id", &ProvisionRequest::installation_id),
        };
    }
};

// POST /device/linux/provision with the 30-second client; the credential of
// a 2xx answer that decodes.
std::expected<core::SecretString, api::ClientError> provision(const provisioning::ProvisioningClient& client,
    std::string_view handle, std::string_view code, std::string_view installation_id);

namespace session {

// Exchanges the code for a credential and keeps it. A credential that cannot
// be kept, or that arrives for an attempt the person abandoned, is revoked
// at once (10-second client) so no live credential is left on the server.
SignInFinished sign_in(const SessionRef& session, std::string handle, std::string code, std::string installation_id,
    std::uint64_t attempt, bool credential_held);

// Opens the store, builds the session around it and restores the sign-in.
Restored restore(provisioning::ProvisioningClient client, credential::IdentityWriter write_identity);

// Removes the credential items first, then revokes on the server.
SignOutFinished sign_out(const SessionRef& session, credential::CredentialRecord record, std::uint64_t session_number,
    bool local_copy_failed);

} // namespace session

namespace persistence_retry {

PersistenceRetried run(provisioning::ProvisioningClient client, std::uint64_t session_number,
    credential::IdentityWriter write_identity, const IdentityLoader& load_identity);

} // namespace persistence_retry

} // namespace quendry::account::auth
