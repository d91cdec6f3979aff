#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace quendry::graphics::artwork {

// Straight-alpha RGBA, rows top to bottom without padding; both sides at least 1.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

enum class PngErrorKind {
    NotPng,
    Truncated,
    Unsupported,
    Inflate,
    BadFilter,
    ChunkOrder,
    TooLarge,
};

struct PngError {
    PngErrorKind kind = PngErrorKind::NotPng;
    // Unsupported: "bit depth", "colour type", "compression or filter method",
    // "interlace method" or "empty image"; empty otherwise.
    std::string_view text;
    // BadFilter: the filter type byte that was refused.
    uint8_t filter = 0;

    friend bool operator==(const PngError&, const PngError&) = default;
};

// The maximum side meaning "no limit".
inline constexpr uint32_t PNG_NO_LIMIT = 0xFFFFFFFFu;

// Decodes an 8-bit RGB or RGBA PNG, plain or Adam7, to RGBA. Images from the
// network pass a side limit (which also caps the inflated size before it is
// allocated) and ask for strict chunk order; the embedded models pass neither.
std::expected<RgbaImage, PngError> decode_png(std::span<const uint8_t> bytes, uint32_t max_side, bool strict);

} // namespace quendry::graphics::artwork
