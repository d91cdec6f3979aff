#include "localdata/export/copy/delete.hpp"

#include "localdata/export/copy/plan.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace quendry::localdata::export_::copy {

namespace {

RemoveResult remove_file(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(RemoveFailure {path, storage::IoError::from_errno(errno)});
    }
    return {};
}

void remove_if_empty(const std::filesystem::path& folder)
{
    (void)::rmdir(folder.c_str());
}

// A name this namespace's refreshes and moves leave in a copy folder: a
// generation, a move's staging folder or the refresh's staging folder.
bool is_leftover_of(std::string_view name, std::string_view namespace_key)
{
    if (name == std::string(namespace_key) + "-incoming") return true;
    if (name.ends_with(".moving")) name.remove_suffix(7);
    return is_generation_of(name, namespace_key);
}

std::vector<std::string> leftovers_in(const std::filesystem::path& folder, std::string_view namespace_key)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return names;
    while (auto* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (is_leftover_of(name, namespace_key)) names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

} // namespace

std::optional<std::filesystem::path> retired_copy_base(const localdata::Retire& entry, std::string_view namespace_key,
    const std::filesystem::path& root, const std::filesystem::path& current_folder)
{
    if (!is_generation_of(entry.generation, namespace_key)) return std::nullopt;
    if (!is_plain_absolute_path(entry.base)) return std::nullopt;
    std::filesystem::path base(entry.base);
    if (!same_folder(base, root) && base.filename() != CHOSEN_FOLDER_NAME) return std::nullopt;
    if (same_folder(base, current_folder)) return std::nullopt;
    return base;
}

RemoveResult remove_retired_copy(
    const localdata::Retire& entry, std::string_view namespace_key, const CopyPlace& current)
{
    auto base = retired_copy_base(entry, namespace_key, current.root, current.folder);
    if (!base) return {};
    for (auto name : {entry.generation, entry.generation + ".moving", std::string(namespace_key) + "-incoming"}) {
        if (auto removed = remove_tree(*base / name); !removed) return removed;
    }
    if (!same_folder(*base, current.root)) remove_if_empty(*base);
    return {};
}

RemoveResult delete_copy(const LocalCopy& copy, bool remove_folder)
{
    const auto& place = copy.place;
    if (auto removed = remove_file(place.root / "current.json"); !removed) return removed;
    if (place.chosen && !copy.folder_exists) {
        return std::unexpected(RemoveFailure {place.folder, storage::IoError::not_found("chosen home is unavailable")});
    }
    if (copy.generation && is_generation_name(*copy.generation)) {
        if (auto removed = remove_tree(place.folder / *copy.generation); !removed) return removed;
    }
    // Generations abandoned by interrupted writes and moves are copies of
    // the data too: a deletion that reports success leaves none of them.
    if (copy.namespace_ && is_namespace_key(*copy.namespace_)) {
        for (const auto& name : leftovers_in(place.folder, *copy.namespace_)) {
            if (auto removed = remove_tree(place.folder / name); !removed) return removed;
        }
        if (copy.retire) {
            if (auto removed = remove_retired_copy(*copy.retire, *copy.namespace_, place); !removed) return removed;
        }
    }
    if (remove_folder && place.chosen) remove_if_empty(place.folder);
    return {};
}

} // namespace quendry::localdata::export_::copy
