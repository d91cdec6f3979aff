// Answer loaders: an answer made of independent sections becomes a page
// record whose every slot holds the section or an Unavailable mark with the
// section's name, so the page can show each part, or its sentence for a
// missing one, on its own. An unavailable section is not a failed request.
#pragma once

#include "api/page_client_error.hpp"

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::common {

template <typename T> using SectionSlot = std::expected<T, api::PageClientError>;

inline api::PageClientError mark_unavailable(std::string_view name)
{
    return api::PageClientError::unavailable(std::string(name));
}

// Exact, case-sensitive: "Ranked" does not name "ranked".
inline bool is_listed(const std::vector<std::string>& unavailable, std::string_view name)
{
    return std::ranges::find(unavailable, name) != unavailable.end();
}

// Absent gives Unavailable; present is kept.
template <typename T> SectionSlot<T> section_or_unavailable(std::optional<T> part, std::string_view name)
{
    if (!part) return std::unexpected(mark_unavailable(name));
    return std::move(*part);
}

// Named in the answer's unavailable list, or absent: Unavailable (data sent
// beside a listing is dropped); otherwise the section.
template <typename T>
SectionSlot<T> section_unless_listed(
    std::optional<T> part, const std::vector<std::string>& unavailable, std::string_view name)
{
    if (is_listed(unavailable, name)) return std::unexpected(mark_unavailable(name));
    return section_or_unavailable(std::move(part), name);
}

// Only a listing makes the slot Unavailable; an absent part that the list
// does not name stays an empty slot.
template <typename T>
SectionSlot<std::optional<T>> section_if_not_listed(
    std::optional<T> part, const std::vector<std::string>& unavailable, std::string_view name)
{
    if (is_listed(unavailable, name)) return std::unexpected(mark_unavailable(name));
    return std::move(part);
}

} // namespace quendry::page::common
