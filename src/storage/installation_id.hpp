// The installation's random identity, kept in `installation-id` in the
// state directory: 32 lowercase hexadecimal characters when created, 32 to
// 64 accepted when read, the file always at mode 0600.
#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::storage {

inline constexpr const char* INSTALLATION_ID_FILE = "installation-id";

// 32 to 64 characters, each 0-9 or a-f.
bool is_valid_installation_id(std::string_view text);

// The whole file as UTF-8 without leading and trailing whitespace.
IoResult<std::string> read_trimmed_text(const std::filesystem::path& path);

// The valid id in `dir` (its mode repaired to 0600), or a new one written there.
IoResult<std::string> read_or_create_installation_id(const std::filesystem::path& dir);
// The same in the state directory; fails when none resolves.
IoResult<std::string> load_installation_id();

// The id only when the file holds a valid one; never creates or changes anything.
std::optional<std::string> read_installation_id_file(const std::filesystem::path& dir);
std::optional<std::string> peek_installation_id();

// Replaces the stored id with `id` unless it already holds it. An id that
// is not valid is refused and the stored one stays.
IoResult<> write_installation_id(const std::filesystem::path& dir, std::string_view id);
IoResult<> store_installation_id(std::string_view id);

} // namespace quendry::storage
