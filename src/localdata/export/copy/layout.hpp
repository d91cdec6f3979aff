// Where the local copy lives and which names may become paths inside it.
#pragma once

#include "storage/dirs.hpp"
#include "storage/io_error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::export_::copy {

// An unresolved folder is the empty path.
struct LocalDirs {
    std::filesystem::path copy_root;
    std::filesystem::path config_dir;
};

struct CopyPlace {
    std::filesystem::path root;
    std::filesystem::path folder;
    bool chosen = false;
};

// The last component of a folder the person chose for the copy.
inline constexpr std::string_view CHOSEN_FOLDER_NAME = "Quendry local copy";

std::optional<std::filesystem::path> default_copy_root(
    const storage::OptText& xdg_data_home, const storage::OptText& home);
LocalDirs local_dirs_from_env();

// A chosen location is honoured only when it is a plain absolute path ending
// in the copy folder's own name; anything else leaves the copy unavailable.
std::optional<CopyPlace> copy_location(const std::filesystem::path& root, const std::optional<std::string>& location);

bool is_plain_absolute_path(std::string_view path);
bool is_dataset_file_name(std::string_view name);
std::string_view file_stem(std::string_view name);

// The account part of a namespace key: 24 lowercase hexadecimal characters.
bool is_namespace_key(std::string_view text);
// A generation folder name as the writer makes it: a namespace key, "-" and
// 16 lowercase hexadecimal digits. Names read back from current.json or a
// namespace record pass this before they are joined to any folder.
bool is_generation_name(std::string_view name);
// The same, also requiring the namespace part to be `expected`.
bool is_generation_of(std::string_view name, std::string_view expected);

std::optional<std::string_view> generation_namespace(std::string_view name);
storage::IoResult<std::string> new_generation_name(std::string_view namespace_key);
std::filesystem::path staging_dir(const std::filesystem::path& folder, std::string_view namespace_key);

} // namespace quendry::localdata::export_::copy
