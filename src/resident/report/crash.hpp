// The crash record: when a broken invariant stops the program, what happened
// is written to crash.json in the state directory; the next opened report
// takes it off the disk and posts it as an incident.
#pragma once

#include "core/fatal.hpp"
#include "core/record/codec.hpp"
#include "storage/io_error.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quendry::resident::report {

struct IncidentBody {
    std::string platform {};
    std::string kind {};
    std::string source {};
    std::string detail {};
    std::string version {};

    bool operator==(const IncidentBody&) const = default;

    static constexpr std::string_view record_name = "IncidentBody";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("platform", &IncidentBody::platform), required("kind", &IncidentBody::kind),
            required("source", &IncidentBody::source), required("detail", &IncidentBody::detail),
            required("version", &IncidentBody::version)};
    }
};

inline constexpr std::size_t DETAIL_MAX_CHARS = 4000;
inline constexpr const char* INCIDENT_VERSION = "0.3.0";

// Compact JSON, keys in declaration order.
std::string serialize_incident(const IncidentBody& body);
// Decodes crash.json's bytes: all five keys are required strings.
std::optional<IncidentBody> decode_incident(std::string_view bytes);

// The record for a stop on the calling thread.
IncidentBody incident_for_stop(const core::StopInfo& info);

// Writes crash.json (mode 0600, never through a symbolic link), creating the
// state directory when it is missing.
storage::IoResult<> write_crash_file(const std::filesystem::path& state_dir, const IncidentBody& body);
// Reads and removes crash.json; none when it is missing or does not decode.
std::optional<IncidentBody> take_crash_file(const std::filesystem::path& state_dir);

// Records the stop into the state directory, then runs the hook it replaced.
void record_panic(const std::filesystem::path& state_dir, const core::StopInfo& info);
void install_panic_hook(std::filesystem::path state_dir);

} // namespace quendry::resident::report
