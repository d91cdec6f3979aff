#include "localdata/export/copy/access.hpp"

#include "localdata/export/copy/file_read.hpp"
#include "localdata/export/copy/json_value.hpp"
#include "storage/local_data.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace quendry::localdata::export_::copy {

namespace {

CopyAccessError from_io(const storage::IoError& error)
{
    if (error.kind == storage::IoErrorKind::NotFound) return CopyAccessError::of(CopyAccessKind::NotSynced);
    return CopyAccessError::failed(error.message);
}

CopyAccessError from_errno(int err)
{
    return from_io(storage::IoError::from_errno(err));
}

CopyAccess<std::filesystem::path> canonical_path(const std::filesystem::path& path)
{
    std::error_code ec;
    auto out = std::filesystem::canonical(path, ec);
    if (ec) return std::unexpected(from_errno(ec.value()));
    return out;
}

// Component by component, so "/copy/gen-a2" is not inside "/copy/gen-a"; the
// folder itself is not inside.
bool lies_inside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (f == file.end() || *f != *d) return false;
    }
    return f != file.end();
}

} // namespace

CopyAccess<CopyPlace> resolve_generation_place(const LocalDirs& dirs, std::string_view generation)
{
    // Only a name in the writer's own form may be joined to a folder: a
    // current.json naming "../elsewhere-..." must never lead out of the copy.
    auto ns = generation_namespace(generation);
    if (!ns || !is_generation_name(generation)) {
        return std::unexpected(CopyAccessError::failed("current.json names a malformed generation"));
    }
    auto entry = storage::local_data_entry_str(dirs.config_dir, *ns);
    if (!entry.mcp_enabled) return std::unexpected(CopyAccessError::of(CopyAccessKind::NotEnabled));
    auto place = copy_location(dirs.copy_root, entry.location);
    if (!place) return std::unexpected(CopyAccessError::failed("location is not a valid folder"));
    if (place->chosen) {
        struct stat st {};
        if (::lstat(place->folder.c_str(), &st) != 0) {
            int err = errno;
            if (err == ENOENT) return std::unexpected(CopyAccessError::of(CopyAccessKind::FolderUnavailable));
            return std::unexpected(CopyAccessError::failed(storage::IoError::from_errno(err).message));
        }
        if (!S_ISDIR(st.st_mode) || (st.st_mode & 0777) != 0700) {
            return std::unexpected(CopyAccessError::of(CopyAccessKind::UnsafePermissions));
        }
    }
    return *place;
}

CopyAccess<void> check_private_file(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(from_errno(errno));
    if ((st.st_mode & 0777) != 0600) return std::unexpected(CopyAccessError::of(CopyAccessKind::UnsafePermissions));
    return {};
}

CopyAccess<Manifest> parse_manifest_document(std::string_view bytes)
{
    auto value = parse_lenient_json(bytes);
    if (!value) return std::unexpected(CopyAccessError::failed("manifest.json is not readable JSON"));
    const nlohmann::json* version = nullptr;
    if (value->is_object()) {
        if (auto it = value->find("schemaVersion"); it != value->end()) version = &*it;
    }
    if (!version
        || !(version->is_number_unsigned() || (version->is_number_integer() && version->get<std::int64_t>() >= 0))) {
        return std::unexpected(CopyAccessError::failed("manifest.json carries no schemaVersion"));
    }
    auto number = version->get<std::uint64_t>();
    if (number != 1) {
        auto found = number > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(number);
        return std::unexpected(CopyAccessError {CopyAccessKind::FormatVersion, found, {}});
    }
    auto manifest = decode_manifest_value(*value);
    if (!manifest) return std::unexpected(CopyAccessError::failed("manifest.json is not a version-1 document"));
    return std::move(*manifest);
}

CopyAccess<OpenedCopy> open_current_manifest(const LocalDirs& dirs)
{
    auto bytes = read_whole_file(dirs.copy_root / "current.json");
    if (!bytes) return std::unexpected(from_io(bytes.error()));
    auto current = parse_current_v1(*bytes);
    if (!current) return std::unexpected(CopyAccessError::failed("current.json is not a version-1 document"));
    auto place = resolve_generation_place(dirs, current->namespace_);
    if (!place) return std::unexpected(place.error());

    auto folder = place->folder / current->namespace_;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::unexpected(from_errno(errno));
    if ((st.st_mode & 0777) != 0700) return std::unexpected(CopyAccessError::of(CopyAccessKind::UnsafePermissions));

    auto manifest_path = folder / "manifest.json";
    if (auto ok = check_private_file(manifest_path); !ok) return std::unexpected(ok.error());
    auto manifest_bytes = read_whole_file(manifest_path);
    if (!manifest_bytes) return std::unexpected(from_io(manifest_bytes.error()));
    auto manifest = parse_manifest_document(*manifest_bytes);
    if (!manifest) return std::unexpected(manifest.error());
    return OpenedCopy {.manifest = std::move(*manifest), .generation = std::move(current->namespace_)};
}

