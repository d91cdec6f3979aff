// The shape shared by the per-account state files (local-data.json,
// local-sources.json, today-record.json): one JSON object whose members are
// namespaces and whose values are one account's record.
//
// Every change goes through one locked read-change-write: the lock
// (StateLock) holds off the other threads of this process and other
// processes such as the `--mcp-server`, the file is read, the change is
// applied to what was read, and the whole file is written back. Reading and
// writing outside that lock would lose the change another writer made in
// between, so there is no separate "save this whole entry" call.
//
// Nothing in the file is lost by a save: a member that cannot be read is
// left out of what the program sees, but before a save writes a file
// without it, the old file is set aside beside itself under a new name
// ("<file>.unreadable-<n>", never overwritten) and the save says so once.
// The same holds for a file that cannot be read at all.
#pragma once

#include "core/json/document.hpp"
#include "core/record/codec.hpp"
#include "storage/io_error.hpp"
#include "storage/state_file.hpp"
#include "storage/state_lock.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quendry::storage {

template <typename T> using AccountEntries = std::map<std::string, T>;

// What a save did besides writing the file.
struct Saved {
    // Where the previous file was kept because the program could not read
    // all of it; none when nothing needed keeping.
    std::optional<std::filesystem::path> set_aside {};
};

// What was read of a file, and whether that was all of it.
template <typename Content> struct Reading {
    Content content {};
    // False when the file, or a member of it, could not be read.
    bool complete = true;
};

// The members of `object` whose values decode as T, leaving out the names
// in `damaged` (a key given twice inside them).
template <typename T>
Reading<AccountEntries<T>> keep_valid_entries(const nlohmann::json& object, const std::set<std::string>& damaged)
{
    Reading<AccountEntries<T>> read;
    if (!object.is_object()) return {.complete = false};
    for (const auto& [name, value] : object.get_ref<const nlohmann::json::object_t&>()) {
        if (damaged.contains(name)) {
            read.complete = false;
        } else if (auto entry = core::record::decode_value<T>(value)) {
            read.content.emplace(name, std::move(*entry));
        } else {
            read.complete = false;
        }
    }
    return read;
}

// The names of the members at `depth` (0: the top level) that hold a
// duplicate at or below them; none when a key at a shallower depth is
// given twice, which leaves the document without a trustworthy shape.
std::optional<std::set<std::string>> damaged_members(const core::json::Document& doc, std::size_t depth);

// True for text that holds nothing but white space: nothing to keep.
bool is_blank(std::string_view bytes);

// A per-account file's bytes as entries; a file that cannot be read as a
// whole gives no entries and counts as incomplete.
template <typename T> Reading<AccountEntries<T>> decode_account_entries(std::string_view bytes)
{
    if (is_blank(bytes)) return {};
    auto doc = core::json::parse_document(bytes);
    if (!doc || !doc->value.is_object()) return {.complete = false};
    auto damaged = damaged_members(*doc, 0);
    if (!damaged) return {.complete = false};
    return keep_valid_entries<T>(doc->value, *damaged);
}

// What a locked rewrite found at the file's path.
struct OnDisk {
    // None when missing, unreadable or larger than the limit.
    std::optional<std::string> bytes {};
    // Something is at the path (readable or not).
    bool present = false;
};

OnDisk read_on_disk(const std::filesystem::path& path, std::optional<std::size_t> max_bytes);

// Writes `bytes` as dir/file_name; first sets the old file aside when
// `keep_old` (and reports that once, on standard error).
IoResult<Saved> replace_state_file(
    const std::filesystem::path& dir, std::string_view file_name, std::string_view bytes, bool keep_old);

// The one read-change-write of a state file, under its lock. `decode` turns
// the file's bytes into a Reading<Content>; `change` edits the content and
// gives the bytes to write, or an error that leaves the file as it was.
template <typename Content, typename Decode, typename Change>
IoResult<Saved> rewrite_state_file(const std::filesystem::path& dir, std::string_view file_name,
    std::optional<std::size_t> max_bytes, Decode&& decode, Change&& change)
{
    auto lock = StateLock::acquire(dir, file_name);
    if (!lock) return std::unexpected(lock.error());
    auto on_disk = read_on_disk(dir / file_name, max_bytes);
    Reading<Content> read;
    if (on_disk.bytes) {
        read = decode(*on_disk.bytes);
    } else if (on_disk.present) {
        read.complete = false;
    }
    IoResult<std::string> bytes = change(read.content);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return replace_state_file(dir, file_name, *bytes, !read.complete);
}

// Reads a per-account file whole; anything unreadable gives no entries.
template <typename T> AccountEntries<T> load_account_entries(const std::filesystem::path& path)
{
    auto on_disk = read_on_disk(path, std::nullopt);
    if (!on_disk.bytes) return {};
    return decode_account_entries<T>(*on_disk.bytes).content;
}

// Locked: changes the whole set of entries and writes it back.
template <typename T, typename Change>
IoResult<Saved> update_account_entries(const std::filesystem::path& dir, std::string_view file_name, Change&& change)
{
    return rewrite_state_file<AccountEntries<T>>(dir, file_name, std::nullopt, decode_account_entries<T>,
        [&](AccountEntries<T>& entries) -> IoResult<std::string> {
            change(entries);
            return core::record::encode_pretty(entries);
        });
}

// Locked: hands one account's entry (the default record when it has none)
// to `change` and writes the file back with it.
template <typename T, typename Change>
IoResult<Saved> update_account_entry(
    const std::filesystem::path& dir, std::string_view file_name, std::string_view name_space, Change&& change)
{
    return update_account_entries<T>(dir, file_name,
        [&](AccountEntries<T>& entries) { change(entries.try_emplace(std::string(name_space)).first->second); });
}

} // namespace quendry::storage
