#include "account/credential/secret_bus.hpp"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace quendry::account::credential {

namespace {

constexpr const char* PROMPT_INTERFACE = "org.freedesktop.Secret.Prompt";

struct PromptState {
    bool completed = false;
    bool dismissed = false;
    bool vanished = false;
};

void on_prompt_completed(
    GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer data)
{
    auto* state = static_cast<PromptState*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)"))) return;
    gboolean dismissed = FALSE;
    g_variant_get_child(parameters, 0, "b", &dismissed);
    state->completed = true;
    state->dismissed = dismissed;
}

void on_service_vanished(GDBusConnection*, const char*, gpointer data)
{
    static_cast<PromptState*>(data)->vanished = true;
}

// A private main context made the thread's default for one prompt, so the
// Completed signal is delivered here and nowhere else, whichever thread runs.
class ThreadContext {
public:
    ThreadContext()
        : context_(g_main_context_new())
    {
        g_main_context_push_thread_default(context_);
    }
    ~ThreadContext()
    {
        while (g_main_context_iteration(context_, FALSE)) { }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    GMainContext* get() const { return context_; }

private:
    GMainContext* context_;
};

} // namespace

StoreResult<Variant> call_service(SecretService* service, const std::string& path, const char* interface,
    const char* method, GVariant* args, const GVariantType* reply_type)
{
    auto* proxy = G_DBUS_PROXY(service);
    core::gobj::ErrorPtr error;
    GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
        path.c_str(), interface, method, args, reply_type, G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, error.out());
    if (!reply) {
        // Remote errors carry their D-Bus name in front of the text; one line is enough.
        if (g_dbus_error_is_remote_error(error.get())) g_dbus_error_strip_remote_error(error.get());
        return std::unexpected(StoreError::failed(std::string(error.message())));
    }
    return Variant(reply);
}

StoreResult<> run_prompt(SecretService* service, const std::string& prompt_path)
{
    if (prompt_path == "/") return {};
    auto* proxy = G_DBUS_PROXY(service);
    auto* bus = g_dbus_proxy_get_connection(proxy);
    const char* name = g_dbus_proxy_get_name(proxy);

    ThreadContext context;
    PromptState state;
    // Signals come from the owner's unique name; matching on it does not
    // depend on how the library tracks well-known names.
    core::gobj::GStr owner(g_dbus_proxy_get_name_owner(proxy));
    const guint subscription = g_dbus_connection_signal_subscribe(bus, owner ? owner.get() : name, PROMPT_INTERFACE,
        "Completed", prompt_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_prompt_completed, &state, nullptr);
    const guint watch = g_bus_watch_name_on_connection(
        bus, name, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr, on_service_vanished, &state, nullptr);

    // No parent window: the service places its own prompt.
    auto started = call_service(service, prompt_path, PROMPT_INTERFACE, "Prompt", g_variant_new("(s)", ""), nullptr);
    while (started && !state.completed && !state.vanished)
        g_main_context_iteration(context.get(), TRUE);

    g_bus_unwatch_name(watch);
    g_dbus_connection_signal_unsubscribe(bus, subscription);

    if (!started) return std::unexpected(started.error());
    if (state.completed && !state.dismissed) return {};
    return std::unexpected(StoreError::failed(
        state.dismissed ? "The keyring prompt was dismissed" : "The secret service left the bus during a prompt"));
}

StoreResult<std::vector<std::string>> search_items(SecretService* service, const std::string& collection_path)
{
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "application", ATTR_APPLICATION);
    g_variant_builder_add(&attributes, "{ss}", "kind", ATTR_KIND);
    auto reply = call_service(service, collection_path, "org.freedesktop.Secret.Collection", "SearchItems",
        g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(ao)"));
    if (!reply) return std::unexpected(reply.error());

    std::vector<std::string> paths;
    GVariantIter* iter = nullptr;
    g_variant_get(reply->get(), "(ao)", &iter);
    const char* path = nullptr;
    while (g_variant_iter_next(iter, "&o", &path))
        paths.emplace_back(path);
    g_variant_iter_free(iter);
    return paths;
}

} // namespace quendry::account::credential
