/*
 * Filters and orders the source catalogue for the search page. Matching lower-cases both sides
 * with GLib's Unicode case mapping and looks for the query as a substring of one combined text.
 * browse_matches walks the categories in code order, so the categories it reports come out
 * ascending.
 */
#include "page/sources/browse.hpp"

#include "core/gobj.hpp"
#include "core/text.hpp"

#include <glib.h>

#include <algorithm>
#include <format>
#include <tuple>

namespace quendry::page::sources {

namespace {

std::string lower(std::string_view text)
{
    // Lower-cases by Unicode rules, with the length passed so the view need not end in a NUL.
    core::gobj::GStr down(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
    return down.str();
}

std::string sort_label(const CatalogEntry& entry)
{
    const auto* group = group_of_connector(entry.key);
    // Members of a group sort by the group's title, so they sit together within their section.
    return lower(group ? group->title : entry.label());
}

} // namespace

bool matches_query(const CatalogEntry& entry, std::string_view query)
{
    auto trimmed = core::trim_white_space(query);
    if (trimmed.empty()) return true;
    // A query that is not valid UTF-8 matches nothing rather than being lower-cased.
    if (!g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) return false;
    std::string key = entry.key;
    std::ranges::replace(key, '_', ' ');
    const auto* group = group_of_connector(entry.key);
    auto haystack = std::format(
        "{} {} {} {}", entry.label(), key, category_name(entry.category), group ? group->title : std::string_view());
    return lower(haystack).find(lower(trimmed)) != std::string::npos;
}

std::vector<const CatalogEntry*> section_entries(std::uint8_t category)
{
    std::vector<const CatalogEntry*> entries;
    for (const auto& entry : catalog()) {
        if (effective_category(entry) == category) entries.push_back(&entry);
    }
    // Ties on the group title fall to the entry's own lower-cased label, then to the key.
    auto order
        = [](const CatalogEntry* entry) { return std::tuple {sort_label(*entry), lower(entry->label()), entry->key}; };
    std::ranges::sort(entries, [&](const CatalogEntry* a, const CatalogEntry* b) { return order(a) < order(b); });
    return entries;
}

BrowseMatch browse_matches(std::uint8_t lens, std::string_view query)
{
    BrowseMatch match;
    for (std::uint8_t category = 0; category < CATEGORY_COUNT; ++category) {
        if (lens != ALL_CATEGORIES && lens != category) continue;
        bool any = false;
        for (const auto& entry : catalog()) {
            if (effective_category(entry) != category || !matches_query(entry, query)) continue;
            match.keys.insert(entry.key);
            any = true;
        }
        if (any) match.categories.push_back(category);
    }
    return match;
}

std::string browse_caption(std::size_t matched)
{
    // The total is the whole catalogue, not only the entries under the chosen lens.
    return std::format("{} of {} sources", matched, catalog().size());
}

} // namespace quendry::page::sources
