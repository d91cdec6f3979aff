// The device credential's keyring item, reached through the Secret Service
// on the session bus.
//
// Every operation blocks its (worker) thread until the service answers; a
// keyring prompt is waited for with no time-out, because it waits for the
// person. A store is only read by the operations, so the sign-in's two
// workers may use one store at the same time.
#pragma once

#include "account/credential/record.hpp"
#include "core/gobj.hpp"

#include <expected>
#include <optional>
#include <string>

typedef struct _SecretService SecretService;

namespace quendry::account::credential {

// The item's attributes and label.
inline constexpr const char* ATTR_APPLICATION = "health.quendry.Quendry";
inline constexpr const char* ATTR_KIND = "device-credential";
inline constexpr const char* ITEM_LABEL = "Quendry Linux device credential";

enum class StoreErrorKind {
    Unavailable, // the store holds no collection
    Failed, // a keyring operation failed
};

// `text` is the service's one-line description, for diagnosis only: callers
// branch on the kind and never show it. It never holds the secret.
struct StoreError {
    StoreErrorKind kind = StoreErrorKind::Failed;
    std::string text;

    static StoreError unavailable() { return {StoreErrorKind::Unavailable, {}}; }
    static StoreError failed(std::string text) { return {StoreErrorKind::Failed, std::move(text)}; }
};

template <typename T = void> using StoreResult = std::expected<T, StoreError>;

// The default collection, opened and unlocked, with the service session it
// was reached through; or nothing.
class CredentialStore {
public:
    CredentialStore() = default;
    CredentialStore(core::gobj::Ref<SecretService> service, std::string collection_path);

    bool available() const { return static_cast<bool>(service_); }
    SecretService* service() const { return service_.get(); }
    const std::string& collection_path() const { return collection_path_; }

private:
    core::gobj::Ref<SecretService> service_;
    std::string collection_path_;
};

// Opens a session (encrypted when the service allows, else plain), reads the
// "default" alias and unlocks that collection, prompting when the service
// asks to. Never creates a collection.
StoreResult<CredentialStore> open_secret_service();
// The same, with every failure folded into an unavailable store.
CredentialStore open_collection();

// The first matching item's record; none when nothing matches or the first
// item's secret is unreadable (that item is left in place).
StoreResult<std::optional<CredentialRecord>> read_stored_record(const CredentialStore& store);

// Creates the item, replacing one with the same attributes.
StoreResult<> store_device_credential(const CredentialStore& store, const CredentialRecord& record);

// Deletes every matching item, in the service's order, stopping at the first
// failure. An unavailable store is a failure: nothing could be removed, and a
// caller that reported success would claim the credential gone while it stays.
StoreResult<> delete_device_credential(const CredentialStore& store);

} // namespace quendry::account::credential
