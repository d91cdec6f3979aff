// The agents' road into the local copy: guarded by the namespace's MCP
// switch, by permission bits and by confinement of every file read to the
// generation folder. Every call reads the disk afresh.
#pragma once

#include "localdata/export/copy/file_read.hpp"
#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/records.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::export_::copy {

enum class CopyAccessKind {
    NotSynced,
    NotEnabled,
    FormatVersion,
    UnsafePermissions,
    FolderUnavailable,
    Failed,
};

struct CopyAccessError {
    CopyAccessKind kind = CopyAccessKind::Failed;
    std::uint32_t found = 0; // FormatVersion
    std::string message; // Failed

    static CopyAccessError failed(std::string message) { return {CopyAccessKind::Failed, 0, std::move(message)}; }
    static CopyAccessError of(CopyAccessKind kind) { return {kind, 0, {}}; }
};

template <typename T> using CopyAccess = std::expected<T, CopyAccessError>;

struct OpenedCopy {
    Manifest manifest;
    std::string generation;
};

CopyAccess<OpenedCopy> open_current_manifest(const LocalDirs& dirs);
CopyAccess<CopyPlace> resolve_generation_place(const LocalDirs& dirs, std::string_view generation);
CopyAccess<void> check_private_file(const std::filesystem::path& path);
CopyAccess<Manifest> parse_manifest_document(std::string_view bytes);
// The guarded read without the parse: the file's bytes.
CopyAccess<std::string> read_copy_bytes(const LocalDirs& dirs, std::string_view generation, std::string_view name);
CopyAccess<std::string> read_dataset_bytes(const LocalDirs& dirs, std::string_view generation, std::string_view file);
// The same guards, the file left open for reading a block at a time.
CopyAccess<OpenFile> open_dataset_file(const LocalDirs& dirs, std::string_view generation, std::string_view file);

struct OpenedDataset {
    OpenFile file;
    std::optional<OpenFile> beside; // none when missing or not as private and confined as the dataset
};

// The dataset file as open_dataset_file opens it, and with it the file
// named `beside` in the same generation folder, if it passes the same
// guards; the second is only ever a help, so its absence is no failure.
CopyAccess<OpenedDataset> open_dataset_with(
    const LocalDirs& dirs, std::string_view generation, std::string_view file, std::string_view beside);
CopyAccessError read_failure(int err);
CopyAccessError unreadable_json(std::string_view name);

CopyAccess<nlohmann::json> read_copy_json(const LocalDirs& dirs, std::string_view generation, std::string_view name);
CopyAccess<nlohmann::json> read_dataset_json(const LocalDirs& dirs, std::string_view generation, std::string_view file);

} // namespace quendry::localdata::export_::copy
