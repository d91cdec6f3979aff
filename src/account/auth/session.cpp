#include "account/auth/session.hpp"

#include "account/auth/records.hpp"
#include "api/request.hpp"
#include "api/transport.hpp"
#include "core/record/codec.hpp"

namespace quendry::account::auth {

namespace {

bool is_success(std::uint16_t status)
{
    return status >= 200 && status <= 299;
}

// Revokes with the short client; nobody waits on the answer.
void revoke_quietly(const provisioning::ProvisioningClient& client, const core::SecretString& credential)
{
    (void)provisioning::post_credential_action(
        "revoke", client.base_url, client.short_client, credential.expose(), core::CancelToken());
}

} // namespace

std::expected<core::SecretString, api::ClientError> provision(const provisioning::ProvisioningClient& client,
    std::string_view handle, std::string_view code, std::string_view installation_id)
{
    auto request = api::with_json_body(api::make_request(api::Method::Post, client.base_url, "/device/linux/provision"),
        core::record::encode_compact(
            ProvisionRequest {std::string(handle), std::string(code), std::string(installation_id)}));
    auto sent = api::send(client.long_client, request, core::CancelToken());
    if (!sent) return std::unexpected(api::ClientError::network(std::move(sent.error())));
    auto& response = *sent;
    if (!is_success(response.status)) {
        return std::unexpected(api::ClientError::api(response.status, provisioning::read_error_detail(response)));
    }
    if (response.body_error) return std::unexpected(api::ClientError::malformed(std::move(*response.body_error)));

    auto decoded = core::record::decode<ProvisionResponse>(response.body);
    // The body held the credential in the clear; it goes before the buffer does.
    core::wipe_bytes(response.body.data(), response.body.size());
    if (!decoded) return std::unexpected(api::ClientError::malformed(decoded.error().message()));
    core::SecretString credential(decoded->credential);
    core::wipe_bytes(decoded->credential.data(), decoded->credential.size());
    return credential;
}

namespace session {

SignInFinished sign_in(const SessionRef& session, std::string handle, std::string code, std::string installation_id,
    std::uint64_t attempt, bool credential_held)
{
    auto issued = provision(session->client, handle, code, installation_id);
    const bool current = session->attempt.load(std::memory_order_acquire) == attempt;

    if (!issued) {
        if (current) return {RequestFailed {std::move(issued.error())}, attempt};
        return {Discarded {}, attempt};
    }
    // An abandoned attempt whose code was good anyway: while another
    // credential is held, saving this one would replace the held item under
    // the window's feet, so it goes back to the server. With nothing held it
    // is kept, and the next restore signs the person in with it.
    if (!current && credential_held) {
        revoke_quietly(session->client, *issued);
        return {Discarded {}, attempt};
    }

    credential::CredentialRecord record {core::SecretString(installation_id), std::move(*issued)};
    if (credential::store_device_credential(session->store, record)) {
        if (!current) return {StaleAdopted {std::move(record)}, attempt};
        return {SignedIn {std::move(record)}, attempt};
    }

    revoke_quietly(session->client, record.credential);
    const bool cleanup_failed = !credential::delete_device_credential(session->store).has_value();
    return {NotSaved {cleanup_failed}, attempt};
}

Restored restore(provisioning::ProvisioningClient client, credential::IdentityWriter write_identity)
{
    auto store = credential::open_collection();
    const bool available = store.available();
    auto built = new_session(std::move(client), std::move(store), std::move(write_identity));
    auto result = credential::load_device_credential(built->store, built->write_identity, verifier_for(built->client));
    return {std::move(result), available, std::move(built)};
}

SignOutFinished sign_out(const SessionRef& session, credential::CredentialRecord record, std::uint64_t session_number,
    bool local_copy_failed)
{
    const bool removal_failed = !credential::delete_device_credential(session->store).has_value();
    auto answer = provisioning::post_credential_action("revoke", session->client.base_url, session->client.long_client,
        record.credential.expose(), core::CancelToken());
    return {session_number, provisioning::revoke_confirmed(answer), removal_failed, local_copy_failed};
}

} // namespace session

namespace persistence_retry {

PersistenceRetried run(provisioning::ProvisioningClient client, std::uint64_t session_number,
    credential::IdentityWriter write_identity, const IdentityLoader& load_identity)
{
    auto restored = session::restore(std::move(client), std::move(write_identity));
    return {std::move(restored.result), restored.store_available, std::move(restored.session), session_number,
        load_identity ? load_identity() : std::nullopt};
}

} // namespace persistence_retry

} // namespace quendry::account::auth
