/*
 * Runs a dbus-daemon configured as a system bus under a test directory, with python-dbusmock
 * services on it. start_bus must run first: it writes the config, launches the daemon, reads the
 * address the daemon prints and opens bus_. start_mock needs address_ and bus_, stop ends the mock
 * before the daemon, and login1_emits calls the mock so the signal comes from the login1 name
 * itself.
 */
#include "system_bus.hpp"

#include "core/dbus.hpp"
#include "support/bus_name.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quendry::test {

void SystemBusDaemon::start_bus(const std::filesystem::path& root)
{
    // The policy lets any peer own any name and send to any destination, so dbusmock and the
    // test's connections can all act as services.
    auto config = root / "system-bus.conf";
    write_file(config,
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:tmpdir=)"
            + root.string() + R"(</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)");
    std::string config_arg = "--config-file=" + config.string();
    // --print-address=1 writes the address to the piped stdout; --nofork keeps daemon_ as the
    // daemon's own pid, which stop() can kill.
    const char* daemon_argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr};
    int out = -1;
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(daemon_argv), nullptr, G_SPAWN_SEARCH_PATH,
        nullptr, nullptr, &daemon_, nullptr, &out, nullptr, nullptr));
    std::string address;
    char c = 0;
    // Reads one byte at a time up to the first newline. An early EOF leaves address empty, which
    // fails the assertion below.
    while (read(out, &c, 1) == 1 && c != '\n')
        address += c;
    close(out);
    ASSERT_FALSE(address.empty());
    address_ = address;

    bus_ = connect_bus();
    ASSERT_TRUE(bus_);
}

void SystemBusDaemon::start_mock(const char* template_name, const char* name, const char* parameters)
{
    std::string env_arg = "DBUS_SYSTEM_BUS_ADDRESS=" + address_;
    // env sets DBUS_SYSTEM_BUS_ADDRESS only for the child, so dbusmock's --system registers on
    // this bus.
    const char* mock_argv[] = {"env", env_arg.c_str(), "python3", "-m", "dbusmock", "--system", "--template",
        template_name, "--parameters", parameters, nullptr};
    ASSERT_TRUE(g_spawn_async(
        nullptr, const_cast<char**>(mock_argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &mock_, nullptr));
    // g_spawn_async returns before the service registers its name, so this polls until the name
    // has an owner.
    ASSERT_TRUE(run_until([&] { return has_owner(name); }, 15000)) << template_name << " did not appear";
}

void SystemBusDaemon::stop()
{
    // The mock is stopped while the bus is still up, and waitpid reaps each child. Zeroing the
    // pids makes a second stop(), such as the one from the destructor after TearDown, do nothing.
    if (mock_ > 0) kill(mock_, SIGTERM), waitpid(mock_, nullptr, 0);
    if (daemon_ > 0) kill(daemon_, SIGTERM), waitpid(daemon_, nullptr, 0);
    mock_ = daemon_ = 0;
}

core::gobj::Ref<GDBusConnection> SystemBusDaemon::connect_bus()
{
    // MESSAGE_BUS_CONNECTION makes the connection register with the bus; each call opens a
    // separate peer.
    return core::gobj::Ref<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(address_.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

bool SystemBusDaemon::has_owner(const char* name)
{
    return test::name_has_owner(bus_.get(), name);
}

void SystemBusDaemon::login1_emits(bool sleeping)
{
    // EmitSignal takes the signal's arguments as an array of variants, so the boolean is boxed as
    // [<b>].
    GVariant* args = g_variant_new_parsed("[<%b>]", sleeping);
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), core::LOGIN1_NAME, "/org/freedesktop/login1",
        "org.freedesktop.DBus.Mock", "EmitSignal",
        g_variant_new("(sss@av)", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", args), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
}

} // namespace quendry::test
