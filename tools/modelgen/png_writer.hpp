#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quendry::tools::modelgen {

// An 8-bit RGBA PNG of straight-alpha rows from the top. The same pixels
// always give the same bytes.
std::vector<uint8_t> write_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

} // namespace quendry::tools::modelgen
