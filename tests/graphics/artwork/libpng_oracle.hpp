#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quendry::test {

struct OracleImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Decodes an 8-bit RGB or RGBA PNG to RGBA with libpng, chunk CRCs ignored;
// none when libpng refuses the file.
std::optional<OracleImage> libpng_decode(std::span<const uint8_t> bytes);

} // namespace quendry::test
