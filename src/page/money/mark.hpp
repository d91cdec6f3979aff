// Institution marks: the logo of a bank or wallet, sent as base64 of a PNG
// file, decoded under fixed limits, and the text its avatar shows when the
// logo is missing or refused.
#pragma once

#include "graphics/artwork/png.hpp"
#include "page/money/records.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendry::page::money {

inline constexpr std::size_t MAX_LOGO_CHARS = 256'000;
inline constexpr std::size_t MAX_LOGO_BYTES = 192'000;
inline constexpr std::uint32_t MAX_LOGO_SIDE = 256;

using Logo = graphics::artwork::RgbaImage;
// Institution key to its decoded logo, or none when it did not decode.
using MarksMap = std::map<std::string, std::optional<Logo>>;

// None for any failure: too long, not strict base64, too many bytes, not a
// PNG the decoder accepts strictly, or a side above 256 pixels.
std::optional<Logo> decode_mark(std::string_view logo);

// The first mark of a key wins; later ones are not even decoded.
MarksMap institution_marks(std::span<const InstitutionMark> marks);

// The logo the map holds for the key, or none.
const Logo* logo_for(const MarksMap& marks, std::string_view key);

// The name of the first mark with the key, or the empty text.
std::string mark_name(std::span<const InstitutionMark> marks, std::string_view key);

// The first non-empty text, or "·" when all three are empty.
std::string mark_text(std::string_view first, std::string_view second, std::string_view third);

} // namespace quendry::page::money
