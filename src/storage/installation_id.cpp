/*
 * Keeps the installation id in the state folder as 32 to 64 lowercase hex digits with mode 0600.
 * Reading trims surrounding white space and checks that shape. read_or_create_installation_id
 * replaces a missing or malformed file with a fresh id. Writes create the folder first and then go
 * through write_atomic.
 */
#include "storage/installation_id.hpp"

#include "storage/atomic_writer.hpp"
#include "storage/dirs.hpp"
#include "storage/private_dir.hpp"
#include "storage/state_file.hpp"

#include <glib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace quendry::storage {

namespace {

IoError no_state_dir()
{
    return IoError::not_found("no XDG state directory could be resolved");
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool is_valid_installation_id(std::string_view text)
{
    return text.size() >= 32 && text.size() <= 64
        && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

IoResult<std::string> read_trimmed_text(const std::filesystem::path& path)
{
    auto bytes = read_state_file(path);
    if (!bytes) {
        struct stat st {};
        // read_state_file gives no reason, so stat supplies one: its own error when the path
        // cannot be stated, or EIO when the path exists but could not be read.
        int err = ::stat(path.c_str(), &st) != 0 ? errno : EIO;
        return std::unexpected(IoError::from_errno(err));
    }
    if (!g_utf8_validate(bytes->data(), static_cast<gssize>(bytes->size()), nullptr)) {
        return std::unexpected(IoError::invalid_input("stream did not contain valid UTF-8"));
    }
    std::string_view text = *bytes;
    // Trims ASCII white space, including vertical tab and form feed, so "abc\n" reads as "abc".
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

IoResult<std::string> read_or_create_installation_id(const std::filesystem::path& dir)
{
    auto path = dir / INSTALLATION_ID_FILE;
    auto existing = read_trimmed_text(path);
    if (existing && is_valid_installation_id(*existing)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
        // A valid existing file with other permission bits, such as 0644, is set to 0600 before
        // its id is returned.
        if ((st.st_mode & 0777) != 0600 && ::chmod(path.c_str(), 0600) != 0) {
            return std::unexpected(IoError::from_errno(errno));
        }
        return std::move(*existing);
    }
    // Also reached for an unreadable or malformed file, which the write below replaces; 16 random
    // bytes give 32 hex digits, the shortest valid length.
    auto id = random_hex_suffix(16);
    if (!id) return std::unexpected(id.error());
    if (auto made = create_dir_all(dir); !made) return std::unexpected(made.error());
    if (auto written = write_atomic(dir, path, *id, 0600); !written) return std::unexpected(written.error());
    return std::move(*id);
}

IoResult<std::string> load_installation_id()
{
    auto dir = state_dir();
    if (!dir) return std::unexpected(no_state_dir());
    return read_or_create_installation_id(*dir);
}

std::optional<std::string> read_installation_id_file(const std::filesystem::path& dir)
{
    auto text = read_trimmed_text(dir / INSTALLATION_ID_FILE);
    // A file holding an id of the wrong shape reads as none here and is left in place.
    if (!text || !is_valid_installation_id(*text)) return std::nullopt;
    return std::move(*text);
}

std::optional<std::string> peek_installation_id()
{
    auto dir = state_dir();
    if (!dir) return std::nullopt;
    return read_installation_id_file(*dir);
}

IoResult<> write_installation_id(const std::filesystem::path& dir, std::string_view id)
{
    // The id may come from the keyring: never let a damaged one replace a good file.
    if (!is_valid_installation_id(id)) {
        return std::unexpected(IoError::invalid_input("not a valid installation id"));
    }
    auto path = dir / INSTALLATION_ID_FILE;
    // An identical file already in place is left untouched, skipping both the folder creation and
    // the rewrite.
    if (auto current = read_trimmed_text(path); current && *current == id) return {};
    if (auto made = create_dir_all(dir); !made) return made;
    return write_atomic(dir, path, id, 0600);
}

IoResult<> store_installation_id(std::string_view id)
{
    auto dir = state_dir();
    if (!dir) return std::unexpected(no_state_dir());
    return write_installation_id(*dir, id);
}

} // namespace quendry::storage
