#pragma once

#include "graphics/artwork/framebuffer.hpp"
#include "graphics/artwork/maths.hpp"
#include "graphics/artwork/model.hpp"
#include "graphics/artwork/raster.hpp"
#include "graphics/artwork/rig.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace quendry::graphics::artwork {

// A model placed on the common stage with its camera and one framing window
// that holds it in every pose of its clip and every turn. Immutable once
// prepared.
struct Scene {
    RiggedModel model;
    // Applied to every posed vertex: p x fit_scale + fit_offset.
    float fit_scale = 1.0f;
    Vec3 fit_offset = {0.0f, 0.0f, 0.0f};
    Mat4 view = MAT4_IDENTITY;
    FrameRect frame;
};

inline constexpr int POSE_SAMPLES = 24;
inline constexpr int TURN_SAMPLES = 36;
inline constexpr float FRAME_MARGIN = 0.036f;

// Loads, sizes, places and frames the named animal. Slow (it poses the model
// 24 times): never on the main thread. Nothing for a name without a model, a
// model that does not load, a degenerate size or an animal never in view.
std::optional<Scene> prepare_scene(std::string_view name);

// The same for a loaded model and its size factor.
std::optional<Scene> prepare_scene_from_model(RiggedModel model, float factor);

// What drawing a frame works through; a caller that draws frame after frame
// keeps one, so that drawing allocates nothing once it has grown.
struct FrameScratch {
    PoseScratch pose;
    std::vector<Vec3> positions;
    RasterScratch raster;
};

// Clears the framebuffer and draws the animal posed at time t (seconds) and
// turned by angle (radians) plus the fixed three-quarter turn.
void render_frame(const Scene& scene, Framebuffer& framebuffer, float t, float angle);
void render_frame(const Scene& scene, Framebuffer& framebuffer, float t, float angle, FrameScratch& scratch);

} // namespace quendry::graphics::artwork
