#include "account/auth/store_session.hpp"

#include "storage/installation_id.hpp"

namespace quendry::account::auth {

SessionRef new_session(provisioning::ProvisioningClient client, credential::CredentialStore store,
    credential::IdentityWriter write_identity)
{
    return std::make_shared<StoreSession>(std::move(client), std::move(store), std::move(write_identity));
}

credential::IdentityWriter state_identity_writer()
{
    return [](std::string_view id) { return storage::store_installation_id(id); };
}

IdentityLoader state_identity_loader()
{
    return []() -> std::optional<std::string> {
        auto id = storage::load_installation_id();
        if (!id) return std::nullopt;
        return std::move(*id);
    };
}

credential::CredentialVerifier verifier_for(const provisioning::ProvisioningClient& client)
{
    return [client](const core::SecretString& credential) {
        auto answer = provisioning::post_credential_action(
            "verify", client.base_url, client.long_client, credential.expose(), core::CancelToken());
        if (answer) return credential::VerifyAnswer::Accepted;
        if (answer.error().kind == api::ClientError::Kind::Api && answer.error().status == 401)
            return credential::VerifyAnswer::Rejected;
        return credential::VerifyAnswer::Unknown;
    };
}

} // namespace quendry::account::auth
