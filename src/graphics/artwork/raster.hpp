#pragma once

#include "graphics/artwork/framebuffer.hpp"
#include "graphics/artwork/maths.hpp"
#include "graphics/artwork/png.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quendry::graphics::artwork {

// The fixed pinhole camera every animal is seen through.
inline constexpr Vec3 CAMERA_EYE = {0.0f, 0.62f, 2.9f};
inline constexpr Vec3 CAMERA_TARGET = {0.0f, 0.45f, 0.0f};
inline constexpr Vec3 CAMERA_UP = {0.0f, 1.0f, 0.0f};
// A point is drawn only when its view-space z is below this.
inline constexpr float NEAR_LIMIT = -0.05f;
inline constexpr float FOCAL = 2.9f;

// The window of the projection plane (projected units) that is mapped onto
// the whole framebuffer.
struct FrameRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// A point on the projection plane; screen y grows downwards and depth is the
// distance along the view axis.
struct ProjectedVertex {
    bool visible = false;
    float sx = 0.0f;
    float sy = 0.0f;
    float depth = 0.0f;
};

ProjectedVertex project_point(const Mat4& view, const Vec3& point);

// The light level of a face from its unit normal: ambient, sky, key and rim
// terms, clamped to [0.3, 1.1].
float shade_face(const Vec3& normal);

// Nearest texel, repeating in both directions; texture row 0 is v = 0.
std::array<uint8_t, 4> sample_texture(const RgbaImage& texture, float u, float v);

// Fills the indexed triangles (scene-space positions) with their texture and
// one light level per face, nearest surface wins. Both windings are drawn; a
// triangle with any vertex behind the near limit is left out whole.
void rasterize_triangles(Framebuffer& framebuffer, std::span<const Vec3> positions,
    std::span<const std::array<float, 2>> uvs, std::span<const uint32_t> indices, const RgbaImage& texture,
    const Mat4& view, const FrameRect& rect);

// What filling works through, kept by a caller that draws frame after frame
// so that nothing is allocated once it has grown.
struct RasterScratch {
    std::vector<ProjectedVertex> projected;
    std::vector<uint16_t> keys;
    std::vector<uint32_t> order;
    // Per pixel, which triangle of which call drew it last.
    std::vector<int32_t> owners;
    int32_t next_stamp = 1;
    // Per block of pixels, a depth no nearer than any stored in it, and
    // whether pixels were drawn there since it was found.
    std::vector<float> block_far;
    std::vector<uint8_t> block_stale;
};

// The same, through lists the caller keeps between frames.
void rasterize_triangles(Framebuffer& framebuffer, std::span<const Vec3> positions,
    std::span<const std::array<float, 2>> uvs, std::span<const uint32_t> indices, const RgbaImage& texture,
    const Mat4& view, const FrameRect& rect, RasterScratch& scratch);

} // namespace quendry::graphics::artwork
