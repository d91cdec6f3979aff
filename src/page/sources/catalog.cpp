/*
 * Holds the built-in source catalogue and the lookups the sources pages run on it. catalog()
 * builds the entries once from SOURCE_CATALOG, taking each entry's availability and category from
 * SHELF_TABLE through shelf_for_key. Vendor groups can override an entry's category for browsing.
 * The device table and the link builders answer per-key questions. Every lookup is a linear search
 * by exact key.
 */
#include "page/sources/catalog.hpp"

#include "core/text.hpp"
#include "page/sources/catalog_table.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string>

namespace quendry::page::sources {

namespace {

using namespace std::string_view_literals;

// Member keys of each vendor group; group_of_connector returns the first group listing a key, so a
// key placed in two lists would get the first.
constexpr std::array AI_ASSISTANTS {"claude_code"sv, "claude_cowork"sv, "codex"sv, "cursor"sv, "opencode"sv,
    "chatgpt"sv, "claude_ai"sv, "deepseek"sv, "gemini"sv, "grok"sv, "le_chat"sv, "perplexity"sv, "qwen"sv};
constexpr std::array GOOGLE {"gmail"sv, "google_calendar"sv, "google_takeout"sv, "youtube"sv, "google_maps"sv};
constexpr std::array META {"instagram"sv};
constexpr std::array MICROSOFT {"outlook"sv, "outlook_calendar"sv, "microsoft_teams"sv, "teams_free"sv};
constexpr std::array PROTON {"proton_mail"sv, "proton_calendar"sv};
constexpr std::array ADDRESS_BOOK {"contacts"sv, "vcf"sv};
constexpr std::array ONYX_BOOX {"boox_cloud"sv, "boox"sv};
constexpr std::array WEB_BROWSING {"chrome_history"sv, "browser_tabs"sv};

// The third field is the category code the group's members are browsed under; effective_category
// prefers it over an entry's own.
constexpr std::array CONNECTOR_GROUPS {
    ConnectorGroup {"ai_assistants", "AI assistants", 12, AI_ASSISTANTS},
    ConnectorGroup {"google", "Google", 2, GOOGLE},
    ConnectorGroup {"meta", "Meta", 6, META},
    ConnectorGroup {"microsoft", "Microsoft", 1, MICROSOFT},
    ConnectorGroup {"proton", "Proton", 1, PROTON},
    ConnectorGroup {"address_book", "Contacts", 1, ADDRESS_BOOK},
    ConnectorGroup {"onyx_boox", "BOOX", 10, ONYX_BOOX},
    ConnectorGroup {"web_browsing", "Browser", 2, WEB_BROWSING},
};

// Indexed by category code; category_name gives an empty name for any code past the last.
constexpr std::array<std::string_view, CATEGORY_COUNT> SOURCE_CATEGORY_NAMES {"Body & health", "Messages & contacts",
    "Device activity", "Places", "Finances", "Events", "Social", "Work", "Music", "Games", "Mind & practice",
    "Film & TV", "AI assistants", "Everything else"};

// count says how many of the two kinds slots are in use.
struct DeviceKinds {
    std::string_view key;
    std::array<int, 2> kinds;
    std::size_t count;
};

// Keys with one device kind leave the second slot zero, which provider_devices hides by cutting
// the span to count.
constexpr std::array<DeviceKinds, 20> PROVIDER_DEVICE_KINDS {{
    {"amazfit", {0, 1}, 2},
    {"apple_health", {0}, 1},
    {"google_health_connect", {1}, 1},
    {"samsung_health", {1}, 1},
    {"apple_health_records", {0}, 1},
    {"device_location", {1}, 1},
    {"apple_photos", {2}, 1},
    {"apple_music", {0, 2}, 2},
    {"screen_time", {0}, 1},
    {"digital_wellbeing", {1}, 1},
    {"mac_app_activity", {2}, 1},
    {"chrome_history", {2}, 1},
    {"proton_mail", {2}, 1},
    {"imessage_archive", {2}, 1},
    {"contacts", {0, 2}, 2},
    {"claude_code", {2}, 1},
    {"claude_cowork", {2}, 1},
    {"codex", {2}, 1},
    {"cursor", {2}, 1},
    {"opencode", {2}, 1},
}};

// Already percent-encoded returnTo values, indexed by WebLoginTarget's underlying value, so the
// enum's order must match this one.
constexpr std::array<std::string_view, 3> WEB_LOGIN_TARGETS {
    "%2Fdata%3Fsources", "%2Fdata%3Fsources%3Dvcf", "%2Fsettings"};

std::vector<CatalogEntry> build_catalog()
{
    std::vector<CatalogEntry> entries;
    for (auto slice : SOURCE_CATALOG) {
        for (const auto& row : slice) {
            // Called for every row, so a catalogue key missing from SHELF_TABLE stops the program
            // on the first catalog() call.
            auto shelf = shelf_for_key(row.key);
            entries.push_back(CatalogEntry {.name = std::string(row.name),
                .key = std::string(row.key),
                .category = shelf.category,
                .connect_mode = static_cast<ConnectMode>(row.connect_mode),
                .availability = shelf.availability});
        }
    }
    return entries;
}

bool is_plain_key(std::string_view key)
{
    // An empty key is not plain; otherwise every byte must be a-z, 0-9 or '_', so "apple_health"
    // passes and "Apple" does not.
    return !key.empty() && std::ranges::all_of(key, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

} // namespace

const std::vector<CatalogEntry>& catalog()
{
    // A function-local static: made once, safely, on the first call from any
    // thread.
    static const std::vector<CatalogEntry> entries = build_catalog();
    return entries;
}

const CatalogEntry* find_entry(std::string_view key)
{
    const auto& entries = catalog();
    auto found = std::ranges::find(entries, key, &CatalogEntry::key);
    return found == entries.end() ? nullptr : &*found;
}

Shelf shelf_for_key(std::string_view key)
{
    auto found = std::ranges::find(SHELF_TABLE, key, &ShelfRow::key);
    if (found == SHELF_TABLE.end()) {
        // g_error logs and aborts, so the return below never runs with found at the end.
        g_error("no shelf entry for catalog key %.*s", static_cast<int>(key.size()), key.data());
    }
    return {static_cast<Availability>(found->availability), found->category};
}

std::optional<std::string> catalog_label(std::string_view key)
{
    const auto* entry = find_entry(key);
    if (!entry) return std::nullopt;
    return entry->name;
}

std::string provider_label(std::string_view key)
{
    // A key outside the catalogue gets the capitalize_first fallback, and so does a catalogue
    // entry without a name.
    if (auto name = catalog_label(key)) return std::move(*name);
    return core::capitalize_first(key);
}

std::span<const ConnectorGroup> connector_groups()
{
    return CONNECTOR_GROUPS;
}

const ConnectorGroup* group_of_connector(std::string_view key)
{
    for (const auto& group : CONNECTOR_GROUPS) {
        if (std::ranges::find(group.members, key) != group.members.end()) return &group;
    }
    return nullptr;
}

std::uint8_t effective_category(const CatalogEntry& entry)
{
    const auto* group = group_of_connector(entry.key);
    return group ? group->category : entry.category;
}

std::span<const int> provider_devices(std::string_view key)
{
    auto found = std::ranges::find(PROVIDER_DEVICE_KINDS, key, &DeviceKinds::key);
    if (found == PROVIDER_DEVICE_KINDS.end()) return {};
    // The span points into the static table, so it stays valid for the whole program.
    return std::span<const int>(found->kinds.data(), found->count);
}

std::string_view category_name(std::uint8_t code)
{
    // Codes from CATEGORY_COUNT up, ALL_CATEGORIES included, give an empty name.
    return code < SOURCE_CATEGORY_NAMES.size() ? SOURCE_CATEGORY_NAMES[code] : std::string_view();
}

std::optional<std::string> web_login_link(const std::optional<std::string>& base_url, WebLoginTarget target)
{
    if (!base_url) return std::nullopt;
    return *base_url + "/login?returnTo=" + std::string(WEB_LOGIN_TARGETS[static_cast<std::size_t>(target)]);
}

std::optional<std::string> web_source_link(const std::optional<std::string>& base_url, std::string_view key)
{
    // A key with other characters is never put into the URL; the link goes to the sources list
    // instead.
    if (!is_plain_key(key)) return web_login_link(base_url, WebLoginTarget::Sources);
    if (!base_url) return std::nullopt;
    return *base_url + "/login?returnTo=%2Fdata%3Fsources%3D" + std::string(key);
}

} // namespace quendry::page::sources
