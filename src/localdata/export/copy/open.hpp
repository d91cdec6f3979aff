// Where a namespace's copy is and what generation it holds, for the callers
// that manage the copy (they never read its data files).
#pragma once

#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/records.hpp"
#include "storage/local_data.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::export_::copy {

struct LocalCopy {
    CopyPlace place;
    std::optional<std::string> generation;
    std::optional<std::string> namespace_;
    std::optional<localdata::Retire> retire;
    bool folder_exists = false;
};

// None when current.json is missing, unreadable or not a version-1 document.
std::optional<Current> read_current(const std::filesystem::path& root);

LocalCopy open_copy(const LocalDirs& dirs, std::string_view namespace_key);
LocalCopy open_any_copy(const LocalDirs& dirs);
LocalCopy open_copy_at(
    const LocalDirs& dirs, std::optional<std::string_view> namespace_key, std::optional<std::string> generation);

// The copy place of the namespace a generation name begins with.
std::optional<CopyPlace> place_of_generation(
    const std::filesystem::path& root, const std::filesystem::path& config_dir, std::string_view generation);

// {folder}/{generation} when that is an existing folder (a link to one counts).
std::optional<std::filesystem::path> existing_copy_folder(const LocalCopy& copy);

} // namespace quendry::localdata::export_::copy
