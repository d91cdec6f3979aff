#include "graphics/artwork/raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quendry::graphics::artwork {

namespace {

constexpr Vec3 KEY_LIGHT = {0.4922138f, 0.5976882f, 0.6328463f};
constexpr Vec3 RIM_LIGHT = {-0.57735026f, 0.57735026f, -0.57735026f};

float dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 sub(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The texel index along one side; anything that is not a number in range
// lands on the nearest end instead of being converted out of range.
size_t texel_index(float coordinate, uint32_t size)
{
    // Most coordinates already lie in [0, 1), where the remainder is the
    // coordinate itself; fmod is only paid for the others.
    float wrapped = coordinate;
    if (!(coordinate >= 0.0f && coordinate < 1.0f)) {
        wrapped = std::fmod(coordinate, 1.0f);
        if (wrapped < 0.0f) {
            wrapped += 1.0f;
        }
    }
    const float scaled = float(size) * wrapped;
    if (!(scaled >= 0.0f)) {
        return 0;
    }
    if (scaled >= float(size)) {
        return size - 1;
    }
    return std::min(size_t(scaled), size_t(size) - 1);
}

// round(texel x light), halves away from zero, clamped to a byte. The
// product is never negative, so the integer part and the exact remainder
// give the same result as std::round without its library call per channel.
uint8_t lit_channel(uint8_t texel, float light)
{
    const float value = float(texel) * light;
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    const int whole = int(value);
    const int rounded = (value - float(whole) >= 0.5f) ? whole + 1 : whole;
    return uint8_t(std::min(rounded, 255));
}

struct ScreenVertex {
    float px = 0.0f;
    float py = 0.0f;
    float inv_depth = 0.0f;
    float u_over_depth = 0.0f;
    float v_over_depth = 0.0f;
};

void fill_triangle(Framebuffer& fb, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float light,
    const RgbaImage& texture, std::vector<float>& scratch)
{
    const float area = (b.px - a.px) * (c.py - a.py) - (c.px - a.px) * (b.py - a.py);
    if (!(std::fabs(area) >= 0.000001f)) {
        return;
    }
    const float sign = area < 0.0f ? -1.0f : 1.0f;
    const float abs_area = std::fabs(area);

    // The bounds are clamped in float before any conversion, so that a vertex
    // far outside the picture (or not a number) cannot overflow it.
    const float x0f = std::max(std::floor(std::min({a.px, b.px, c.px})), 0.0f);
    const float x1f = std::min(std::ceil(std::max({a.px, b.px, c.px})), float(fb.width - 1));
    const float y0f = std::max(std::floor(std::min({a.py, b.py, c.py})), 0.0f);
    const float y1f = std::min(std::ceil(std::max({a.py, b.py, c.py})), float(fb.height - 1));
    if (!(x0f <= x1f) || !(y0f <= y1f)) {
        return;
    }
    const long x0 = long(x0f), x1 = long(x1f), y0 = long(y0f), y1 = long(y1f);

    // Edge differences that do not depend on the pixel.
    const float ea_dx = c.px - b.px, ea_dy = c.py - b.py;
    const float eb_dx = a.px - c.px, eb_dy = a.py - c.py;
    const float ec_dx = b.px - a.px, ec_dy = b.py - a.py;

    // Each edge value is computed in float from cx by steps that never
    // reverse its order, so along a row each edge test flips at most once and
    // the covered pixels form one run. The run's ends are found with the very
    // same expressions, then only the run is shaded.
    auto inside = [sign](float row_term, float p, float d, long x) {
        const float cx = float(x) + 0.5f;
        return (row_term - (cx - p) * d) * sign >= 0.0f;
    };
    // The pixel in [first, last] nearest to where the edge value is 0.
    auto guess_crossing = [](float row_term, float p, float d, long first, long last) {
        const float cx = p + row_term / d - 0.5f;
        if (!(cx > float(first))) {
            return first;
        }
        if (!(cx < float(last))) {
            return last;
        }
        return long(cx);
    };
    for (long y = y0; y <= y1; ++y) {
        const float cy = float(y) + 0.5f;
        const float row_a = (cy - b.py) * ea_dx;
        const float row_b = (cy - c.py) * eb_dx;
        const float row_c = (cy - a.py) * ec_dx;
        long lo = x0, hi = x1;
        bool empty = false;
        const std::array<std::array<float, 3>, 3> edges
            = {{{row_a, b.px, ea_dy}, {row_b, c.px, eb_dy}, {row_c, a.px, ec_dy}}};
        for (const auto& edge : edges) {
            const bool at_lo = inside(edge[0], edge[1], edge[2], lo);
            const bool at_hi = inside(edge[0], edge[1], edge[2], hi);
            if (!at_lo && !at_hi) {
                empty = true;
                break;
            }
            if (at_lo == at_hi) {
                continue;
            }
            // Start from where the edge line crosses the row, then step to
            // the exact flip.
            long x = guess_crossing(edge[0], edge[1], edge[2], lo + 1, hi);
            if (!at_lo) {
                // The first inside pixel lies in (lo, hi].
                while (!inside(edge[0], edge[1], edge[2], x))
                    ++x;
                while (x - 1 > lo && inside(edge[0], edge[1], edge[2], x - 1))
                    --x;
                lo = x;
            } else {
                // The last inside pixel lies in [lo, hi).
                --x;
                while (!inside(edge[0], edge[1], edge[2], x))
                    --x;
                while (x + 1 < hi && inside(edge[0], edge[1], edge[2], x + 1))
                    ++x;
                hi = x;
            }
        }
        if (empty) {
            continue;
        }
        const size_t row_start = size_t(y) * fb.width;
        // First the depth and texture coordinates of the whole run, in a
        // loop without branches that the compiler can widen (vector division
        // rounds as scalar division does); then the depth test and shading
        // per pixel.
        const size_t run = size_t(hi - lo + 1);
        if (scratch.size() < run * 3) {
            scratch.resize(run * 3);
        }
        float* const depth_row = scratch.data();
        float* const u_row = depth_row + run;
        float* const v_row = u_row + run;
        for (size_t i = 0; i < run; ++i) {
            const float cx = float(lo + long(i)) + 0.5f;
            const float e_a = (row_a - (cx - b.px) * ea_dy) * sign;
            const float e_b = (row_b - (cx - c.px) * eb_dy) * sign;
            const float e_c = (row_c - (cx - a.px) * ec_dy) * sign;
            // A pixel outside any edge gets no positive sum and is skipped.
            const bool covered = e_a >= 0.0f && e_b >= 0.0f && e_c >= 0.0f;
            const float w_a = e_a / abs_area;
            const float w_b = e_b / abs_area;
            const float w_c = e_c / abs_area;
            const float sum = w_a * a.inv_depth + w_b * b.inv_depth + w_c * c.inv_depth;
            // Divided whatever the sum, so the loop has no branch; a pixel
            // that is not drawn gets the mark 0.
            const float depth = 1.0f / sum;
            depth_row[i] = (covered && sum > 0.0f) ? depth : 0.0f;
            u_row[i] = (w_a * a.u_over_depth + w_b * b.u_over_depth + w_c * c.u_over_depth) * depth;
            v_row[i] = (w_a * a.v_over_depth + w_b * b.v_over_depth + w_c * c.v_over_depth) * depth;
        }
        for (size_t i = 0; i < run; ++i) {
            const float depth = depth_row[i];
            if (!(depth > 0.0f)) {
                continue;
            }
            const size_t pixel = row_start + size_t(lo) + i;
            if (fb.depth[pixel] <= depth) {
                continue;
            }
            fb.depth[pixel] = depth;
            const float u = u_row[i], v = v_row[i];
            const auto texel = sample_texture(texture, u, v);
            uint8_t* out = fb.color.data() + pixel * 4;
            out[0] = lit_channel(texel[0], light);
            out[1] = lit_channel(texel[1], light);
            out[2] = lit_channel(texel[2], light);
            out[3] = 255;
        }
    }
}

} // namespace

ProjectedVertex project_point(const Mat4& view, const Vec3& point)
{
    const Vec3 v = transform_point(view, point);
    const float z = v[2];
    if (!(z < NEAR_LIMIT)) {
        return {};
    }
    return {true, v[0] / -z * FOCAL, v[1] / z * FOCAL, -z};
}

float shade_face(const Vec3& n)
{
    const float light = 0.46f + 0.18f * (0.5f * n[1] + 0.5f) + 0.4f * std::max(0.0f, dot(n, KEY_LIGHT))
        + 0.12f * std::max(0.0f, dot(n, RIM_LIGHT));
    return std::clamp(light, 0.3f, 1.1f);
}

std::array<uint8_t, 4> sample_texture(const RgbaImage& texture, float u, float v)
{
    if (texture.width == 0 || texture.height == 0
        || texture.pixels.size() < size_t(texture.width) * texture.height * 4) {
        return {0, 0, 0, 0};
    }
    const size_t column = texel_index(u, texture.width);
    const size_t row = texel_index(v, texture.height);
    const uint8_t* p = texture.pixels.data() + (row * texture.width + column) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void rasterize_triangles(Framebuffer& fb, std::span<const Vec3> positions, std::span<const std::array<float, 2>> uvs,
    std::span<const uint32_t> indices, const RgbaImage& texture, const Mat4& view, const FrameRect& rect)
{
    if (fb.width == 0 || fb.height == 0) {
        return;
    }
    const float kx = float(fb.width) / rect.w;
    const float ky = float(fb.height) / rect.h;

    // Each vertex is projected once; a triangle reads its three results.
    std::vector<ProjectedVertex> projected;
    projected.reserve(positions.size());
    for (const Vec3& p : positions) {
        projected.push_back(project_point(view, p));
    }

    // Per-row weights, reused by every triangle of the frame.
    std::vector<float> scratch;
    const size_t triangles = indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t ia = indices[t * 3], ib = indices[t * 3 + 1], ic = indices[t * 3 + 2];
        if (ia >= positions.size() || ib >= positions.size() || ic >= positions.size() || ia >= uvs.size()
            || ib >= uvs.size() || ic >= uvs.size()) {
            continue;
        }
        const ProjectedVertex& pa = projected[ia];
        const ProjectedVertex& pb = projected[ib];
        const ProjectedVertex& pc = projected[ic];
        if (!pa.visible || !pb.visible || !pc.visible) {
            continue;
        }
        auto screen = [&](const ProjectedVertex& p, uint32_t index) {
            return ScreenVertex {(p.sx - rect.x) * kx, (p.sy - rect.y) * ky, 1.0f / p.depth, uvs[index][0] / p.depth,
                uvs[index][1] / p.depth};
        };
        const ScreenVertex a = screen(pa, ia);
        const ScreenVertex b = screen(pb, ib);
        const ScreenVertex c = screen(pc, ic);

        const Vec3& A = positions[ia];
        Vec3 n = cross(sub(positions[ib], A), sub(positions[ic], A));
        const float length_squared = dot(n, n);
        if (length_squared > 0.0f) {
            const float length = std::sqrt(length_squared);
            n = {n[0] / length, n[1] / length, n[2] / length};
        }
        if (dot(n, sub(CAMERA_EYE, A)) < 0.0f) {
            n = {-n[0], -n[1], -n[2]};
        }
        fill_triangle(fb, a, b, c, shade_face(n), texture, scratch);
    }
}

} // namespace quendry::graphics::artwork
