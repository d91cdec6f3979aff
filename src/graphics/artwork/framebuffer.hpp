#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quendry::graphics::artwork {

// What the rasteriser draws into: straight-alpha RGBA rows from the top
// without padding, and the camera distance of the nearest surface per pixel.
struct Framebuffer {
    size_t width = 0;
    size_t height = 0;
    std::vector<uint8_t> color;
    std::vector<float> depth;
};

// A cleared framebuffer of the given size.
Framebuffer framebuffer_new(size_t width, size_t height);

// Transparent black everywhere, every depth +infinity.
void framebuffer_clear(Framebuffer& framebuffer);

} // namespace quendry::graphics::artwork
