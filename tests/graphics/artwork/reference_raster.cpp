/*
 * Draws triangles the plain way, one pixel centre at a time, so that tests can compare another
 * rasteriser's colour and depth against it byte for byte. reference_image makes a transparent
 * picture whose depths are all infinite. reference_rasterize projects each index triple, lights
 * the face once, walks the triangle's pixel bounding box and writes only pixels nearer than the
 * stored depth. reference_frame poses and places a rigged model, then draws it through
 * reference_rasterize. Since equal depth is rejected, a pixel tied between two triangles stays
 * with the one drawn first.
 */
#include "reference_raster.hpp"

#include "graphics/artwork/rig.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quendry::test {

namespace {

namespace ga = graphics::artwork;

// The default value, with visible false, is what project returns for a point too near or behind
// the camera.
struct Projected {
    bool visible = false;
    float sx = 0.0f, sy = 0.0f, depth = 0.0f;
};

// M x (x, y, z, 1), first three rows, left to right.
Projected project(const ga::Mat4& m, const ga::Vec3& p)
{
    const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    const float z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    // Points at view z of -0.05 or above are dropped: -0.05 fails, while -0.0501 passes with depth
    // 0.0501.
    if (z >= -0.05f) {
        return {};
    }
    // Dividing y by z rather than -z flips it, so screen y grows downwards; depth is the positive
    // distance along -z.
    return {true, x / (-z) * 2.9f, y / z * 2.9f, -z};
}

// Ambient 0.46, plus a sky term that maps ny from -1..1 onto 0..0.18, plus key and rim terms cut
// at zero, clamped to 0.3..1.1. For the normal (0, -1, 0), key and rim are negative and the sky
// term is 0, giving 0.46.
float light_of(float nx, float ny, float nz)
{
    const float key = nx * 0.4922138f + ny * 0.5976882f + nz * 0.6328463f;
    const float rim = nx * -0.57735026f + ny * 0.57735026f + nz * -0.57735026f;
    float light
        = 0.46f + 0.18f * (0.5f * ny + 0.5f) + 0.4f * (key > 0.0f ? key : 0.0f) + 0.12f * (rim > 0.0f ? rim : 0.0f);
    if (light < 0.3f) light = 0.3f;
    if (light > 1.1f) light = 1.1f;
    return light;
}

// fmod keeps the sign of its input, so negatives are shifted up: -0.25 wraps to 0.75, which is
// texel 3 of 4. NaN and infinity make fmod return NaN, the test below fails, and texel 0 is
// returned. The clamp catches a wrap that rounds up to exactly 1.0.
size_t texel(float coordinate, uint32_t size)
{
    float wrapped = std::fmod(coordinate, 1.0f);
    if (wrapped < 0.0f) wrapped += 1.0f;
    const float scaled = float(size) * wrapped;
    if (!(scaled >= 0.0f)) return 0;
    const float whole = std::trunc(scaled);
    if (whole >= float(size - 1)) return size - 1;
    return size_t(whole);
}

// A light of up to 1.1 can push 250 to 275, hence the clamp to 255.
uint8_t lit(uint8_t value, float light)
{
    const float r = std::round(float(value) * light);
    return uint8_t(r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r);
}

} // namespace

ReferenceImage reference_image(size_t width, size_t height)
{
    return {width, height, std::vector<uint8_t>(width * height * 4, 0),
        std::vector<float>(width * height, std::numeric_limits<float>::infinity())};
}

