/*
 * Runs a scripted calendar service on a given bus, on a thread with its own GLib main context. The
 * constructor starts `run` and waits until it reports ready. `run` connects, registers the
 * source-manager, calendar-factory and one object per scripted calendar, requests the bus names,
 * then serves until the destructor stops its loop. Every method call reaches `handle`, which
 * records the method name under `mutex_`, wakes waiters and answers from the script. It may
 * instead hold the invocation in `held_`, and `run` answers every held invocation with an error
 * before closing.
 */
#include "localdata/eds/fake_eds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quendry::test {

namespace {

// The interfaces' order matters: `run` registers `interfaces[0]`, `[1]` and `[2]` as the source
// manager, the calendar factory and each calendar.
constexpr const char* INTROSPECTION = R"(<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
  </interface>
  <interface name="org.gnome.evolution.dataserver.CalendarFactory">
    <method name="OpenCalendar"><arg type="s" direction="in"/><arg type="s" direction="out"/><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.gnome.evolution.dataserver.Calendar">
    <method name="Open"><arg type="as" direction="out"/></method>
    <method name="GetObjectList"><arg type="s" direction="in"/><arg type="as" direction="out"/></method>
  </interface>
</node>)";

// Calendar object paths end in the calendar's position in `script_.calendars`, which is ordered by
// source UID.
constexpr const char* CALENDAR_PATH_PREFIX = "/org/example/FakeCalendar/";

// One callback for every registered object. The user data is the `FakeEds`, and dispatch is by
// method name inside `handle`.
void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
    GDBusMethodInvocation* invocation, gpointer data)
{
    static_cast<FakeEds*>(data)->handle(invocation);
}

// Only method calls are served; property get and set have no handlers.
const GDBusInterfaceVTable VTABLE = {on_method_call, nullptr, nullptr, {}};

// Mirrors `script.objects` level by level into the `a{oa{sa{sv}}}` reply, in the maps' sorted key
// order. Values become string variants, except those starting with "@u:", which become the uint32
// 7.
GVariant* managed_objects_reply(const FakeEdsScript& script)
{
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    for (const auto& [path, interfaces] : script.objects) {
        GVariantBuilder ifaces;
        g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
        for (const auto& [iface, props] : interfaces) {
            GVariantBuilder values;
            g_variant_builder_init(&values, G_VARIANT_TYPE("a{sv}"));
            for (const auto& [name, value] : props) {
                // "@u:" gives a property of the wrong type on purpose.
                if (value.starts_with("@u:"))
                    g_variant_builder_add(&values, "{sv}", name.c_str(), g_variant_new_uint32(7));
                else
                    g_variant_builder_add(&values, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
            }
            g_variant_builder_add(&ifaces, "{sa{sv}}", iface.c_str(), &values);
        }
        g_variant_builder_add(&objects, "{oa{sa{sv}}}", path.c_str(), &ifaces);
    }
    return g_variant_new("(a{oa{sa{sv}}})", &objects);
}

// Wraps a list of strings as the single `as` out-argument of a reply tuple.
GVariant* strings_reply(const std::vector<std::string>& items)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& item : items)
        g_variant_builder_add(&list, "s", item.c_str());
    return g_variant_new("(as)", &list);
}

} // namespace

// The path suffix is the current number of objects, so successive calls give Source_0, Source_1
// and so on, counting any objects already in the script.
void add_source(FakeEdsScript& script, const std::string& uid, const std::string& key_file)
{
    const std::string path
        = "/org/gnome/evolution/dataserver/SourceManager/Source_" + std::to_string(script.objects.size());
    script.objects[path]["org.gnome.evolution.dataserver.Source"] = {{"UID", uid}, {"Data", key_file}};
}

// Waits at most 60 seconds for `ready_`. `run` sets it whether or not the connection worked, so a
// failed start is reported at once rather than at the deadline.
FakeEds::FakeEds(const std::string& bus_address, FakeEdsScript script)
    : script_(std::move(script))
{
    thread_ = std::thread([this, bus_address] { run(bus_address); });
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ready_; }))
        ADD_FAILURE() << "the fake service did not start";
}

FakeEds::~FakeEds()
{
    // The quit runs on the fake's own thread through its context, because that thread owns the
    // loop. The join then waits for `run` to finish its cleanup.
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
}

