/*
 * Reads one namespace's entry from local-data.json in the config folder without storage's own
 * loader. The whole file is read, parsed strictly, and each top-level member is decoded by
 * decode_entry, with optional_text handling the string members. Any failure gives a default
 * NamespaceEntry, which has agents disallowed and no location or retire.
 */
#include "localdata/export/copy/namespace_entry.hpp"

#include "localdata/export/copy/strict_json.hpp"

#include <fstream>
#include <sstream>

namespace quendry::localdata::export_::copy {

namespace {

using nlohmann::json;

std::optional<std::string> read_whole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // bad() marks a failed read; an empty file is not one and gives empty text.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

bool optional_text(const json& entry, const char* key, std::optional<std::string>& out)
{
    auto it = entry.find(key);
    // A missing or null member succeeds and leaves out as it was, so the default stays.
    if (it == entry.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// One entry by the state file's rules: every member may be missing; a member
// of the wrong type spoils the whole file.
std::optional<NamespaceEntry> decode_entry(const json& value)
{
    if (!value.is_object()) return std::nullopt;
    NamespaceEntry entry;
    if (auto it = value.find("mcp_enabled"); it != value.end()) {
        if (!it->is_boolean()) return std::nullopt;
        entry.mcp_enabled = it->get<bool>();
    }
    if (!optional_text(value, "location", entry.location)) return std::nullopt;
    // A null retire counts as absent; otherwise it must be an object whose base and generation are
    // both strings, and either one missing spoils the entry.
    if (auto it = value.find("retire"); it != value.end() && !it->is_null()) {
        std::optional<std::string> base, generation;
        if (!it->is_object() || !optional_text(*it, "base", base) || !optional_text(*it, "generation", generation)
            || !base || !generation) {
            return std::nullopt;
        }
        entry.retire = Retire{std::move(*base), std::move(*generation)};
    }
    return entry;
}

} // namespace

NamespaceEntry load_namespace_entry(const std::filesystem::path& config_dir, std::string_view namespace_key)
{
    auto bytes = read_whole(config_dir / "local-data.json");
    if (!bytes) return {};
    auto value = parse_strict_json(*bytes);
    if (!value || !value->is_object()) return {};
    std::optional<NamespaceEntry> found;
    // Every member is decoded, not only the wanted one, so a malformed entry of any namespace
    // gives the default.
    for (auto& [key, member] : value->items()) {
        auto entry = decode_entry(member);
        if (!entry) return {};
        if (key == namespace_key) found = std::move(entry);
    }
    return found.value_or(NamespaceEntry{});
}

} // namespace quendry::localdata::export_::copy