namespace {

struct GuardedFile {
    std::filesystem::path folder; // the generation's, canonical
    std::filesystem::path file;
};

// A name in the canonical generation folder, checked to lie inside it and
// to be private.
CopyAccess<std::filesystem::path> guarded_in(const std::filesystem::path& folder, std::string_view name)
{
    auto file = canonical_path(folder / std::string(name));
    if (!file) return std::unexpected(file.error());
    if (!lies_inside(*file, folder)) {
        return std::unexpected(
            CopyAccessError::failed("refusing '" + std::string(name) + "', which resolves outside the local copy"));
    }
    if (auto ok = check_private_file(*file); !ok) return std::unexpected(ok.error());
    return std::move(*file);
}

// The file a name stands for, checked to lie inside the generation and to
// be private.
CopyAccess<GuardedFile> guarded_copy_file(const LocalDirs& dirs, std::string_view generation, std::string_view name)
{
    auto place = resolve_generation_place(dirs, generation);
    if (!place) return std::unexpected(place.error());
    auto folder = canonical_path(place->folder / std::string(generation));
    if (!folder) return std::unexpected(folder.error());
    auto file = guarded_in(*folder, name);
    if (!file) return std::unexpected(file.error());
    return GuardedFile {std::move(*folder), std::move(*file)};
}

CopyAccess<void> check_dataset_file_name(std::string_view file)
{
    if (!is_dataset_file_name(file)) {
        return std::unexpected(CopyAccessError::failed("refusing a manifest entry that is not a plain filename"));
    }
    return {};
}

} // namespace

CopyAccess<std::string> read_copy_bytes(const LocalDirs& dirs, std::string_view generation, std::string_view name)
{
    auto file = guarded_copy_file(dirs, generation, name);
    if (!file) return std::unexpected(file.error());
    auto bytes = read_whole_file(file->file);
    if (!bytes) return std::unexpected(from_io(bytes.error()));
    return std::move(*bytes);
}

namespace {

struct GuardedOpen {
    GuardedFile where;
    OpenFile file;
};

CopyAccess<GuardedOpen> open_guarded_dataset(const LocalDirs& dirs, std::string_view generation, std::string_view file)
{
    if (auto ok = check_dataset_file_name(file); !ok) return std::unexpected(ok.error());
    auto path = guarded_copy_file(dirs, generation, file);
    if (!path) return std::unexpected(path.error());
    auto opened = open_file(path->file);
    if (!opened) return std::unexpected(from_io(opened.error()));
    return GuardedOpen {std::move(*path), std::move(*opened)};
}

} // namespace

CopyAccess<OpenFile> open_dataset_file(const LocalDirs& dirs, std::string_view generation, std::string_view file)
{
    auto opened = open_guarded_dataset(dirs, generation, file);
    if (!opened) return std::unexpected(opened.error());
    return std::move(opened->file);
}

CopyAccess<OpenedDataset> open_dataset_with(
    const LocalDirs& dirs, std::string_view generation, std::string_view file, std::string_view beside)
{
    auto opened = open_guarded_dataset(dirs, generation, file);
    if (!opened) return std::unexpected(opened.error());
    OpenedDataset out {std::move(opened->file), std::nullopt};
    if (auto other = guarded_in(opened->where.folder, beside)) {
        if (auto other_file = open_file(*other)) out.beside = std::move(*other_file);
    }
    return out;
}

CopyAccessError read_failure(int err)
{
    return from_errno(err);
}

CopyAccessError unreadable_json(std::string_view name)
{
    return CopyAccessError::failed(std::string(name) + " is not readable JSON");
}

CopyAccess<nlohmann::json> read_copy_json(const LocalDirs& dirs, std::string_view generation, std::string_view name)
{
    auto bytes = read_copy_bytes(dirs, generation, name);
    if (!bytes) return std::unexpected(bytes.error());
    auto value = parse_lenient_json(*bytes);
    if (!value) return std::unexpected(unreadable_json(name));
    return std::move(*value);
}

CopyAccess<std::string> read_dataset_bytes(const LocalDirs& dirs, std::string_view generation, std::string_view file)
{
    if (auto ok = check_dataset_file_name(file); !ok) return std::unexpected(ok.error());
    return read_copy_bytes(dirs, generation, file);
}

CopyAccess<nlohmann::json> read_dataset_json(const LocalDirs& dirs, std::string_view generation, std::string_view file)
{
    auto bytes = read_dataset_bytes(dirs, generation, file);
    if (!bytes) return std::unexpected(bytes.error());
    auto value = parse_lenient_json(*bytes);
    if (!value) return std::unexpected(unreadable_json(file));
    return std::move(*value);
}

} // namespace quendry::localdata::export_::copy
