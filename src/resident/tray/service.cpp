#include "resident/tray/service.hpp"

#include "core/thread_name.hpp"
#include "resident/tray/icon_path.hpp"
#include "resident/tray/menu.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

namespace quendry::resident::tray {

namespace {

constexpr const char* INTROSPECTION = R"xml(<node>
<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg name="parentId" type="i" direction="in"/>
    <arg name="recursionDepth" type="i" direction="in"/>
    <arg name="propertyNames" type="as" direction="in"/>
    <arg name="revision" type="u" direction="out"/>
    <arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg name="ids" type="ai" direction="in"/>
    <arg name="propertyNames" type="as" direction="in"/>
    <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg name="id" type="i" direction="in"/>
    <arg name="name" type="s" direction="in"/>
    <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
    <arg name="id" type="i" direction="in"/>
    <arg name="eventId" type="s" direction="in"/>
    <arg name="data" type="v" direction="in"/>
    <arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg name="events" type="a(isvu)" direction="in"/>
    <arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg name="id" type="i" direction="in"/>
    <arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg name="ids" type="ai" direction="in"/>
    <arg name="updatesNeeded" type="ai" direction="out"/>
    <arg name="idErrors" type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg name="updatedProps" type="a(ia{sv})"/>
    <arg name="removedProps" type="a(ias)"/>
  </signal>
  <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
</interface>
</node>)xml";

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* MENU_INTERFACE = "com.canonical.dbusmenu";
constexpr guint32 MENU_REVISION = 1;
constexpr std::int32_t ROOT_ID = 0;
constexpr gint WATCHER_TIMEOUT_MS = 5000;

std::atomic<unsigned> next_instance {1};

GVariant* empty_pixmaps()
{
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The properties of one menu entry, or of the root when `entry` is null.
GVariant* entry_properties(const TrayMenuEntry* entry)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (!entry) {
        g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&builder);
    }
    if (entry->command) {
        g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("standard"));
        g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(std::string(entry->label).c_str()));
    } else {
        g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
    }
    g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
    return g_variant_builder_end(&builder);
}

GVariant* layout_node(const TrayMenuEntry* entry, bool with_children)
{
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (!entry && with_children) {
        for (const auto& child : TRAY_MENU)
            g_variant_builder_add(&children, "v", layout_node(&child, false));
    }
    return g_variant_new("(i@a{sv}av)", entry ? entry->id : ROOT_ID, entry_properties(entry), &children);
}

bool known_id(std::int32_t id)
{
    return id == ROOT_ID || tray_menu_entry(id) != nullptr;
}

} // namespace

TrayItem program_tray_item()
{
    return TrayItem {
        .id = std::string(TRAY_ITEM_ID),
        .title = std::string(TRAY_TITLE),
        .icon_name = std::string(TRAY_ICON_NAME),
        .icon_theme_path = icon_theme_path_of_self(),
    };
}

struct TrayService::State {
    TrayItem item;
    core::channel::Sender<std::uint8_t> commands;
    std::string bus_name;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;
    guint item_id = 0;
    guint menu_id = 0;
    std::atomic<bool> shutdown_asked = false;

