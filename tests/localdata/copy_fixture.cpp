#include "copy_fixture.hpp"

#include "support/temp_env.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace quendry::test {

namespace fs = std::filesystem;
namespace copy = localdata::export_::copy;

void write_private(const fs::path& path, std::string_view bytes, unsigned mode)
{
    write_file(path, bytes);
    fs::permissions(path, fs::perms(mode));
}

void write_local_data(const fs::path& config_dir, const std::string& json)
{
    fs::create_directories(config_dir);
    write_private(config_dir / "local-data.json", json);
}

unsigned mode_of(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

FixtureCopy write_fixture_copy(const CopySpec& spec)
{
    FixtureCopy out;
    out.dirs = copy::local_dirs_from_env();
    fs::create_directories(out.dirs.copy_root);
    fs::permissions(out.dirs.copy_root, fs::perms(0700));
    out.folder = spec.location ? fs::path(*spec.location) : out.dirs.copy_root;
    fs::create_directories(out.folder);
    fs::permissions(out.folder, fs::perms(0700));
    out.gen_dir = out.folder / out.generation;
    fs::create_directory(out.gen_dir);
    fs::permissions(out.gen_dir, fs::perms(0700));

    copy::Manifest manifest {.schemaVersion = 1,
        .namespace_ = out.generation,
        .appVersion = "1.9.26",
        .syncedAt = spec.synced_at,
        .datasets = {},
        .profile = std::nullopt};
    for (auto& d : spec.datasets) {
        write_private(out.gen_dir / d.file, d.content);
        manifest.datasets.push_back({.name = d.name,
            .file = d.file,
            .rows = std::nullopt,
            .bytes = d.content.size(),
            .syncedAt = spec.synced_at});
    }
    if (spec.profile) {
        write_private(out.gen_dir / "profile.json", *spec.profile);
        manifest.profile
            = copy::Profile {.file = "profile.json", .bytes = spec.profile->size(), .syncedAt = spec.synced_at};
    }
    write_private(out.gen_dir / "manifest.json", copy::serialize_manifest(manifest));
    write_private(out.dirs.copy_root / "current.json",
        copy::serialize_current({.schemaVersion = 1, .namespace_ = out.generation, .updatedAt = spec.synced_at}));

    nlohmann::json entry = {{"copy_enabled", true}, {"mcp_enabled", spec.mcp_enabled}};
    if (spec.location) entry["location"] = *spec.location;
    write_local_data(out.dirs.config_dir, nlohmann::json {{FIXTURE_NAMESPACE, entry}}.dump(2));
    return out;
}

} // namespace quendry::test
