#include "account/credential/mod.hpp"

#include "account/credential/secret_bus.hpp"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace quendry::account::credential {

namespace {

using core::gobj::ErrorPtr;
using core::gobj::Ref;

constexpr const char* SERVICE_PATH = "/org/freedesktop/secrets";
constexpr const char* SERVICE_INTERFACE = "org.freedesktop.Secret.Service";
constexpr const char* COLLECTION_INTERFACE = "org.freedesktop.Secret.Collection";
constexpr const char* ITEM_INTERFACE = "org.freedesktop.Secret.Item";

struct SecretValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

StoreResult<std::string> read_default_alias(SecretService* service)
{
    auto reply = call_service(
        service, SERVICE_PATH, SERVICE_INTERFACE, "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"));
    if (!reply) return std::unexpected(reply.error());
    const char* path = nullptr;
    g_variant_get(reply->get(), "(&o)", &path);
    return std::string(path);
}

StoreResult<> unlock_collection(SecretService* service, const std::string& path)
{
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&objects, "o", path.c_str());
    auto reply = call_service(
        service, SERVICE_PATH, SERVICE_INTERFACE, "Unlock", g_variant_new("(ao)", &objects), G_VARIANT_TYPE("(aoo)"));
    if (!reply) return std::unexpected(reply.error());
    const char* prompt = nullptr;
    g_variant_get_child(reply->get(), 1, "&o", &prompt);
    return run_prompt(service, prompt);
}

StoreResult<bool> collection_locked(SecretService* service, const std::string& path)
{
    auto reply = call_service(service, path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", COLLECTION_INTERFACE, "Locked"), G_VARIANT_TYPE("(v)"));
    if (!reply) return std::unexpected(reply.error());
    Variant value;
    {
        GVariant* inner = nullptr;
        g_variant_get(reply->get(), "(v)", &inner);
        value.reset(inner);
    }
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
        return std::unexpected(StoreError::failed("The collection's Locked property is not a boolean"));
    return g_variant_get_boolean(value.get()) != FALSE;
}

GVariant* item_properties()
{
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "application", ATTR_APPLICATION);
    g_variant_builder_add(&attributes, "{ss}", "kind", ATTR_KIND);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string(ITEM_LABEL));
    g_variant_builder_add(
        &properties, "{sv}", "org.freedesktop.Secret.Item.Attributes", g_variant_builder_end(&attributes));
    return g_variant_builder_end(&properties);
}

} // namespace

CredentialStore::CredentialStore(Ref<SecretService> service, std::string collection_path)
    : service_(std::move(service))
    , collection_path_(std::move(collection_path))
{
}

StoreResult<CredentialStore> open_secret_service()
{
    // A service of our own (not the process-wide shared one): each store has
    // its own session, as the settings page's removal expects.
    ErrorPtr error;
    auto service = Ref<SecretService>::adopt(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
    if (!service) return std::unexpected(StoreError::failed(std::string(error.message())));

    auto path = read_default_alias(service.get());
    if (!path) return std::unexpected(path.error());
    if (*path == "/") return std::unexpected(StoreError::failed("No collection behind the default alias"));

    // Unlocking an unlocked collection answers at once, so it is always asked.
    if (auto unlocked = unlock_collection(service.get(), *path); !unlocked) return std::unexpected(unlocked.error());
    auto locked = collection_locked(service.get(), *path);
    if (!locked) return std::unexpected(locked.error());
    if (*locked) return std::unexpected(StoreError::failed("The default collection stayed locked"));
    return CredentialStore(std::move(service), std::move(*path));
}

CredentialStore open_collection()
{
    auto store = open_secret_service();
    return store ? std::move(*store) : CredentialStore();
}

StoreResult<std::optional<CredentialRecord>> read_stored_record(const CredentialStore& store)
{
    if (!store.available()) return std::unexpected(StoreError::unavailable());
    auto items = search_items(store.service(), store.collection_path());
    if (!items) return std::unexpected(items.error());
    if (items->empty()) return std::optional<CredentialRecord>();

    auto reply = call_service(store.service(), items->front(), ITEM_INTERFACE, "GetSecret",
        g_variant_new("(o)", secret_service_get_session_dbus_path(store.service())), G_VARIANT_TYPE("((oayays))"));
    if (!reply) return std::unexpected(reply.error());
    Variant encoded(g_variant_get_child_value(reply->get(), 0));
    // The decoded value lives in the library's wiped memory.
    SecretValuePtr value(secret_service_decode_dbus_secret(store.service(), encoded.get()));
    if (!value) return std::unexpected(StoreError::failed("The secret could not be decoded for this session"));
    gsize length = 0;
    const char* bytes = secret_value_get(value.get(), &length);
    return record::decode_secret(std::span<const char>(bytes, length));
}

StoreResult<> store_device_credential(const CredentialStore& store, const CredentialRecord& record)
{
    if (!store.available()) return std::unexpected(StoreError::unavailable());
    auto secret = record::encode_secret(record);
    SecretValuePtr value(secret_value_new(secret.expose().data(), static_cast<gssize>(secret.size()), "text/plain"));
    secret.wipe();

    auto reply = call_service(store.service(), store.collection_path(), COLLECTION_INTERFACE, "CreateItem",
        g_variant_new("(@a{sv}@(oayays)b)", item_properties(),
            secret_service_encode_dbus_secret(store.service(), value.get()), TRUE),
        G_VARIANT_TYPE("(oo)"));
    if (!reply) return std::unexpected(reply.error());
    const char* prompt = nullptr;
    g_variant_get_child(reply->get(), 1, "&o", &prompt);
    return run_prompt(store.service(), prompt);
}

StoreResult<> delete_device_credential(const CredentialStore& store)
{
    if (!store.available()) return std::unexpected(StoreError::unavailable());
    auto items = search_items(store.service(), store.collection_path());
    if (!items) return std::unexpected(items.error());
    for (const auto& item : *items) {
        auto reply = call_service(store.service(), item, ITEM_INTERFACE, "Delete", nullptr, G_VARIANT_TYPE("(o)"));
        if (!reply) return std::unexpected(reply.error());
        const char* prompt = nullptr;
        g_variant_get(reply->get(), "(&o)", &prompt);
        if (auto done = run_prompt(store.service(), prompt); !done) return done;
    }
    return {};
}

} // namespace quendry::account::credential
