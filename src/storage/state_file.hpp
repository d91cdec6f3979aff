// The rules every JSON state file follows: readers never fail (they give
// none and the caller falls back to defaults), writers create the folder
// and replace the file whole through the atomic writer at mode 0600.
#pragma once

#include "storage/io_error.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::storage {

// The whole file, or none when it cannot be read or holds more than
// `max_bytes` (no limit when none).
std::optional<std::string> read_state_file(
    const std::filesystem::path& path, std::optional<std::size_t> max_bytes = std::nullopt);

// Creates `dir` with its missing parents, then writes dir/name atomically, mode 0600.
IoResult<> write_state_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes);

// 1 to 32 characters, each a lowercase ASCII letter.
bool is_valid_view_id(std::string_view text);

// Exactly 24 characters of 0-9 and a-f (the namespace of an account).
bool is_account_namespace(std::string_view text);

} // namespace quendry::storage
