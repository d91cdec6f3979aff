// What the program knows about sources without asking the server: the
// catalogue of sources, the category names, the vendor groups, which app
// connects which source, and links into the web application. Keys are
// compared byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::sources {

inline constexpr std::uint8_t CATEGORY_COUNT = 14;
// The lens that admits every category.
inline constexpr std::uint8_t ALL_CATEGORIES = 14;

enum class Availability : std::uint8_t { InBrowser = 0, InApp = 1, AlwaysOn = 2, NotBuilt = 3 };
enum class ConnectMode : std::uint8_t { Connect = 0, Import = 1, Pair = 2, AlwaysOn = 3 };

struct CatalogEntry {
    std::optional<std::string> name;
    std::string key;
    std::uint8_t category = 0;
    ConnectMode connect_mode = ConnectMode::Connect;
    Availability availability = Availability::InBrowser;

    // The display name, or the key when there is none.
    std::string_view label() const { return name ? std::string_view(*name) : std::string_view(key); }
};

struct ConnectorGroup {
    std::string_view key;
    std::string_view title;
    std::uint8_t category;
    std::span<const std::string_view> members;
};

struct Shelf {
    Availability availability;
    std::uint8_t category;
};

// The 166 entries in the built-in order, made once per process.
const std::vector<CatalogEntry>& catalog();
const CatalogEntry* find_entry(std::string_view key);

// Stops the program for a key without a shelf row: only catalogue keys are
// looked up.
Shelf shelf_for_key(std::string_view key);

std::optional<std::string> catalog_label(std::string_view key);

// The catalogue's display name; a key it does not list is shown with its
// first letter upper-cased. Never fails.
std::string provider_label(std::string_view key);

std::span<const ConnectorGroup> connector_groups();
const ConnectorGroup* group_of_connector(std::string_view key);
// The category the entry is browsed under: its group's, else its own.
std::uint8_t effective_category(const CatalogEntry& entry);

// 0 an iPhone, 1 an Android phone, 2 a Mac; empty for sources not set up in
// an app.
std::span<const int> provider_devices(std::string_view key);

std::string_view category_name(std::uint8_t code);

// Where a link into the web application leads after its sign-in.
enum class WebLoginTarget : std::uint8_t { Sources = 0, ContactsFile = 1, Settings = 2 };

std::optional<std::string> web_login_link(const std::optional<std::string>& base_url, WebLoginTarget target);
// The source's own card when the key is plain (lower-case ASCII letters,
// digits and "_"), else the list of sources.
std::optional<std::string> web_source_link(const std::optional<std::string>& base_url, std::string_view key);

} // namespace quendry::page::sources