void reference_rasterize(ReferenceImage& image, const std::vector<ga::Vec3>& positions,
    const std::vector<std::array<float, 2>>& uvs, const std::vector<uint32_t>& indices, const ga::RgbaImage& texture,
    const ga::Mat4& view, const ga::FrameRect& rect, ReferenceForm form)
{
    const float W = float(image.width), H = float(image.height);
    const float kx = W / rect.w, ky = H / rect.h;
    // A trailing incomplete triple is ignored.
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        const uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        const Projected P0 = project(view, positions[i0]);
        const Projected P1 = project(view, positions[i1]);
        const Projected P2 = project(view, positions[i2]);
        // A triangle with any vertex out of view is skipped whole, not clipped.
        if (!P0.visible || !P1.visible || !P2.visible) continue;

        const float x0 = (P0.sx - rect.x) * kx, y0 = (P0.sy - rect.y) * ky;
        const float x1 = (P1.sx - rect.x) * kx, y1 = (P1.sy - rect.y) * ky;
        const float x2 = (P2.sx - rect.x) * kx, y2 = (P2.sy - rect.y) * ky;

        // The face normal (B - A) x (C - A), turned towards the eye.
        const ga::Vec3 &A = positions[i0], &B = positions[i1], &C = positions[i2];
        const float ux = B[0] - A[0], uy = B[1] - A[1], uz = B[2] - A[2];
        const float vx = C[0] - A[0], vy = C[1] - A[1], vz = C[2] - A[2];
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float len2 = nx * nx + ny * ny + nz * nz;
        if (len2 > 0.0f) {
            const float len = std::sqrt(len2);
            nx = nx / len, ny = ny / len, nz = nz / len;
        }
        const float toward = nx * (0.0f - A[0]) + ny * (0.62f - A[1]) + nz * (2.9f - A[2]);
        if (toward < 0.0f) nx = -nx, ny = -ny, nz = -nz;
        const float light = light_of(nx, ny, nz);

        // Twice the signed screen area. Multiplying by its sign makes the edge values non-negative
        // inside for either winding. Near-degenerate triangles are skipped.
        const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        if (std::fabs(area) < 0.000001f) continue;
        const float sign = area < 0.0f ? -1.0f : 1.0f;

        // The bounding box is clamped to the picture. An off-screen or NaN box fails the check
        // below.
        const float left = std::max(std::floor(std::min(std::min(x0, x1), x2)), 0.0f);
        const float right = std::min(std::ceil(std::max(std::max(x0, x1), x2)), W - 1.0f);
        const float top = std::max(std::floor(std::min(std::min(y0, y1), y2)), 0.0f);
        const float bottom = std::min(std::ceil(std::max(std::max(y0, y1), y2)), H - 1.0f);
        if (!(left <= right) || !(top <= bottom)) continue;

        for (float py = top; py <= bottom; py += 1.0f) {
            for (float px = left; px <= right; px += 1.0f) {
                const float cx = px + 0.5f, cy = py + 0.5f;
                const float e0 = ((cy - y1) * (x2 - x1) - (cx - x1) * (y2 - y1)) * sign;
                const float e1 = ((cy - y2) * (x0 - x2) - (cx - x2) * (y0 - y2)) * sign;
                const float e2 = ((cy - y0) * (x1 - x0) - (cx - x0) * (y1 - y0)) * sign;
                // An edge value of exactly zero counts as inside, so a centre on a shared edge is
                // covered by both neighbours.
                if (!(e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f)) continue;
                const float b0 = e0 / std::fabs(area), b1 = e1 / std::fabs(area), b2 = e2 / std::fabs(area);
                float s = 0.0f;
                // Reciprocal depth is linear on the screen, so it is interpolated. The two forms
                // differ only in the order of float operations, and so in rounding.
                if (form.reciprocal) {
                    s = b0 * (1.0f / P0.depth) + b1 * (1.0f / P1.depth) + b2 * (1.0f / P2.depth);
                } else {
                    s = b0 / P0.depth + b1 / P1.depth + b2 / P2.depth;
                }
                if (!(s > 0.0f)) continue;
                const float depth = 1.0f / s;
                const size_t at = size_t(py) * image.width + size_t(px);
                // A pixel of equal depth stays with the earlier triangle.
                if (image.depth[at] <= depth) continue;
                image.depth[at] = depth;
                float u = 0.0f, v = 0.0f;
                if (form.reciprocal) {
                    // Interpolating u over depth and then multiplying by depth gives
                    // perspective-correct coordinates.
                    u = (b0 * (uvs[i0][0] / P0.depth) + b1 * (uvs[i1][0] / P1.depth) + b2 * (uvs[i2][0] / P2.depth))
                        * depth;
                    v = (b0 * (uvs[i0][1] / P0.depth) + b1 * (uvs[i1][1] / P1.depth) + b2 * (uvs[i2][1] / P2.depth))
                        * depth;
                } else {
                    u = (b0 * uvs[i0][0] / P0.depth + b1 * uvs[i1][0] / P1.depth + b2 * uvs[i2][0] / P2.depth) * depth;
                    v = (b0 * uvs[i0][1] / P0.depth + b1 * uvs[i1][1] / P1.depth + b2 * uvs[i2][1] / P2.depth) * depth;
                }
                const size_t column = texel(u, texture.width), row = texel(v, texture.height);
                const uint8_t* sample = texture.pixels.data() + (row * texture.width + column) * 4;
                uint8_t* out = image.color.data() + at * 4;
                out[0] = lit(sample[0], light);
                out[1] = lit(sample[1], light);
                out[2] = lit(sample[2], light);
                out[3] = 255;
            }
        }
    }
}

ReferenceImage reference_frame(
    const ga::Scene& scene, size_t width, size_t height, float t, float angle, ReferenceForm form)
{
    const ga::RiggedModel& model = scene.model;
    const std::vector<ga::Vec3> posed
        = ga::skin_vertices(model, ga::skin_matrices(model, ga::pose_world_matrices(model, t)));
    // The vertices are fitted by scale and offset, then turned about the y axis by angle plus 0.75
    // radians.
    const float a = angle + 0.75f;
    const float sin_a = std::sin(a), cos_a = std::cos(a);
    std::vector<ga::Vec3> placed;
    for (const ga::Vec3& p : posed) {
        const float qx = p[0] * scene.fit_scale + scene.fit_offset[0];
        const float qy = p[1] * scene.fit_scale + scene.fit_offset[1];
        const float qz = p[2] * scene.fit_scale + scene.fit_offset[2];
        placed.push_back({sin_a * qz + cos_a * qx, qy, cos_a * qz - sin_a * qx});
    }
    ReferenceImage image = reference_image(width, height);
    reference_rasterize(image, placed, model.uvs, model.indices, model.texture, scene.view, scene.frame, form);
    return image;
}

} // namespace quendry::test