void FakeEds::run(std::string address)
{
    context_ = g_main_context_new();
    // Made the thread default before connecting and registering, so the connection's dispatch and
    // the registered objects' callbacks land on this context and this thread.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    // As a message-bus connection it says hello to the daemon and gets the unique name later
    // handed out in OpenCalendar replies.
    connection_ = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
    if (connection_) {
        g_dbus_connection_register_object(connection_, "/org/gnome/evolution/dataserver/SourceManager",
            node->interfaces[0], &VTABLE, this, nullptr, nullptr);
        g_dbus_connection_register_object(connection_, "/org/gnome/evolution/dataserver/CalendarFactory",
            node->interfaces[1], &VTABLE, this, nullptr, nullptr);
        // Registers calendar i at the path ending in i, the same index OpenCalendar derives from
        // the map position.
        for (std::size_t i = 0; i < script_.calendars.size(); ++i)
            g_dbus_connection_register_object(connection_, (CALENDAR_PATH_PREFIX + std::to_string(i)).c_str(),
                node->interfaces[2], &VTABLE, this, nullptr, nullptr);
        // An empty name is skipped, so a script can leave the sources or the calendar service
        // unowned. The RequestName reply is dropped unchecked.
        for (const auto& name : {script_.sources_name, script_.calendar_name}) {
            if (name.empty()) continue;
            GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name.c_str(), 4u), nullptr,
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply) g_variant_unref(reply);
        }
    } else {
        ADD_FAILURE() << "the fake service could not connect: " << error->message;
        g_clear_error(&error);
    }
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    changed_.notify_all();
    // Serves calls until the destructor's quit; with no connection there is nothing to serve.
    if (connection_) g_main_loop_run(loop_);
    // Held calls get an error reply here, so a client blocked on them is answered before the
    // connection closes.
    for (auto* held : held_)
        g_dbus_method_invocation_return_dbus_error(held, "org.example.Fake.Gone", "the fake service ended");
    held_.clear();
    if (connection_) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    // Dispatches whatever is still pending on the context before it is released.
    while (g_main_context_iteration(context_, FALSE)) { }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

void FakeEds::handle(GDBusMethodInvocation* invocation)
{
    const std::string method = g_dbus_method_invocation_get_method_name(invocation);
    const std::string path = g_dbus_method_invocation_get_object_path(invocation);
    {
        std::lock_guard lock(mutex_);
        // Recorded before answering, so `wait_for_call` also sees calls that are held and never
        // answered.
        calls_.push_back(method);
    }
    changed_.notify_all();

    // Held rather than answered when the script asks for a hang; only `run`'s shutdown replies.
    if (method == "GetManagedObjects") {
        if (script_.hang_managed_objects) {
            held_.push_back(invocation);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, managed_objects_reply(script_));
        return;
    }
    if (method == "OpenCalendar") {
        const char* uid = nullptr;
        // The only argument is the source UID, borrowed from the parameters for the lookup.
        g_variant_get(g_dbus_method_invocation_get_parameters(invocation), "(&s)", &uid);
        auto it = script_.calendars.find(uid);
        if (it == script_.calendars.end() || it->second.answer == FakeCalendarAnswer::OpenCalendarError) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.gnome.evolution.dataserver.Error.NoSuchSource", "no such source");
            return;
        }
        // The position in the UID-ordered map, e.g. the second of UIDs "a", "b" gives
        // "/org/example/FakeCalendar/1", matching what `run` registered.
        const auto index = static_cast<std::size_t>(std::distance(script_.calendars.begin(), it));
        const std::string object_path = CALENDAR_PATH_PREFIX + std::to_string(index);
        // The object path, and the fake's unique bus name as where that calendar lives.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(ss)", object_path.c_str(), g_dbus_connection_get_unique_name(connection_)));
        return;
    }
    // Any other method comes to a calendar object, whose index is the path's numeric suffix;
    // "/org/example/FakeCalendar/2" is the third calendar in UID order.
    const auto index = std::stoul(path.substr(std::string(CALENDAR_PATH_PREFIX).size()));
    const auto& calendar = std::next(script_.calendars.begin(), static_cast<long>(index))->second;
    // Open always succeeds with an empty list. HangObjectList holds only the other calendar
    // method, GetObjectList, which otherwise returns the scripted objects.
    if (method == "Open") {
        g_dbus_method_invocation_return_value(invocation, strings_reply({}));
    } else if (calendar.answer == FakeCalendarAnswer::HangObjectList) {
        held_.push_back(invocation);
    } else {
        g_dbus_method_invocation_return_value(invocation, strings_reply(calendar.objects));
    }
}

std::vector<std::string> FakeEds::calls() const
{
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, since `handle` appends from the fake's thread.
    return calls_;
}

bool FakeEds::wait_for_call(const std::string& method) const
{
    std::unique_lock lock(mutex_);
    // Returns true at once if the call was already recorded. Otherwise it rechecks on each notify
    // from `handle`, and returns false after 60 seconds.
    return changed_.wait_for(lock, std::chrono::seconds(60),
        [&] { return std::find(calls_.begin(), calls_.end(), method) != calls_.end(); });
}

} // namespace quendry::test
