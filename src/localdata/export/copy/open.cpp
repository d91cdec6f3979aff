/*
 * Locates a namespace's copy for the callers that manage it. read_current parses current.json in
 * the copy root, open_copy or open_any_copy decide which generation name from it may be trusted,
 * and open_copy_at joins that with the namespace's record to resolve the place and whether its
 * folder exists. existing_copy_folder then gives the generation's folder when it is on disk.
 */
#include "localdata/export/copy/open.hpp"

#include "localdata/export/copy/file_read.hpp"

#include <sys/stat.h>

namespace quendry::localdata::export_::copy {

namespace {

bool is_real_dir(const std::filesystem::path& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link to a folder leaves folder_exists false.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<Current> read_current(const std::filesystem::path& root)
{
    auto bytes = read_whole_file(root / "current.json");
    if (!bytes) return std::nullopt;
    return parse_current_v1(*bytes);
}

LocalCopy open_copy_at(
    const LocalDirs& dirs, std::optional<std::string_view> namespace_key, std::optional<std::string> generation)
{
    // With no namespace key a default record is used, giving no location and no retire.
    auto entry = namespace_key ? storage::local_data_entry_str(dirs.config_dir, *namespace_key)
                               : localdata::NamespaceRecord {};
    LocalCopy copy;
    if (namespace_key) copy.namespace_ = std::string(*namespace_key);
    copy.generation = std::move(generation);
    copy.retire = std::move(entry.retire);
    if (auto place = copy_location(dirs.copy_root, entry.location)) {
        copy.place = std::move(*place);
        copy.folder_exists = is_real_dir(copy.place.folder);
    } else {
        // The location could not be honoured: its text is kept as the folder, marked chosen, and
        // reported as not existing.
        copy.place
            = CopyPlace {.root = dirs.copy_root, .folder = std::filesystem::path(*entry.location), .chosen = true};
        copy.folder_exists = false;
    }
    return copy;
}

LocalCopy open_copy(const LocalDirs& dirs, std::string_view namespace_key)
{
    std::optional<std::string> generation;
    // A name that is not a generation of this namespace in the writer's own
    // form never becomes part of a path.
    if (auto current = read_current(dirs.copy_root);
        current && is_generation_of(current->namespace_, namespace_key) && is_namespace_key(namespace_key)) {
        generation = std::move(current->namespace_);
    }
    return open_copy_at(dirs, namespace_key, std::move(generation));
}

LocalCopy open_any_copy(const LocalDirs& dirs)
{
    auto current = read_current(dirs.copy_root);
    if (current && is_generation_name(current->namespace_)) {
        // is_generation_name has passed, so the namespace prefix is present.
        std::string ns(*generation_namespace(current->namespace_));
        return open_copy_at(dirs, ns, std::move(current->namespace_));
    }
    return open_copy_at(dirs, std::nullopt, std::nullopt);
}

std::optional<CopyPlace> place_of_generation(
    const std::filesystem::path& root, const std::filesystem::path& config_dir, std::string_view generation)
{
    auto ns = generation_namespace(generation);
    // A name with no namespace prefix falls back to the default record.
    auto entry = ns ? storage::local_data_entry_str(config_dir, *ns) : localdata::NamespaceRecord {};
    return copy_location(root, entry.location);
}

std::optional<std::filesystem::path> existing_copy_folder(const LocalCopy& copy)
{
    if (!copy.generation || !is_generation_name(*copy.generation)) return std::nullopt;
    auto path = copy.place.folder / *copy.generation;
    std::error_code ec;
    // is_directory follows links and counts an error as no folder.
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    return path;
}

} // namespace quendry::localdata::export_::copy