    ~State()
    {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // A clicked entry; anything else (hover, opened, closed) is ignored.
    void event(std::int32_t id, const char* event_id) const
    {
        if (std::string_view(event_id) != "clicked") return;
        const auto* entry = tray_menu_entry(id);
        if (!entry || !entry->command) return;
        // The main thread may already have stopped listening.
        (void)commands.send(static_cast<std::uint8_t>(*entry->command));
    }

    GVariant* item_property(std::string_view name) const
    {
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(item.id.c_str());
        if (name == "Title") return g_variant_new_string(item.title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconName") return g_variant_new_string(item.icon_name.c_str());
        if (name == "IconThemePath") return g_variant_new_string(item.icon_theme_path.c_str());
        if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName")
            return g_variant_new_string("");
        if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
            return empty_pixmaps();
        if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), item.title.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(TRUE);
        if (name == "Menu") return g_variant_new_object_path(MENU_PATH);
        return nullptr;
    }

    static GVariant* menu_property(std::string_view name)
    {
        if (name == "Version") return g_variant_new_uint32(3);
        if (name == "TextDirection") return g_variant_new_string("ltr");
        if (name == "Status") return g_variant_new_string("normal");
        if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
        return nullptr;
    }

    void menu_call(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) const
    {
        std::string_view name(method);
        if (name == "GetLayout") {
            gint32 parent = 0, depth = 0;
            g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
            if (!known_id(parent)) return unknown_id(invocation);
            auto* node = layout_node(parent == ROOT_ID ? nullptr : tray_menu_entry(parent), depth != 0);
            return g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u@(ia{sv}av))", MENU_REVISION, node));
        }
        if (name == "GetGroupProperties") {
            GVariantIter* ids = nullptr;
            g_variant_get(parameters, "(ai@as)", &ids, nullptr);
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
            gint32 id = 0;
            bool any = false;
            while (g_variant_iter_next(ids, "i", &id)) {
                any = true;
                if (known_id(id))
                    g_variant_builder_add(
                        &out, "(i@a{sv})", id, entry_properties(id == ROOT_ID ? nullptr : tray_menu_entry(id)));
            }
            g_variant_iter_free(ids);
            // No ids asks for every item.
            if (!any) {
                for (const auto& entry : TRAY_MENU)
                    g_variant_builder_add(&out, "(i@a{sv})", entry.id, entry_properties(&entry));
            }
            return g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
        }
        if (name == "GetProperty") {
            gint32 id = 0;
            const char* property = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &property);
            if (!known_id(id)) return unknown_id(invocation);
            GVariant* properties = entry_properties(id == ROOT_ID ? nullptr : tray_menu_entry(id));
            GVariant* value = g_variant_lookup_value(properties, property, nullptr);
            g_variant_unref(g_variant_ref_sink(properties));
            if (!value) {
                return g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.InvalidArgs", "No such property");
            }
            GVariant* reply = g_variant_new("(v)", value);
            g_variant_unref(value);
            return g_dbus_method_invocation_return_value(invocation, reply);
        }
        if (name == "Event") {
            gint32 id = 0;
            const char* event_id = nullptr;
            g_variant_get(parameters, "(i&s@vu)", &id, &event_id, nullptr, nullptr);
            if (!known_id(id)) return unknown_id(invocation);
            event(id, event_id);
            return g_dbus_method_invocation_return_value(invocation, nullptr);
        }
        if (name == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            gint32 id = 0;
            const char* event_id = nullptr;
            while (g_variant_iter_next(events, "(i&svu)", &id, &event_id, nullptr, nullptr)) {
                if (known_id(id))
                    event(id, event_id);
                else
                    g_variant_builder_add(&errors, "i", id);
            }
            g_variant_iter_free(events);
            return g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
        }
        if (name == "AboutToShow")
            return g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        if (name == "AboutToShowGroup") {
            return g_dbus_method_invocation_return_value(invocation,
                g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                    g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
        }
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", "No such method");
    }

    static void unknown_id(GDBusMethodInvocation* invocation)
    {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.InvalidArgs", "No such menu item");
    }

