// The catalogue as the search page lays it out and filters it: one section
// per category, entries matched against the typed query.
#pragma once

#include "page/sources/catalog.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::sources {

// Case-insensitive (Unicode lower case) search over the display name, the
// key with spaces for "_", the entry's own category name and its group's
// title. A blank query matches everything.
bool matches_query(const CatalogEntry& entry, std::string_view query);

// A section's entries in display order: by group title (or name), then by
// name, then by key.
std::vector<const CatalogEntry*> section_entries(std::uint8_t category);

struct BrowseMatch {
    std::vector<std::uint8_t> categories; // those with a match, in order
    std::set<std::string, std::less<>> keys;
};

// ALL_CATEGORIES admits every category.
BrowseMatch browse_matches(std::uint8_t lens, std::string_view query);

// "{n} of {total} sources".
std::string browse_caption(std::size_t matched);

} // namespace quendry::page::sources
