/*
 * Starts a dbus-daemon of the test's own from a config written into `spec.dir`. The config listens
 * on a socket there, lists only the service folders asked for, and lets any client own any name.
 * The constructor spawns the daemon with the spec's environment and reads its address from its
 * stdout. The destructor stops it with SIGTERM and waits, and `write_service_file` makes names
 * activatable through the listed folders.
 */
#include "localdata/eds/private_bus.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace quendry::test {

PrivateBus::PrivateBus(const PrivateBusSpec& spec)
{
    std::filesystem::create_directories(spec.dir);
    // The socket is created in `spec.dir` itself, and the config is of session type.
    std::string config = "<busconfig>\n<type>session</type>\n<listen>unix:dir=" + spec.dir.string() + "</listen>\n";
    if (spec.standard_services) config += "<standard_session_servicedirs/>\n";
    for (const auto& dir : spec.service_dirs)
        config += "<servicedir>" + dir.string() + "</servicedir>\n";
    // Lets any client send to any destination, eavesdrop and own any name, so a fake service can
    // take the versioned names.
    config += "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n</busconfig>\n";
    const auto config_path = spec.dir / "bus.conf";
    write_file(config_path, config);

    auto launcher
        = core::gobj::Ref<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    for (const auto& [name, value] : spec.env)
        g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
    // Removed after applying `spec.env`, so an outer session bus address is never passed to the
    // daemon, even when the spec sets one.
    g_subprocess_launcher_unsetenv(launcher.get(), "DBUS_SESSION_BUS_ADDRESS");
    const std::string config_arg = "--config-file=" + config_path.string();
    core::gobj::ErrorPtr error;
    // --nofork keeps the daemon as this child, so the signal and wait in the destructor reach it.
    // --print-address=1 writes the address to stdout, the one piped stream.
    daemon_ = core::gobj::Ref<GSubprocess>::adopt(g_subprocess_launcher_spawn(
        launcher.get(), error.out(), "dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr));
    if (!daemon_) {
        ADD_FAILURE() << "dbus-daemon did not start: " << error.message();
        return;
    }
    auto out = core::gobj::Ref<GDataInputStream>::adopt(
        g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_.get())));
    // Blocks until the daemon prints its first line. On failure `address_` stays empty.
    core::gobj::GStr line(g_data_input_stream_read_line(out.get(), nullptr, nullptr, error.out()));
    if (!line) {
        ADD_FAILURE() << "dbus-daemon printed no address";
        return;
    }
    address_ = line.str();
}

PrivateBus::~PrivateBus()
{
    // Nothing to stop when the spawn failed.
    if (!daemon_) return;
    g_subprocess_send_signal(daemon_.get(), SIGTERM);
    g_subprocess_wait(daemon_.get(), nullptr, nullptr);
}

void write_service_file(const std::filesystem::path& dir, const std::string& name, const std::string& exec)
{
    std::filesystem::create_directories(dir);
    // Writes a service file named after the bus name with only Name and Exec, in the folder the
    // bus config lists.
    write_file(dir / (name + ".service"), "[D-BUS Service]\nName=" + name + "\nExec=" + exec + "\n");
}

} // namespace quendry::test