    std::expected<void, TrayError> export_and_register()
    {
        GError* error = nullptr;
        char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!address) {
            g_clear_error(&error);
            return std::unexpected(TrayError::NoSessionBus);
        }
        connection = g_dbus_connection_new_for_address_sync(address,
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (!connection) {
            g_clear_error(&error);
            return std::unexpected(TrayError::NoSessionBus);
        }

        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
        static const GDBusInterfaceVTable item_vtable = {
            .method_call = [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                               GDBusMethodInvocation* invocation,
                               gpointer) { g_dbus_method_invocation_return_value(invocation, nullptr); },
            .get_property = [](GDBusConnection*, const char*, const char*, const char*, const char* property,
                                GError** failure, gpointer data) -> GVariant* {
                auto* value = static_cast<State*>(data)->item_property(property);
                if (!value) g_set_error(failure, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such property");
                return value;
            },
            .set_property = nullptr,
            .padding = {},
        };
        static const GDBusInterfaceVTable menu_vtable = {
            .method_call = [](GDBusConnection*, const char*, const char*, const char*, const char* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer data) { static_cast<State*>(data)->menu_call(method, parameters, invocation); },
            .get_property = [](GDBusConnection*, const char*, const char*, const char*, const char* property,
                                GError** failure, gpointer) -> GVariant* {
                auto* value = menu_property(property);
                if (!value) g_set_error(failure, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such property");
                return value;
            },
            .set_property = nullptr,
            .padding = {},
        };
        item_id = g_dbus_connection_register_object(connection, ITEM_PATH,
            g_dbus_node_info_lookup_interface(node, ITEM_INTERFACE), &item_vtable, this, nullptr, nullptr);
        menu_id = g_dbus_connection_register_object(connection, MENU_PATH,
            g_dbus_node_info_lookup_interface(node, MENU_INTERFACE), &menu_vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        if (!item_id || !menu_id) return std::unexpected(TrayError::ExportFailed);

        bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(next_instance++);
        GVariant* owned = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", bus_name.c_str(), 4u /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, WATCHER_TIMEOUT_MS, nullptr, nullptr);
        guint32 answer = 0;
        if (owned) {
            g_variant_get(owned, "(u)", &answer);
            g_variant_unref(owned);
        }
        if (answer != 1 /* primary owner */) return std::unexpected(TrayError::NameTaken);

        GVariant* registered = g_dbus_connection_call_sync(connection, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME,
            "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name.c_str()), nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, WATCHER_TIMEOUT_MS, nullptr, nullptr);
        if (!registered) return std::unexpected(TrayError::NoWatcher);
        g_variant_unref(registered);
        return {};
    }

    void withdraw()
    {
        if (!connection) return;
        if (item_id) g_dbus_connection_unregister_object(connection, item_id);
        if (menu_id) g_dbus_connection_unregister_object(connection, menu_id);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        connection = nullptr;
    }
};

namespace {

void run_service(std::shared_ptr<TrayService::State> state, std::promise<std::expected<void, TrayError>> started)
{
    core::set_thread_name("tray");
    g_main_context_push_thread_default(state->context);
    auto result = state->export_and_register();
    bool ok = result.has_value();
    started.set_value(std::move(result));
    if (ok) g_main_loop_run(state->loop);
    state->withdraw();
    g_main_context_pop_thread_default(state->context);
}

} // namespace

std::expected<std::unique_ptr<TrayService>, TrayError> TrayService::start(
    TrayItem item, core::channel::Sender<std::uint8_t> commands)
{
    auto state = std::make_shared<State>();
    state->item = std::move(item);
    state->commands = std::move(commands);
    std::promise<std::expected<void, TrayError>> started;
    auto answer = started.get_future();
    std::thread(run_service, state, std::move(started)).detach();
    auto result = answer.get();
    if (!result) return std::unexpected(result.error());
    return std::make_unique<TrayService>(std::move(state));
}

TrayService::TrayService(std::shared_ptr<State> state)
    : state_(std::move(state))
{
}

TrayService::~TrayService()
{
    shutdown();
}

const std::string& TrayService::bus_name() const
{
    return state_->bus_name;
}

void TrayService::shutdown()
{
    if (state_->shutdown_asked.exchange(true)) return;
    // Runs on the service thread, inside its loop.
    g_main_context_invoke_full(
        state_->context, G_PRIORITY_DEFAULT,
        [](gpointer data) {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        g_main_loop_ref(state_->loop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

} // namespace quendry::resident::tray
