#pragma once

#include "storage/io_error.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace quendry::localdata {

// The first removal that failed.
struct RemoveFailure {
    std::filesystem::path path;
    storage::IoError error;
};

// Removes the folder at `path` with everything in it; a symbolic link is
// removed itself, never followed. A missing path is no failure.
std::expected<void, RemoveFailure> remove_tree(const std::filesystem::path& path);

// "could not remove {path}: {error}"
std::string describe_remove_failure(const RemoveFailure& failure);

} // namespace quendry::localdata
