/*
 * Turns an animal's model into a Scene and draws frames of it. Preparing sizes the rest pose from
 * its bounding box, centres it on the floor, then poses the clip at 24 times and turns each pose
 * through a full circle, finding one screen window that holds every projected point. Drawing then
 * poses, places and rasterizes through reused scratch lists and only reads the Scene.
 */
#include "graphics/artwork/scene.hpp"

#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/rig.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quendry::graphics::artwork {

namespace {

bool positive_finite(float value)
{
    // Rejects NaN, infinities, zero and negative values alike.
    return std::isfinite(value) && value > 0.0f;
}

} // namespace

std::optional<Scene> prepare_scene(std::string_view name)
{
    auto bytes = embedded_model(name);
    if (!bytes) {
        return std::nullopt;
    }
    auto model = load_model(*bytes);
    if (!model) {
        return std::nullopt;
    }
    return prepare_scene_from_model(std::move(*model), size_factor(name));
}

std::optional<Scene> prepare_scene_from_model(RiggedModel model, float factor)
{
    const std::vector<Vec3> rest = rest_positions(model);
    // Empty when the model yields no skinned vertices, so there is nothing to size.
    if (rest.empty()) {
        return std::nullopt;
    }
    constexpr float INF = std::numeric_limits<float>::infinity();
    Vec3 lo = {INF, INF, INF};
    Vec3 hi = {-INF, -INF, -INF};
    for (const Vec3& p : rest) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    // The largest side sets the size, so fit_scale brings that side to factor units. Example: a
    // rest box from (-2,0,-1) to (4,3,1) with factor 1.5 gives extent 6 and fit_scale 0.25.
    const float extent = std::max({dx, dy, dz});
    // A box of zero size, where all rest points coincide, stops here before fit_scale divides by
    // it.
    if (!positive_finite(extent) || !positive_finite(factor)) {
        return std::nullopt;
    }

    Scene scene;
    scene.fit_scale = factor / extent;
    // Centres x and z on the origin and lifts the lowest point to y 0. In the example, x spans
    // -0.75 to 0.75, y spans 0 to 0.75 and z spans -0.25 to 0.25.
    scene.fit_offset
        = {-(lo[0] + dx / 2.0f) * scene.fit_scale, -lo[1] * scene.fit_scale, -(lo[2] + dz / 2.0f) * scene.fit_scale};
    scene.view = look_at(CAMERA_EYE, CAMERA_TARGET, CAMERA_UP);

    float min_sx = INF, max_sx = -INF, min_sy = INF, max_sy = -INF;
    const float duration = model.clip.duration;
    PoseScratch scratch;
    std::vector<Vec3> posed;
    for (int j = 0; j < POSE_SAMPLES; ++j) {
        // Samples start at 0 and stop one step short of the clip's end. A zero duration poses t 0
        // every time.
        const float t = float(j) * duration / float(POSE_SAMPLES);
        pose_positions(model, t, scratch, posed);
        for (int i = 0; i < TURN_SAMPLES; ++i) {
            // The turns sweep the whole circle in ten-degree steps, so the window is measured over
            // every side of the animal.
            const float a = (float(i) / float(TURN_SAMPLES)) * 2.0f * std::numbers::pi_v<float>;
            const float s = std::sin(a), c = std::cos(a);
            for (const Vec3& p : posed) {
                const Vec3 q = {p[0] * scene.fit_scale + scene.fit_offset[0],
                    p[1] * scene.fit_scale + scene.fit_offset[1], p[2] * scene.fit_scale + scene.fit_offset[2]};
                const Vec3 turned = {s * q[2] + c * q[0], q[1], c * q[2] - s * q[0]};
                const ProjectedVertex v = project_point(scene.view, turned);
                // Points the projection marks invisible do not widen the window.
                if (!v.visible) {
                    continue;
                }
                min_sx = std::min(min_sx, v.sx);
                max_sx = std::max(max_sx, v.sx);
                min_sy = std::min(min_sy, v.sy);
                max_sy = std::max(max_sy, v.sy);
            }
        }
    }
    // These stay infinite only when no sample gave a visible point. The sy bounds are set together
    // with sx, so checking sx is enough.
    if (!std::isfinite(min_sx) || !std::isfinite(max_sx)) {
        return std::nullopt;
    }
    // The window is symmetric about 0 and takes its half-width from the farther side, so it is
    // wide enough on both sides of the axis the animal turns on.
    const float half = std::max(std::fabs(min_sx), std::fabs(max_sx)) + FRAME_MARGIN;
    // The height is the vertical spread plus 0.072, which at the present FRAME_MARGIN is one
    // margin below and one above.
    scene.frame = {-half, min_sy - FRAME_MARGIN, 2.0f * half, max_sy - min_sy + 0.072f};
    scene.model = std::move(model);
    return scene;
}

void render_frame(const Scene& scene, Framebuffer& framebuffer, float t, float angle)
{
    // Builds fresh scratch on each call, so each frame allocates; callers that draw repeatedly use
    // the other overload.
    FrameScratch scratch;
    render_frame(scene, framebuffer, t, angle, scratch);
}

void render_frame(const Scene& scene, Framebuffer& framebuffer, float t, float angle, FrameScratch& scratch)
{
    // The order matters: positions are posed, then placed over the same list, and rasterizing
    // reads that list with the scene's fixed view and frame.
    framebuffer_clear(framebuffer);
    pose_positions(scene.model, t, scratch.pose, scratch.positions);
    place_vertices_in_place(scratch.positions, scene.fit_scale, scene.fit_offset, angle);
    rasterize_triangles(framebuffer, scratch.positions, scene.model.uvs, scene.model.indices, scene.model.texture,
        scene.view, scene.frame, scratch.raster);
}

} // namespace quendry::graphics::artwork
