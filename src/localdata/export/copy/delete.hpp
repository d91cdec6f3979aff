// Removing the local copy and a retired copy that a move left behind.
#pragma once

#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/open.hpp"
#include "localdata/remove_tree.hpp"
#include "storage/local_data.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quendry::localdata::export_::copy {

using RemoveResult = std::expected<void, RemoveFailure>;

// Removes current.json, the current generation, the namespace's other
// generation folders and staging leftovers, and the retired copy. With
// `remove_folder`, a chosen folder left empty goes too.
RemoveResult delete_copy(const LocalCopy& copy, bool remove_folder);

// The folder a retire entry may clean, or none when the entry does not
// name a copy of this namespace in a copy folder other than the one in use.
std::optional<std::filesystem::path> retired_copy_base(const localdata::Retire& entry, std::string_view namespace_key,
    const std::filesystem::path& root, const std::filesystem::path& current_folder);

RemoveResult remove_retired_copy(
    const localdata::Retire& entry, std::string_view namespace_key, const CopyPlace& current);

} // namespace quendry::localdata::export_::copy
