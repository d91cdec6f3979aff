#include "localdata/eds/private_bus.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace quendry::test {

PrivateBus::PrivateBus(const PrivateBusSpec& spec)
{
    std::filesystem::create_directories(spec.dir);
    std::string config = "<busconfig>\n<type>session</type>\n<listen>unix:dir=" + spec.dir.string() + "</listen>\n";
    if (spec.standard_services) config += "<standard_session_servicedirs/>\n";
    for (const auto& dir : spec.service_dirs)
        config += "<servicedir>" + dir.string() + "</servicedir>\n";
    config += "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n</busconfig>\n";
    const auto config_path = spec.dir / "bus.conf";
    write_file(config_path, config);

    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    for (const auto& [name, value] : spec.env)
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    g_subprocess_launcher_unsetenv(launcher, "DBUS_SESSION_BUS_ADDRESS");
    const std::string config_arg = "--config-file=" + config_path.string();
    GError* error = nullptr;
    daemon_ = g_subprocess_launcher_spawn(
        launcher, &error, "dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr);
    g_object_unref(launcher);
    if (!daemon_) {
        ADD_FAILURE() << "dbus-daemon did not start: " << error->message;
        g_error_free(error);
        return;
    }
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
    char* line = g_data_input_stream_read_line(out, nullptr, nullptr, &error);
    g_object_unref(out);
    if (!line) {
        ADD_FAILURE() << "dbus-daemon printed no address";
        g_clear_error(&error);
        return;
    }
    address_ = line;
    g_free(line);
}

PrivateBus::~PrivateBus()
{
    if (!daemon_) return;
    g_subprocess_send_signal(daemon_, SIGTERM);
    g_subprocess_wait(daemon_, nullptr, nullptr);
    g_object_unref(daemon_);
}

void write_service_file(const std::filesystem::path& dir, const std::string& name, const std::string& exec)
{
    std::filesystem::create_directories(dir);
    write_file(dir / (name + ".service"), "[D-BUS Service]\nName=" + name + "\nExec=" + exec + "\n");
}

} // namespace quendry::test
