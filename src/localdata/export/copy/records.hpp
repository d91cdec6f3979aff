// The records of the local copy's own files: current.json, manifest.json and
// the entries inside a manifest. Keys are lower camel case, written in the
// order of the members here.
#pragma once

#include "core/record/codec.hpp"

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

    static constexpr std::string_view record_name = "Current";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            required("schemaVersion", &Current::schemaVersion),
            required("namespace", &Current::namespace_),
            required("updatedAt", &Current::updatedAt),
        };
    }
};

struct Dataset {
    std::string name;
    std::string file;
    std::optional<std::uint64_t> rows;
    std::uint64_t bytes = 0;
    std::string syncedAt;

    static constexpr std::string_view record_name = "Dataset";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            required("name", &Dataset::name),
            required("file", &Dataset::file),
            optional("rows", &Dataset::rows),
            required("bytes", &Dataset::bytes),
            required("syncedAt", &Dataset::syncedAt),
        };
    }
};

struct Profile {
    std::string file = "profile.json";
    std::uint64_t bytes = 0;
    std::string syncedAt;

    static constexpr std::string_view record_name = "Profile";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            required("file", &Profile::file),
            required("bytes", &Profile::bytes),
            required("syncedAt", &Profile::syncedAt),
        };
    }
};

struct Manifest {
    std::uint32_t schemaVersion = 1;
    std::string namespace_;
    std::string appVersion;
    std::string syncedAt;
    std::vector<Dataset> datasets;
    std::optional<Profile> profile;

    static constexpr std::string_view record_name = "Manifest";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            required("schemaVersion", &Manifest::schemaVersion),
            required("namespace", &Manifest::namespace_),
            required("appVersion", &Manifest::appVersion),
            required("syncedAt", &Manifest::syncedAt),
            required("datasets", &Manifest::datasets),
            optional("profile", &Manifest::profile),
        };
    }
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
