// A local copy on disk as the writer lays it out, for the readers' tests.
#pragma once

#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/records.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quendry::test {

inline const std::string FIXTURE_NAMESPACE = "0123456789abcdef01234567";
inline const std::string FIXTURE_GENERATION = FIXTURE_NAMESPACE + "-00112233445566ff";

struct FixtureFile {
    std::string name; // dataset name
    std::string file; // file name in the generation folder
    std::string content; // bytes written
};

struct CopySpec {
    std::vector<FixtureFile> datasets;
    std::optional<std::string> profile = R"({"name":"Robin","handle":"robin"})";
    std::string synced_at = "2026-08-01T10:00:00Z";
    bool mcp_enabled = true;
    std::optional<std::string> location; // a chosen "Quendry local copy" folder
};

struct FixtureCopy {
    localdata::export_::copy::LocalDirs dirs;
    std::filesystem::path folder; // where generation folders live
    std::filesystem::path gen_dir; // the current generation's folder
    std::string generation = FIXTURE_GENERATION;
};

// Writes current.json, local-data.json and one generation (folders 0700,
// files 0600) under the XDG folders of the running test.
FixtureCopy write_fixture_copy(const CopySpec& spec);

void write_private(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);
void write_local_data(const std::filesystem::path& config_dir, const std::string& json);
unsigned mode_of(const std::filesystem::path& path);

} // namespace quendry::test
