/*
 * Runs python-dbusmock's notification daemon template as a child process on the session bus and
 * queries its mock interface for the calls it received. start_mock spawns the daemon and blocks
 * until the Notifications name has an owner. calls() fetches the recorded argument arrays for one
 * method, and arg_string and arg_uint unwrap a single argument. stop_mock terminates and waits for
 * the child, then clears the pid so that later calls do nothing.
 */
#include "notification_mock.hpp"

#include "support/bus_name.hpp"
#include "support/screenshot.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace quendry::test {

void NotificationMock::start_mock()
{
    const char* argv[] = {"python3", "-m", "dbusmock", "--template", "notification_daemon", nullptr};
    ASSERT_TRUE(g_spawn_async(
        nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &mock_, nullptr));
    bus_ = core::gobj::Ref<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    // The daemon needs time to start and claim its name, hence the longer wait.
    ASSERT_TRUE(run_until([&] { return name_owned(); }, 15000)) << "notification mock did not appear";
}

void NotificationMock::stop_mock()
{
    if (mock_ > 0) kill(mock_, SIGTERM), waitpid(mock_, nullptr, 0);
    mock_ = 0;
}

bool NotificationMock::name_owned()
{
    return test::name_has_owner(bus_.get(), "org.freedesktop.Notifications");
}

std::vector<GVariant*> NotificationMock::calls(const char* method)
{
    std::vector<GVariant*> out;
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.Notifications",
        "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock", "GetMethodCalls", g_variant_new("(s)", method),
        G_VARIANT_TYPE("(a(tav))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // A failed call yields an empty list instead of failing the test.
    if (!reply) return out;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(tav))", &iter);
    guint64 stamp = 0;
    GVariant* args = nullptr;
    // Each record holds a stamp and the argument array. Only the arguments are kept, each as a new
    // reference that the caller must unref.
    while (g_variant_iter_next(iter, "(t@av)", &stamp, &args))
        out.push_back(args);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return out;
}

std::string NotificationMock::arg_string(GVariant* args, gsize index)
{
    GVariant* boxed = g_variant_get_child_value(args, index);
    // Each argument arrives boxed in a variant; a value that is not a string yields an empty
    // string.
    GVariant* value = g_variant_get_variant(boxed);
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
    g_variant_unref(value);
    g_variant_unref(boxed);
    return text;
}

guint32 NotificationMock::arg_uint(GVariant* args, gsize index)
{
    GVariant* boxed = g_variant_get_child_value(args, index);
    GVariant* value = g_variant_get_variant(boxed);
    // The caller must pick an index that holds a uint32, since no type check is made here.
    guint32 number = g_variant_get_uint32(value);
    g_variant_unref(value);
    g_variant_unref(boxed);
    return number;
}

} // namespace quendry::test
