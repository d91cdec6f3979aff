#include "support/atspi.hpp"

#include "support/screenshot.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <utility>

namespace quendry::test {

namespace {

constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* ROOT_PATH = "/org/a11y/atspi/accessible/root";
constexpr const char* REGISTRY_PATH = "/org/a11y/atspi/registry";
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";

constexpr const char* SOCKET_XML = R"xml(<node>
  <interface name="org.a11y.atspi.Socket">
    <method name="Embed">
      <arg type="(so)" name="plug" direction="in"/>
      <arg type="(so)" name="socket" direction="out"/>
    </method>
  </interface>
  <interface name="org.a11y.atspi.Registry">
    <method name="GetRegisteredEvents">
      <arg type="a(ss)" name="events" direction="out"/>
    </method>
  </interface>
</node>)xml";

struct Plug {
    std::string bus_name;
    std::string path;
};

GVariant* call(GDBusConnection* bus, const Plug& at, const char* interface, const char* method, GVariant* args,
    const char* reply_type)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, at.bus_name.c_str(), at.path.c_str(), interface, method, args,
        G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << interface << "." << method << " on " << at.path << ": " << error->message;
        g_error_free(error);
    }
    return reply;
}

std::string string_property(GVariant* properties, const char* key)
{
    const char* text = nullptr;
    if (properties && g_variant_lookup(properties, key, "&s", &text) && text) return text;
    return {};
}

// Runs on a thread of its own with blocking calls while the main thread
// keeps the loop that GTK answers from turning.
void walk_from(GDBusConnection* bus, const Plug& node, int depth, int parent, std::vector<AccessibleNode>& out)
{
    int self = parent;
    if (depth > 0) {
        AccessibleNode found;
        found.depth = depth - 1;
        found.parent = parent;
        if (GVariant* role = call(bus, node, ACCESSIBLE, "GetRoleName", nullptr, "(s)")) {
            const char* text = nullptr;
            g_variant_get(role, "(&s)", &text);
            found.role = text ? text : "";
            g_variant_unref(role);
        }
        if (GVariant* all = call(
                bus, node, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", ACCESSIBLE), "(a{sv})")) {
            GVariant* properties = g_variant_get_child_value(all, 0);
            found.name = string_property(properties, "Name");
            found.description = string_property(properties, "Description");
            g_variant_unref(properties);
            g_variant_unref(all);
        }
        if (GVariant* states = call(bus, node, ACCESSIBLE, "GetState", nullptr, "(au)")) {
            // Two 32-bit words of AT-SPI state bits; "selected" is bit 23.
            GVariant* words = g_variant_get_child_value(states, 0);
            constexpr guint32 SELECTED = 1u << 23;
            if (g_variant_n_children(words) > 0) {
                guint32 low = 0;
                g_variant_get_child(words, 0, "u", &low);
                found.selected = (low & SELECTED) != 0;
            }
            g_variant_unref(words);
            g_variant_unref(states);
        }
        found.path = node.path;
        out.push_back(std::move(found));
        self = static_cast<int>(out.size()) - 1;
    }
    GVariant* children = call(bus, node, ACCESSIBLE, "GetChildren", nullptr, "(a(so))");
    if (!children) return;
    GVariantIter* iter = nullptr;
    g_variant_get(children, "(a(so))", &iter);
    const char* name = nullptr;
    const char* path = nullptr;
    std::vector<Plug> next;
    while (g_variant_iter_next(iter, "(&s&o)", &name, &path))
        next.push_back({name, path});
    g_variant_iter_free(iter);
    g_variant_unref(children);
    for (const auto& child : next)
        walk_from(bus, child, depth + 1, self, out);
}

} // namespace

struct AtspiReader::State {
    GDBusConnection* bus = nullptr;
    guint registration = 0;
    guint registry = 0;
    guint name_id = 0;
    guint events = 0;
    guint announcement_events = 0;
    guint state_events = 0;
    bool name_owned = false;
    std::mutex mutex;
    std::optional<Plug> root;
    std::vector<std::string> child_events;
    std::vector<std::string> announcements;
    std::vector<std::string> state_changes;

    ~State()
    {
        if (state_events) g_dbus_connection_signal_unsubscribe(bus, state_events);
        if (events) g_dbus_connection_signal_unsubscribe(bus, events);
        if (announcement_events) g_dbus_connection_signal_unsubscribe(bus, announcement_events);
        if (name_id) g_bus_unown_name(name_id);
        if (registration) g_dbus_connection_unregister_object(bus, registration);
        if (registry) g_dbus_connection_unregister_object(bus, registry);
        if (bus) g_object_unref(bus);
    }
};

namespace {

void on_method_call(GDBusConnection* bus, const char*, const char*, const char*, const char* method,
    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    auto* state = static_cast<AtspiReader::State*>(data);
    if (g_strcmp0(method, "Embed") == 0) {
        const char* name = nullptr;
        const char* path = nullptr;
        g_variant_get(parameters, "((&s&o))", &name, &path);
        {
            std::lock_guard lock(state->mutex);
            state->root = Plug {name, path};
        }
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("((so))", g_dbus_connection_get_unique_name(bus), ROOT_PATH));
        return;
    }
    // This reader listens for children-changed, announcement and
    // state-changed events, as a screen reader does; GTK sends none while
    // nobody listens.
    GVariantBuilder events;
    g_variant_builder_init(&events, G_VARIANT_TYPE("a(ss)"));
    g_variant_builder_add(&events, "(ss)", g_dbus_connection_get_unique_name(bus), "object:children-changed");
    g_variant_builder_add(&events, "(ss)", g_dbus_connection_get_unique_name(bus), "object:announcement");
    g_variant_builder_add(&events, "(ss)", g_dbus_connection_get_unique_name(bus), "object:state-changed");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ss))", &events));
}

} // namespace

