#pragma once

#include "graphics/artwork/gltf.hpp"
#include "graphics/artwork/maths.hpp"
#include "graphics/artwork/model_error.hpp"

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

namespace quendry::graphics::artwork {

enum class ClipPath {
    Translation,
    Rotation,
    Scale,
};

struct ClipTrack {
    // Seconds, shifted so that the clip's earliest key is at 0; never empty.
    std::vector<float> times;
    // 3 floats per key for translation and scale, 4 (x, y, z, w) for rotation.
    std::vector<float> values;
    size_t node = 0;
    ClipPath path = ClipPath::Translation;
    // Hold each key until the next one instead of interpolating.
    bool step = false;
};

// The looping animation the animal idles with.
struct IdleClip {
    std::vector<ClipTrack> tracks;
    float duration = 0.0f;
};

// Picks the longest animation (the first among equally long ones) that has
// translation, rotation or scale channels. Any bad channel of any animation
// fails the whole build.
std::expected<IdleClip, ModelError> build_idle_clip(const GlbContents& glb, size_t node_count);

// Overwrites the animated nodes' entries with the clip's values at time t
// (any value; the clip loops). The lists hold one entry per node, filled with
// the rest values beforehand.
void sample_clip(
    const IdleClip& clip, float t, std::span<Vec3> translations, std::span<Quat> rotations, std::span<Vec3> scales);

} // namespace quendry::graphics::artwork
