/*
 * Runs a minimal StatusNotifierWatcher for tests on a dedicated thread, with its own GMainContext
 * and session connection, and offers synchronous client calls that read item properties and drive
 * the dbusmenu interface. The constructor starts the thread and blocks until the name request has
 * been answered. The thread then serves RegisterStatusNotifierItem calls, appending each service
 * name under a mutex that items() also takes. The destructor schedules a loop quit on the
 * watcher's context and joins the thread, which unregisters and closes its connection before the
 * State, shared through a raw pointer, is freed. wait_until lets tests poll for effects that
 * arrive asynchronously.
 */
#include "tray_watcher.hpp"

#include "support/patience.hpp"

#include <future>
#include <thread>

namespace quendry::test {

namespace {

// Only RegisterStatusNotifierItem is introspected, which is why the method handler below need not
// look at the method name.
constexpr const char* WATCHER_XML = R"(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
</interface></node>)";

// Opens a new connection of its own instead of the shared session singleton, so the watcher and
// the test client are separate peers on the bus. Returns null when the session address cannot be
// resolved or the connection fails, and errors are discarded.
GDBusConnection* new_session_connection()
{
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return nullptr;
    auto* connection = g_dbus_connection_new_for_address_sync(address,
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return connection;
}

} // namespace

// items is written on the watcher thread and read by items() on the test thread, hence the mutex.
// The context and loop are created with the State and freed in its destructor, after the thread
// that used them has been joined.
struct TrayWatcher::State {
    mutable std::mutex mutex;
    std::vector<std::string> items;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;
    ~State()
    {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

TrayWatcher::TrayWatcher()
    : state_(std::make_shared<State>())
{
    std::promise<void> ready;
    auto owned = ready.get_future();
    // The thread gets a raw State pointer, which stays valid because the destructor joins this
    // thread before state_ is released. The promise is moved in so that set_value wakes the
    // waiting constructor.
    state_->thread = std::thread([state = state_.get(), ready = std::move(ready)]() mutable {
        // Pushing the context first makes it the thread default, so the connection and the object
        // registration below deliver their callbacks into this thread's loop.
        g_main_context_push_thread_default(state->context);
        auto* connection = new_session_connection();
        auto* node = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
        static const GDBusInterfaceVTable vtable = {
            .method_call =
                [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
                    // The &s format borrows the string from parameters, and emplace_back copies it
                    // before the invocation is answered and the parameters released.
                    auto* self = static_cast<State*>(data);
                    const char* service = nullptr;
                    g_variant_get(parameters, "(&s)", &service);
                    {
                        std::lock_guard lock(self->mutex);
                        self->items.emplace_back(service);
                    }
                    // Replies with an empty result, matching a method that has no out arguments.
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                },
            .get_property = nullptr,
            .set_property = nullptr,
            .padding = {},
        };
        guint id = g_dbus_connection_register_object(
            connection, "/StatusNotifierWatcher", node->interfaces[0], &vtable, state, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // The reply is discarded and ready is set whatever the outcome, so the constructor returns
        // once the request has been answered or has failed.
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        ready.set_value();
        // Blocks until the destructor's quit runs on this context. Teardown then happens on the
        // same thread that set the connection up.
        g_main_loop_run(state->loop);
        g_dbus_connection_unregister_object(connection, id);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_main_context_pop_thread_default(state->context);
    });
    owned.wait();
}

TrayWatcher::~TrayWatcher()
{
    // g_main_context_invoke queues the quit on the watcher's context, which another thread owns,
    // so it runs there and not on the caller's thread.
    g_main_context_invoke(
        state_->context,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    state_->thread.join();
}

std::vector<std::string> TrayWatcher::items() const
{
    std::lock_guard lock(state_->mutex);
    return state_->items;
}

GDBusConnection* tray_client_bus()
{
    return new_session_connection();
}

GVariant* item_property(GDBusConnection* bus, const std::string& name, const char* property)
{
    // Reads through the standard Properties interface with a 10000 ms timeout. The expected reply
    // type (v) turns a mismatched reply into an error, and any failure gives null. The unwrapped
    // inner value is returned, owned by the caller.
    GVariant* reply = g_dbus_connection_call_sync(bus, name.c_str(), "/StatusNotifierItem",
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", property),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

GVariant* menu_call(GDBusConnection* bus, const std::string& name, const char* method, GVariant* parameters)
{
    // The floating parameters are consumed by the call. No reply type is enforced, so callers get
    // whatever the method returns, or null on error or timeout.
    return g_dbus_connection_call_sync(bus, name.c_str(), "/MenuBar", "com.canonical.dbusmenu", method, parameters,
        nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
}

namespace {

struct Entry {
    gint32 id;
    std::string label;
};

std::vector<Entry> menu_entries(GDBusConnection* bus, const std::string& name)
{
    std::vector<Entry> out;
    // Asks for the whole tree from root 0 (depth -1) with no property filter. The reply is
    // (u(ia{sv}av)), so child 1 is the root layout and its child 2 is the array of boxed children.
    GVariant* reply
        = menu_call(bus, name, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!reply) return out;
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* properties = nullptr;
        // Grandchildren are skipped by passing null for the av slot, so only the root's direct
        // children are listed.
        g_variant_get(child, "(i@a{sv}av)", &id, &properties, nullptr);
        const char* type = nullptr;
        const char* label = nullptr;
        g_variant_lookup(properties, "type", "&s", &type);
        g_variant_lookup(properties, "label", "&s", &label);
        // A separator becomes "-" whatever its label, and an entry with no label gets an empty
        // string.
        out.push_back({id, type && std::string_view(type) == "separator" ? "-" : (label ? label : "")});
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return out;
}

} // namespace

std::vector<std::string> menu_labels(GDBusConnection* bus, const std::string& name)
{
    std::vector<std::string> labels;
    for (const auto& entry : menu_entries(bus, name))
        labels.push_back(entry.label);
    return labels;
}

bool click_entry(GDBusConnection* bus, const std::string& name, const std::string& label)
{
    // Only the first entry with a matching label is clicked. False means no entry had that label
    // or the Event call failed. The event carries an empty string as its data and 0 as its
    // timestamp.
    for (const auto& entry : menu_entries(bus, name)) {
        if (entry.label != label) continue;
        GVariant* reply
            = menu_call(bus, name, "Event", g_variant_new("(isvu)", entry.id, "clicked", g_variant_new_string(""), 0u));
        if (!reply) return false;
        g_variant_unref(reply);
        return true;
    }
    return false;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit, bool iterate)
{
    // The deadline comes from patience(limit), not from limit directly. done is checked before the
    // deadline, so a condition that already holds returns at once. Each miss sleeps 5 ms, after a
    // non-blocking iteration of the global default context when iterate is set.
    auto deadline = std::chrono::steady_clock::now() + patience(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (iterate) g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace quendry::test
