/*
 * Allocates and resets the rasteriser's buffers: four colour bytes and one depth float per pixel.
 * Clearing sets every depth to +infinity, so any drawn surface counts as nearer.
 */
#include "graphics/artwork/framebuffer.hpp"

#include <algorithm>
#include <limits>

namespace quendry::graphics::artwork {

Framebuffer framebuffer_new(size_t width, size_t height)
{
    Framebuffer framebuffer;
    framebuffer.width = width;
    framebuffer.height = height;
    framebuffer.color.resize(width * height * 4);
    framebuffer.depth.resize(width * height);
    framebuffer_clear(framebuffer);
    return framebuffer;
}

void framebuffer_clear(Framebuffer& framebuffer)
{
    std::ranges::fill(framebuffer.color, uint8_t {0});
    std::ranges::fill(framebuffer.depth, std::numeric_limits<float>::infinity());
}

} // namespace quendry::graphics::artwork
