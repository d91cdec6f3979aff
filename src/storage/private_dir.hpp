// Folders that only their owner may enter (the local copy lives in them).
#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <string_view>

namespace quendry::storage {

// Sets 0700 and checks it took: "{label}: {path} ended at mode {mode}, not 0700".
IoResult<> enforce_private_mode(const std::filesystem::path& path, std::string_view label);
// Creates the path with its parents, then makes it private.
IoResult<> secure_dir(const std::filesystem::path& path);
// Creates parent/name (the parent must exist), then makes it private.
IoResult<std::filesystem::path> secure_child_dir(const std::filesystem::path& parent, std::string_view name);
// Makes an existing folder private; a symbolic link or a non-folder is refused.
IoResult<> secure_existing_dir(const std::filesystem::path& path);
// Flushes a file or folder to stable storage.
IoResult<> fsync_path(const std::filesystem::path& path);

// Creates a folder and its missing parents at 0777 before the umask.
IoResult<> create_dir_all(const std::filesystem::path& path);

} // namespace quendry::storage
