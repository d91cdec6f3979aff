/*
 * Reads and writes navigation.json, which holds the last destination and one saved canvas name per
 * page key. Loading reads at most 4096 bytes, rejects text that is not UTF-8, parses while
 * refusing duplicate keys, then accepts either an object with "destination" and "canvases" or an
 * array of up to two elements. A wrong shape gives the empty record, while a single bad id is only
 * dropped. Saving always writes the object form, indented by two, through an atomic write with
 * mode 0600.
 */
#include "window/nav_file.hpp"

#include "storage/atomic_writer.hpp"

#include <nlohmann/json.hpp>

#include <glib.h>

#include <fstream>
#include <set>
#include <vector>

namespace quendry::window::restore {

namespace {

constexpr std::size_t MAX_FILE_BYTES = 4096;
constexpr std::size_t MAX_CANVASES = 10;

using Json = nlohmann::ordered_json;

// nlohmann keeps the last of two equal keys; the file rules refuse them.
std::optional<Json> parse_strict(std::string_view text)
{
    // One key set per open object, so nesting is judged per level: {"a":1,"b":{"a":2}} passes and
    // {"a":1,"a":2} is refused.
    std::vector<std::set<std::string>> keys;
    bool duplicate = false;
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            keys.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            if (!keys.empty()) keys.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) duplicate = true;
            break;
        default:
            break;
        }
        return true;
    };
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    Json value = Json::parse(text.begin(), text.end(), callback, false);
    if (value.is_discarded() || duplicate) return std::nullopt;
    return value;
}

std::optional<NavRecord> from_json(const Json& value)
{
    const Json* destination = nullptr;
    const Json* canvases = nullptr;
    if (value.is_object()) {
        if (auto it = value.find("destination"); it != value.end()) destination = &*it;
        if (auto it = value.find("canvases"); it != value.end()) canvases = &*it;
    } else if (value.is_array()) {
        // The array form maps index 0 to the destination and index 1 to the canvases; a third
        // element rejects the whole record.
        if (value.size() > 2) return std::nullopt;
        if (value.size() > 0) destination = &value[0];
        if (value.size() > 1) canvases = &value[1];
    } else {
        return std::nullopt;
    }

    NavRecord record;
    // A null destination leaves the record's destination empty, which is how encode_navigation
    // writes an absent one.
    if (destination && !destination->is_null()) {
        if (!destination->is_string()) return std::nullopt;
        auto text = destination->get<std::string>();
        // An invalid id is dropped, but the rest of the record is still kept.
        if (is_valid_id(text)) record.destination = std::move(text);
    }
    if (canvases) {
        if (!canvases->is_object()) return std::nullopt;
        // One non-string name rejects the whole record, not just that entry.
        for (const auto& [key, name] : canvases->items()) {
            if (!name.is_string()) return std::nullopt;
        }
        // More than ten entries drops every canvas but keeps the destination.
        if (canvases->size() <= MAX_CANVASES) {
            for (const auto& [key, name] : canvases->items()) {
                auto text = name.get<std::string>();
                if (is_valid_id(key) && is_valid_id(text)) record.canvases[key] = std::move(text);
            }
        }
    }
    return record;
}

} // namespace

bool is_valid_id(std::string_view text)
{
    // Only lowercase ASCII letters pass: "money" is accepted, while "money2", "Money" and "" are
    // refused.
    if (text.empty() || text.size() > 32) return false;
    for (char c : text) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

NavRecord decode_navigation(std::string_view text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
    auto value = parse_strict(text);
    if (!value) return {};
    return from_json(*value).value_or(NavRecord{});
}

NavRecord load_navigation_file(const storage::OptPath& state_dir)
{
    if (!state_dir) return {};
    std::ifstream in(*state_dir / "navigation.json", std::ios::binary);
    if (!in) return {};
    // Asks for one byte beyond the limit, so a 5000-byte file reads 4097 bytes and is refused
    // instead of being cut short and parsed.
    std::string bytes(MAX_FILE_BYTES + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read sets eof and fail, which is the normal case here; only bad() means the read
    // itself failed.
    if (in.bad()) return {};
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > MAX_FILE_BYTES) return {};
    return decode_navigation(bytes);
}

std::string encode_navigation(const NavRecord& record)
{
    Json value = Json::object();
    value["destination"] = record.destination ? Json(*record.destination) : Json(nullptr);
    Json canvases = Json::object();
    for (const auto& [key, name] : record.canvases) canvases[key] = name;
    value["canvases"] = std::move(canvases);
    return value.dump(2);
}

storage::IoResult<> save_navigation_file(const storage::OptPath& state_dir, const NavRecord& record)
{
    if (!state_dir) return {};
    std::error_code ec;
    // Creates missing parent directories first; an error there is returned before any write.
    std::filesystem::create_directories(*state_dir, ec);
    if (ec) return std::unexpected(storage::IoError::from_errno(ec.value()));
    return storage::write_atomic(*state_dir, *state_dir / "navigation.json", encode_navigation(record), 0600);
}

} // namespace quendry::window::restore
