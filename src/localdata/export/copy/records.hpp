// The records of the local copy's own files: current.json, manifest.json and
// the entries inside a manifest. Keys are lower camel case, written in the
// order of the members here.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::export_::copy {

struct Current {
    std::uint32_t schemaVersion = 1;
    std::string namespace_; // the current generation's folder name
    std::string updatedAt;
};

struct Dataset {
    std::string name;
    std::string file;
    std::optional<std::uint64_t> rows;
    std::uint64_t bytes = 0;
    std::string syncedAt;
};

struct Profile {
    std::string file = "profile.json";
    std::uint64_t bytes = 0;
    std::string syncedAt;
};

struct Manifest {
    std::uint32_t schemaVersion = 1;
    std::string namespace_;
    std::string appVersion;
    std::string syncedAt;
    std::vector<Dataset> datasets;
    std::optional<Profile> profile;
};

// Both refuse a key given twice, a missing required key, trailing text and
// any schemaVersion but 1; unknown keys are passed over.
std::optional<Current> parse_current_v1(std::string_view bytes);
std::optional<Manifest> parse_manifest_v1(std::string_view bytes);

// Decodes an already parsed value (the agent road reads manifest.json as
// plain JSON first); the schema version is the caller's to judge.
std::optional<Manifest> decode_manifest_value(const nlohmann::json& value);

std::string serialize_current(const Current& current);
std::string serialize_manifest(const Manifest& manifest);

} // namespace quendry::localdata::export_::copy
