// Feeds outside bytes through everything the animal goes through: loading,
// scene preparation (posing, placing, framing) and one drawn frame, into a
// framebuffer of the picture's size held to a small bound. Starts from the
// fifteen real models (artwork_corpus.hpp).
#include "artwork_corpus.hpp"

#include "graphics/artwork/model.hpp"
#include "graphics/artwork/scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace quendry::graphics::artwork;

namespace {

size_t render_side(float projected)
{
    const float pixels = std::round(600.0f * projected);
    return pixels >= 1.0f ? size_t(std::min(pixels, 256.0f)) : 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto model = load_model(std::span<const uint8_t>(data, size));
    if (!model) {
        return 0;
    }
    auto scene = prepare_scene_from_model(std::move(*model), 0.9f);
    if (!scene) {
        return 0;
    }
    Framebuffer fb = framebuffer_new(render_side(scene->frame.w), render_side(scene->frame.h));
    render_frame(*scene, fb, 0.3f, 1.0f);
    for (size_t i = 0; i < fb.width * fb.height; ++i) {
        // Covered pixels are opaque, the others untouched.
        const uint8_t alpha = fb.color[i * 4 + 3];
        if ((alpha != 0 && alpha != 255) || (alpha == 0 && fb.depth[i] != INFINITY)) {
            __builtin_trap();
        }
    }
    return 0;
}
