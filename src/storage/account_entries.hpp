// The shape shared by the per-account state files: one JSON object whose
// members are namespaces and whose values are one account's record. One
// damaged member never costs the other accounts theirs: it is dropped on
// reading and the rest is kept, so the next save cannot wipe them.
#pragma once

#include "core/json/document.hpp"
#include "core/record/codec.hpp"
#include "storage/io_error.hpp"
#include "storage/state_file.hpp"
#include "storage/state_lock.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace quendry::storage {

template <typename T> using AccountEntries = std::map<std::string, T>;

// The members of `object` whose values decode as T, leaving out the names
// in `damaged` (a key given twice inside them).
template <typename T>
AccountEntries<T> keep_valid_entries(const nlohmann::json& object, const std::set<std::string>& damaged)
{
    AccountEntries<T> entries;
    if (!object.is_object()) return entries;
    for (const auto& [name, value] : object.get_ref<const nlohmann::json::object_t&>()) {
        if (damaged.contains(name)) continue;
        if (auto entry = core::record::decode_value<T>(value)) entries.emplace(name, std::move(*entry));
    }
    return entries;
}

// The names of the members at `depth` (0: the top level) that hold a
// duplicate at or below them; none when a key at a shallower depth is
// given twice, which leaves the document without a trustworthy shape.
std::optional<std::set<std::string>> damaged_members(const core::json::Document& doc, std::size_t depth);

// Reads a per-account file whole; anything unreadable gives no entries.
template <typename T> AccountEntries<T> load_account_entries(const std::filesystem::path& path)
{
    auto bytes = read_state_file(path);
    if (!bytes) return {};
    auto doc = core::json::parse_document(*bytes);
    if (!doc || !doc->value.is_object()) return {};
    auto damaged = damaged_members(*doc, 0);
    if (!damaged) return {};
    return keep_valid_entries<T>(doc->value, *damaged);
}

// Load, change, write back, with every other writer of the file held off.
template <typename T, typename Change>
IoResult<> update_account_entries(const std::filesystem::path& dir, std::string_view file_name, Change&& change)
{
    auto lock = StateLock::acquire(dir, file_name);
    if (!lock) return std::unexpected(lock.error());
    auto entries = load_account_entries<T>(dir / file_name);
    change(entries);
    return write_state_file(dir, file_name, core::record::encode_pretty(entries));
}

} // namespace quendry::storage
