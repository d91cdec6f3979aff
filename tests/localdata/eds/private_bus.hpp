// A session bus of the test's own: a dbus-daemon started with the
// environment given (so services it activates live in the test's own XDG
// folders) and with only the service folders named.
#pragma once

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quendry::test {

struct PrivateBusSpec {
    std::filesystem::path dir; // where the config and socket go
    // The system's own service folders (XDG_DATA_DIRS), as a desktop has them.
    bool standard_services = false;
    std::vector<std::filesystem::path> service_dirs;
    // Set in the daemon's environment, which activated services inherit.
    std::map<std::string, std::string> env;
};

class PrivateBus {
public:
    explicit PrivateBus(const PrivateBusSpec& spec);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    core::gobj::Ref<GSubprocess> daemon_;
    std::string address_;
};

// A .service file that makes `name` activatable; the program never runs
// when the name is already owned.
void write_service_file(const std::filesystem::path& dir, const std::string& name, const std::string& exec);

} // namespace quendry::test
