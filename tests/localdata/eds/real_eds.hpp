// A real evolution-data-server on a bus of its own, with calendars written
// into its own XDG folders before it starts: what a desktop with Evolution or
// GNOME Calendar has.
#pragma once

#include "localdata/eds/private_bus.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quendry::test {

struct EdsCalendarSpec {
    std::string uid;
    std::string name;
    std::string events; // VEVENT blocks, CR LF line ends
};

// A local calendar source's key file.
std::string eds_source_key_file(const std::string& name);
// One VEVENT with `uid` and the given property lines (each ending in CR LF).
std::string eds_vevent(const std::string& uid, const std::string& body);

class RealEds {
public:
    // `root` holds the service's home, runtime folder and bus.
    RealEds(const std::filesystem::path& root, const std::vector<EdsCalendarSpec>& calendars);

    const std::string& address() const { return bus_->address(); }

    // Starts the sources service and waits until it answers with its
    // sources, so that a test's first read does not also pay for the
    // service's start-up (which a busy machine can stretch past the read's
    // own time limit). False when it never answers.
    bool wait_for_sources() const;

private:
    std::unique_ptr<PrivateBus> bus_;
};

} // namespace quendry::test
