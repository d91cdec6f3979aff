#include "account/credential/restore.hpp"

#include "storage/installation_id.hpp"

namespace quendry::account::credential {

RestoreResult load_device_credential(
    const CredentialStore& store, const IdentityWriter& write_identity, const CredentialVerifier& verify)
{
    RestoreResult result;
    auto read = read_stored_record(store);
    if (!read) return result; // the store could not be read: nothing known, nothing saved
    if (!*read) {
        result.identity_saved = true;
        return result;
    }
    auto record = std::move(**read);

    // The keyring's text is outside input: an id that is not one must not
    // replace a good installation-id file, and then the identity is not saved.
    const auto id = record.installation_id.expose();
    result.identity_saved = storage::is_valid_installation_id(id) && write_identity(id).has_value();

    switch (verify(record.credential)) {
    case VerifyAnswer::Accepted:
        result.state = RestoreState::Confirmed;
        result.record = std::move(record);
        break;
    case VerifyAnswer::Rejected:
        result.removal_failed = !delete_device_credential(store).has_value();
        result.state = RestoreState::NoCredential;
        break;
    case VerifyAnswer::Unknown:
        result.state = RestoreState::Unconfirmed;
        result.record = std::move(record);
        break;
    }
    return result;
}

} // namespace quendry::account::credential
