/*
 * Decodes base64 PNG institution logos under size limits into a per-key map, answers lookups in
 * that map, and picks an avatar's fallback text from up to three candidate strings.
 */
#include "page/money/mark.hpp"

#include "page/money/base64.hpp"

namespace quendry::page::money {

std::optional<Logo> decode_mark(std::string_view logo)
{
    // The length check runs before any base64 work, so an oversized logo costs nothing to refuse;
    // an empty logo counts as missing.
    if (logo.empty() || logo.size() > MAX_LOGO_CHARS) return std::nullopt;
    auto bytes = decode_base64(logo);
    if (!bytes || bytes->size() > MAX_LOGO_BYTES) return std::nullopt;
    auto image = graphics::artwork::decode_png(*bytes, MAX_LOGO_SIDE, true);
    if (!image) return std::nullopt;
    return std::move(*image);
}

MarksMap institution_marks(std::span<const InstitutionMark> marks)
{
    MarksMap map;
    for (const auto& mark : marks) {
        // A key whose first logo fails to decode keeps its empty entry, even when a later mark has
        // a good logo.
        if (map.contains(mark.key)) continue;
        map.emplace(mark.key, decode_mark(mark.logo));
    }
    return map;
}

const Logo* logo_for(const MarksMap& marks, std::string_view key)
{
    // The map's default comparator is not transparent, so the key is copied into a std::string for
    // the lookup; a key that is present but failed also yields null.
    auto found = marks.find(std::string(key));
    if (found == marks.end() || !found->second) return nullptr;
    return &*found->second;
}

std::string mark_name(std::span<const InstitutionMark> marks, std::string_view key)
{
    for (const auto& mark : marks) {
        if (mark.key == key) return mark.name;
    }
    return {};
}

std::string mark_text(std::string_view first, std::string_view second, std::string_view third)
{
    for (auto text : {first, second, third}) {
        if (!text.empty()) return std::string(text);
    }
    return "·";
}

} // namespace quendry::page::money
