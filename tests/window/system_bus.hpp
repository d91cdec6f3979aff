// A private system bus (its own dbus-daemon) for python-dbusmock services
// such as login1 and the power profiles daemon.
#pragma once

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <string>

namespace quendry::test {

class SystemBusDaemon {
public:
    SystemBusDaemon() = default;
    SystemBusDaemon(const SystemBusDaemon&) = delete;
    SystemBusDaemon& operator=(const SystemBusDaemon&) = delete;
    ~SystemBusDaemon() { stop(); }

    // Starts the daemon with its socket and configuration under `root`.
    void start_bus(const std::filesystem::path& root);
    void start_mock(const char* template_name, const char* name, const char* parameters = "{}");
    void stop();

    core::gobj::Ref<GDBusConnection> connect_bus();
    bool has_owner(const char* name);
    // Asks the mock to emit PrepareForSleep as login1.
    void login1_emits(bool sleeping);

    std::string address_;
    GPid daemon_ = 0;
    GPid mock_ = 0;
    core::gobj::Ref<GDBusConnection> bus_;
};

} // namespace quendry::test
