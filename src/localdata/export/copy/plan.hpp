// Writing a generation: the archive's datasets, the profile and the manifest
// go into a fresh folder, current.json is switched to it atomically, and the
// generation it replaces is removed. A write that fails before the switch
// removes what it made, so the previous copy is all that stays.
#pragma once

#include "localdata/export/copy/extract.hpp"
#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/records.hpp"
#include "storage/io_error.hpp"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace quendry::localdata::export_::copy {

struct GenerationOutcome {
    std::string generation;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t skipped = 0;
};

struct CopyWriteError {
    enum class Kind : std::uint8_t { SignedOut, Export, Write };
    Kind kind = Kind::Write;
    ExtractError extract {}; // Export
    storage::IoError io {}; // Write; never shown

    static CopyWriteError signed_out() { return {Kind::SignedOut, {}, {}}; }
    static CopyWriteError from(ExtractError error) { return {Kind::Export, error, {}}; }
    static CopyWriteError from(storage::IoError error) { return {Kind::Write, {}, std::move(error)}; }
};

std::string copy_error_text(const CopyWriteError& error);

// Deletes its file when dropped; a failure to delete is ignored.
class TempFileGuard {
public:
    explicit TempFileGuard(std::filesystem::path path)
        : path_(std::move(path))
    {
    }
    TempFileGuard(TempFileGuard&& other) noexcept
        : path_(std::exchange(other.path_, {}))
    {
    }
    TempFileGuard& operator=(TempFileGuard&&) = delete;
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ArchiveFile {
    std::filesystem::path path;
    TempFileGuard guard;
};

// An empty private file ".archive.tmp-<pid>-<16 hex>" in the staging folder.
storage::IoResult<ArchiveFile> create_archive_file(const std::filesystem::path& staging, mode_t mode);

struct GenerationInputs {
    CopyPlace place;
    std::string namespace_;
    std::filesystem::path archive;
    std::string profile;
    std::string app_version;
    std::string synced_at;
    std::filesystem::path config_dir;
};

std::expected<GenerationOutcome, CopyWriteError> write_generation(const GenerationInputs& in);

storage::IoResult<Profile> write_profile(
    const std::filesystem::path& generation_dir, std::string_view profile, std::string_view synced_at);
storage::IoResult<> write_manifest(const std::filesystem::path& generation_dir, const Manifest& manifest);
storage::IoResult<> write_current(
    const std::filesystem::path& root, std::string_view generation, std::string_view synced_at);
// A folder that does not exist is no failure.
storage::IoResult<> remove_generation(const std::filesystem::path& folder, std::string_view generation);

// Component by component, so "/a/b" and "/a/b/" are the same folder.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace quendry::localdata::export_::copy
