#include "support/keyring.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace quendry::test::keyring {

namespace {

constexpr const char* BUS_NAME = "org.freedesktop.secrets";
constexpr const char* SERVICE_PATH = "/org/freedesktop/secrets";

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

GDBusConnection* bus()
{
    static GDBusConnection* connection = [] {
        GError* error = nullptr;
        auto* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!c) throw std::runtime_error(std::string("session bus: ") + error->message);
        return c;
    }();
    return connection;
}

Variant call(const std::string& path, const char* interface, const char* method, GVariant* args, const char* reply_type)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus(), BUS_NAME, path.c_str(), interface, method, args,
        G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
        std::string message = std::string(method) + ": " + error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    return Variant(reply);
}

const std::string& plain_session()
{
    static std::string session = [] {
        auto reply = call(SERVICE_PATH, "org.freedesktop.Secret.Service", "OpenSession",
            g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
        const char* path = nullptr;
        g_variant_get_child(reply.get(), 1, "&o", &path);
        return std::string(path);
    }();
    return session;
}

GVariant* plain_secret(const std::string& bytes)
{
    return g_variant_new("(o@ay@ays)", plain_session().c_str(),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1), "text/plain");
}

GVariant* credential_attributes()
{
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&b, "{ss}", "application", "health.quendry.Quendry");
    g_variant_builder_add(&b, "{ss}", "kind", "device-credential");
    return g_variant_builder_end(&b);
}

Variant property(const std::string& path, const char* interface, const char* name)
{
    auto reply = call(path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), "(v)");
    GVariant* inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    return Variant(inner);
}

} // namespace

std::string default_alias()
{
    auto reply
        = call(SERVICE_PATH, "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    const char* path = nullptr;
    g_variant_get(reply.get(), "(&o)", &path);
    return path;
}

void set_default_alias(const std::string& collection_path)
{
    call(SERVICE_PATH, "org.freedesktop.Secret.Service", "SetAlias",
        g_variant_new("(so)", "default", collection_path.c_str()), "()");
}

void lock(const std::string& collection_path)
{
    const char* paths[] = {collection_path.c_str(), nullptr};
    call(SERVICE_PATH, "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths), "(aoo)");
}

void unlock(const std::string& collection_path)
{
    const char* password = std::getenv("QUENDRY_TEST_KEYRING_PASSWORD");
    call(SERVICE_PATH, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", collection_path.c_str(), plain_secret(password ? password : "")), "()");
}

std::vector<std::string> credential_items()
{
    auto reply = call(default_alias(), "org.freedesktop.Secret.Collection", "SearchItems",
        g_variant_new("(@a{ss})", credential_attributes()), "(ao)");
    std::vector<std::string> items;
    GVariantIter* iter = nullptr;
    g_variant_get(reply.get(), "(ao)", &iter);
    const char* path = nullptr;
    while (g_variant_iter_next(iter, "&o", &path))
        items.emplace_back(path);
    g_variant_iter_free(iter);
    return items;
}

void delete_credential_items()
{
    for (const auto& item : credential_items())
        call(item, "org.freedesktop.Secret.Item", "Delete", nullptr, "(o)");
}

std::string create_credential_item(const std::string& secret, bool replace)
{
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string("arranged"));
    g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Item.Attributes", credential_attributes());
    auto reply = call(default_alias(), "org.freedesktop.Secret.Collection", "CreateItem",
        g_variant_new("(a{sv}@(oayays)b)", &props, plain_secret(secret), replace), "(oo)");
    const char* path = nullptr;
    g_variant_get_child(reply.get(), 0, "&o", &path);
    return path;
}

std::string item_secret(const std::string& item_path)
{
    auto reply = call(item_path, "org.freedesktop.Secret.Item", "GetSecret",
        g_variant_new("(o)", plain_session().c_str()), "((oayays))");
    Variant secret(g_variant_get_child_value(reply.get(), 0));
    Variant value(g_variant_get_child_value(secret.get(), 2));
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value.get(), &size, 1));
    return std::string(bytes, size);
}

std::string item_label(const std::string& item_path)
{
    auto value = property(item_path, "org.freedesktop.Secret.Item", "Label");
    return g_variant_get_string(value.get(), nullptr);
}

std::map<std::string, std::string> item_attributes(const std::string& item_path)
{
    auto value = property(item_path, "org.freedesktop.Secret.Item", "Attributes");
    std::map<std::string, std::string> attributes;
    GVariantIter iter;
    g_variant_iter_init(&iter, value.get());
    const char* key = nullptr;
    const char* text = nullptr;
    while (g_variant_iter_next(&iter, "{&s&s}", &key, &text))
        attributes[key] = text;
    return attributes;
}

void KeyringTest::SetUp()
{
    login = default_alias();
    if (login == "/") login = "/org/freedesktop/secrets/collection/login";
    set_default_alias(login);
    unlock(login);
    delete_credential_items();
}

void KeyringTest::TearDown()
{
    set_default_alias(login);
    unlock(login);
}

} // namespace quendry::test::keyring