std::unique_ptr<AtspiReader> AtspiReader::prepare()
{
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) {
        ADD_FAILURE() << "no session bus";
        return nullptr;
    }
    g_setenv("AT_SPI_BUS_ADDRESS", address, TRUE);

    std::unique_ptr<AtspiReader> reader(new AtspiReader);
    auto state = std::make_shared<State>();
    GError* error = nullptr;
    state->bus = g_dbus_connection_new_for_address_sync(address,
        GDBusConnectionFlags(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!state->bus) {
        ADD_FAILURE() << "session bus: " << (error ? error->message : "?");
        g_clear_error(&error);
        return nullptr;
    }
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(SOCKET_XML, &error);
    if (!info) {
        ADD_FAILURE() << "interfaces: " << (error ? error->message : "?");
        g_clear_error(&error);
        return nullptr;
    }
    static const GDBusInterfaceVTable vtable {on_method_call, nullptr, nullptr, {}};
    state->registration = g_dbus_connection_register_object(
        state->bus, ROOT_PATH, info->interfaces[0], &vtable, state.get(), nullptr, &error);
    state->registry = state->registration ? g_dbus_connection_register_object(state->bus, REGISTRY_PATH,
                                                info->interfaces[1], &vtable, state.get(), nullptr, &error)
                                          : 0;
    g_dbus_node_info_unref(info);
    if (!state->registration || !state->registry) {
        ADD_FAILURE() << "register: " << (error ? error->message : "?");
        g_clear_error(&error);
        return nullptr;
    }
    state->events = g_dbus_connection_signal_subscribe(
        state->bus, nullptr, "org.a11y.atspi.Event.Object", "ChildrenChanged", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant* parameters,
            gpointer data) {
            const char* detail = nullptr;
            g_variant_get_child(parameters, 0, "&s", &detail);
            auto* self = static_cast<State*>(data);
            std::lock_guard lock(self->mutex);
            self->child_events.push_back(std::string(detail ? detail : "") + " " + path);
        },
        state.get(), nullptr);
    // An announcement carries its message as the event's variant argument.
    state->announcement_events = g_dbus_connection_signal_subscribe(
        state->bus, nullptr, "org.a11y.atspi.Event.Object", "Announcement", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer data) {
            std::string message;
            if (g_variant_n_children(parameters) > 3) {
                GVariant* boxed = g_variant_get_child_value(parameters, 3);
                GVariant* inner = g_variant_get_variant(boxed);
                if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING)) message = g_variant_get_string(inner, nullptr);
                g_variant_unref(inner);
                g_variant_unref(boxed);
            }
            auto* self = static_cast<State*>(data);
            std::lock_guard lock(self->mutex);
            self->announcements.push_back(std::move(message));
        },
        state.get(), nullptr);
    // A state change names the state and carries 1 or 0 as its first number.
    state->state_events = g_dbus_connection_signal_subscribe(
        state->bus, nullptr, "org.a11y.atspi.Event.Object", "StateChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant* parameters,
            gpointer data) {
            const char* detail = nullptr;
            gint32 value = 0;
            g_variant_get_child(parameters, 0, "&s", &detail);
            g_variant_get_child(parameters, 1, "i", &value);
            auto* self = static_cast<State*>(data);
            std::lock_guard lock(self->mutex);
            self->state_changes.push_back(std::string(detail ? detail : "") + " " + std::to_string(value) + " " + path);
        },
        state.get(), nullptr);
    state->name_id = g_bus_own_name_on_connection(
        state->bus, REGISTRY, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer data) { static_cast<State*>(data)->name_owned = true; }, nullptr,
        state.get(), nullptr);
    if (!run_until([&] { return state->name_owned; }, 10000)) {
        ADD_FAILURE() << "the registry's name was not granted";
        return nullptr;
    }
    reader->state_ = std::move(state);
    return reader;
}

AtspiReader::~AtspiReader() = default;

bool AtspiReader::joined() const
{
    std::lock_guard lock(state_->mutex);
    return state_->root.has_value();
}

std::vector<AccessibleNode> AtspiReader::walk()
{
    if (!run_until([&] { return joined(); }, 10000)) {
        ADD_FAILURE() << "the application never joined the accessibility bus";
        return {};
    }
    Plug root;
    {
        std::lock_guard lock(state_->mutex);
        root = *state_->root;
    }
    auto state = state_;
    auto done = std::async(std::launch::async, [state, root] {
        std::vector<AccessibleNode> out;
        walk_from(state->bus, root, 0, -1, out);
        return out;
    });
    if (!run_until([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000)) {
        ADD_FAILURE() << "reading the accessible tree did not end";
    }
    return done.get();
}

std::vector<std::string> AtspiReader::take_child_events()
{
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->child_events, {});
}

std::vector<std::string> AtspiReader::take_announcements()
{
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->announcements, {});
}

std::vector<std::string> AtspiReader::take_state_events()
{
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->state_changes, {});
}

std::vector<AccessibleNode> nodes_named(
    const std::vector<AccessibleNode>& walk, std::string_view name, std::string_view role)
{
    std::vector<AccessibleNode> found;
    for (const auto& node : walk)
        if (node.name == name && (role.empty() || node.role == role)) found.push_back(node);
    return found;
}

} // namespace quendry::test
