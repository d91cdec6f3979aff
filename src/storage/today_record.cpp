/*
 * Reads and rewrites one JSON file in the state directory that holds, per account namespace, the
 * order of the Today tiles. Reading runs read_on_disk and then decode_layouts, which parses the
 * bytes, rejects whole-file damage and keeps the valid entries whose keys are account namespaces.
 * today_layout then passes the stored order through normalize_layout. Saving gives decode_layouts
 * and an edit callback to rewrite_state_file; the callback changes the one entry in the decoded
 * map and returns the encoded record, or refuses any result the reader would reject. A default
 * order is stored as no entry at all.
 */
#include "storage/today_record.hpp"

#include "core/json/document.hpp"
#include "storage/account_entries.hpp"

#include <algorithm>
#include <set>

namespace quendry::storage {

namespace {

constexpr const char* FILE_NAME = "today-record.json";

// The layouts member of an object or the single element of the array form.
const nlohmann::json* layouts_of(const nlohmann::json& value)
{
    // Shared empty object for a file with no layouts member or an empty array, so these cases give
    // a usable pointer rather than null.
    static const nlohmann::json EMPTY = nlohmann::json::object();
    if (value.is_object()) {
        auto it = value.find("layouts");
        return it == value.end() ? &EMPTY : &*it;
    }
    if (value.is_array()) {
        // An array with more than one element has no single record; null makes decode_layouts
        // return an incomplete reading.
        if (value.size() > 1) return nullptr;
        return value.empty() ? &EMPTY : &value[0];
    }
    return nullptr;
}

// The layouts of the file's bytes; incomplete when the file or one of its
// members could not be read.
Reading<Layouts> decode_layouts(std::string_view bytes)
{
    // A blank file is a complete, empty reading, not damage.
    if (is_blank(bytes)) return {};
    auto doc = core::json::parse_document(bytes);
    // Unparseable bytes give an empty reading marked incomplete.
    if (!doc) return {.complete = false};
    std::set<std::string> damaged;
    for (const auto& path : doc->duplicates) {
        // A record member given twice leaves no trustworthy record.
        if (path.size() == 1) return {.complete = false};
        // A duplicate path of two or more parts under layouts, or under the array form "[]",
        // damages only the account named at path[1]; that name goes to keep_valid_entries in the
        // damaged set.
        if (path[0] == "layouts" || path[0] == "[]") damaged.insert(path[1]);
    }
    const auto* layouts = layouts_of(doc->value);
    if (!layouts || !layouts->is_object()) return {.complete = false};
    // More than 32 members refuses the whole file, so every layout is lost, not just the extra
    // ones.
    if (layouts->size() > TODAY_RECORD_MAX_LAYOUTS) return {.complete = false};
    auto read = keep_valid_entries<std::vector<std::string>>(*layouts, damaged);
    // erase_if returns how many non-namespace keys it removed; any removal marks the reading
    // incomplete.
    if (std::erase_if(read.content, [](const auto& member) { return !is_account_namespace(member.first); }) > 0) {
        read.complete = false;
    }
    return read;
}

Layouts read_layouts(const std::filesystem::path& dir)
{
    auto on_disk = read_on_disk(dir / FILE_NAME, TODAY_RECORD_MAX_BYTES);
    // A missing or unreadable file reads as no layouts; an incomplete reading still yields the
    // entries that survived.
    if (!on_disk.bytes) return {};
    return decode_layouts(*on_disk.bytes).content;
}

bool is_default_order(const std::vector<std::string>& order)
{
    // Equal only to all seven keys in exactly this order; such a save deletes the entry instead of
    // storing it.
    return std::ranges::equal(order, DEFAULT_LAYOUT);
}

} // namespace

std::vector<std::string> normalize_layout(const std::vector<std::string>& stored)
{
    std::vector<std::string> keys;
    for (const auto& key : stored) {
        // Unknown keys and repeats are skipped, e.g. ["steps","bogus","steps","hrv"] gives
        // ["steps","hrv"].
        bool known = std::ranges::find(DEFAULT_LAYOUT, key) != DEFAULT_LAYOUT.end();
        if (known && std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
    }
    // An order with no known key left, such as [] or ["bogus"], falls back to the full default
    // order.
    if (keys.empty()) keys.assign(DEFAULT_LAYOUT.begin(), DEFAULT_LAYOUT.end());
    return keys;
}

Layouts load_today_record(const std::optional<std::filesystem::path>& state_dir)
{
    // Without a state directory there are no stored layouts, so every account gets the default
    // order.
    if (!state_dir) return {};
    return read_layouts(*state_dir);
}

std::vector<std::string> today_layout(
    const std::optional<std::filesystem::path>& state_dir, std::string_view name_space)
{
    auto layouts = load_today_record(state_dir);
    auto it = layouts.find(std::string(name_space));
    // An account with no entry gets the default order as it stands; a stored order is filtered
    // first.
    if (it == layouts.end()) return {DEFAULT_LAYOUT.begin(), DEFAULT_LAYOUT.end()};
    return normalize_layout(it->second);
}

IoResult<Saved> save_today_layout(const std::optional<std::filesystem::path>& state_dir, std::string_view name_space,
    const std::vector<std::string>& order)
{
    // Without a state directory the save writes nothing and still reports success with a default
    // Saved.
    if (!state_dir) return Saved {};
    bool removing = is_default_order(order);
    // Removal skips the namespace check; storing needs it because decode_layouts discards any key
    // that is no account namespace on the next read.
    if (!removing && !is_account_namespace(name_space)) {
        return std::unexpected(IoError::invalid_input("a layout is kept only under an account namespace"));
    }
    return rewrite_state_file<Layouts>(
        *state_dir, FILE_NAME, TODAY_RECORD_MAX_BYTES, decode_layouts, [&](Layouts& layouts) -> IoResult<std::string> {
            if (removing) {
                // Erasing a key that is not present leaves the map unchanged.
                layouts.erase(std::string(name_space));
            } else {
                layouts.insert_or_assign(std::string(name_space), order);
            }
            // The reader drops every layout of a file past its limits: refuse
            // the save instead, so the layouts already kept survive.
            if (layouts.size() > TODAY_RECORD_MAX_LAYOUTS) {
                return std::unexpected(IoError::invalid_input("today-record.json already holds 32 layouts"));
            }
            // The encoded bytes are measured against the same 8192-byte limit that read_on_disk
            // applies when reading.
            auto bytes = core::record::encode_pretty(Record {std::move(layouts)});
            if (bytes.size() > TODAY_RECORD_MAX_BYTES) {
                return std::unexpected(IoError::invalid_input("today-record.json would exceed 8192 bytes"));
            }
            return bytes;
        });
}

} // namespace quendry::storage
