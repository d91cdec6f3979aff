/*
 * Accumulates one skinned, animated mesh in a Model. Joints are added first, and their indices
 * feed each vertex's Binding and the animation tracks. paint places a square in the atlas, and the
 * Region it returns maps the UVs of the ellipsoid and tube geometry. rotate, breathe and bob each
 * append one track of KEYS + 1 values. Vertices and indices only grow, so each part's indices are
 * offsets from the vertex count taken before it adds vertices. finish moves the Model out, so it
 * is called last.
 */
#include "builder.hpp"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace quendry::tools::modelgen {

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
// Side of one atlas cell in texels; paint sizes its squares in multiples of it, so cells = 2 gives
// a 64-texel square.
constexpr int CELL = 32;

} // namespace

V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
float dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 normalize(V3 a)
{
    const float length = std::sqrt(dot(a, a));
    // A zero vector comes back unchanged instead of being divided by zero.
    return length > 0.0f ? a * (1.0f / length) : a;
}

Binding rigid(int joint)
{
    // The joint index is stored in a byte and gets full weight; the other three slots carry weight
    // 0.
    return {{uint8_t(joint), 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}};
}

Binding blend(int a, int b, float f)
{
    // Clamps f to [0, 1] and rounds it to a multiple of 1/8, which floats hold exactly, so the two
    // weights add to exactly 1: f = 0.3 gives 2.4, rounded to 2, so b gets 0.25 and a gets 0.75.
    const float eighths = std::round(std::fmin(std::fmax(f, 0.0f), 1.0f) * 8.0f) / 8.0f;
    // The ends collapse to a single joint, so f = 0.05 (rounding to 0) gives rigid(a) and f = 0.95
    // (rounding to 1) gives rigid(b).
    if (eighths <= 0.0f) return rigid(a);
    if (eighths >= 1.0f) return rigid(b);
    return {{uint8_t(a), uint8_t(b), 0, 0}, {1.0f - eighths, eighths, 0.0f, 0.0f}};
}

Builder::Builder(float duration)
{
    // KEYS + 1 evenly spaced times from 0 to duration inclusive; with KEYS = 24 and duration 2,
    // key 12 falls at 1 second.
    for (int k = 0; k <= KEYS; ++k) {
        model_.key_times.push_back(duration * float(k) / float(KEYS));
    }
    model_.atlas_width = ATLAS;
    model_.atlas_height = ATLAS;
    // Zeroed RGBA bytes, so any texel no painter writes is transparent black.
    model_.atlas.assign(size_t(ATLAS) * ATLAS * 4, 0);
    // Texel (0, 0) stays transparent so the atlas is truly RGBA; no part
    // samples it.
}

int Builder::joint(const std::string& name, int parent, V3 position)
{
    model_.joints.push_back({name, parent, position});
    // The returned index is the joint's place in joints, used as the Binding joint, the track
    // target and, by the writer, the node index.
    return int(model_.joints.size()) - 1;
}

V3 Builder::local_translation(int joint) const
{
    const Joint& j = model_.joints[size_t(joint)];
    // Bind position relative to the parent, which is the form node translations and bob's rest
    // value take; a root keeps its model-space position.
    return j.parent < 0 ? j.position : j.position - model_.joints[size_t(j.parent)].position;
}

Region Builder::paint(int cells, const Painter& painter)
{
    const int side = cells * CELL;
    // Shelf packing: a square that would pass the right edge starts a new shelf below the tallest
    // square so far. With ATLAS 256, shelf_x_ 224 and a 64-texel square, it moves to x 0, y
    // shelf_y_ + shelf_h_.
    if (shelf_x_ + side > int(ATLAS)) {
        shelf_x_ = 0;
        shelf_y_ += shelf_h_;
        shelf_h_ = 0;
    }
    // Squares are never rotated or reordered, so running out of rows stops the program.
    if (shelf_y_ + side > int(ATLAS)) {
        std::abort(); // the atlas is full: a generator bug
    }
    const int x0 = shelf_x_, y0 = shelf_y_;
    shelf_x_ += side;
    shelf_h_ = std::max(shelf_h_, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Keeps texel (0, 0) transparent; only the first square placed ever covers it.
            if (x0 + x == 0 && y0 + y == 0) continue;
            // The painter gets texel centres in [0, 1); for a 32-texel square the first is 0.5 /
            // 32.
            const Rgba c = painter((float(x) + 0.5f) / float(side), (float(y) + 0.5f) / float(side));
            uint8_t* p = model_.atlas.data() + (size_t(y0 + y) * ATLAS + size_t(x0 + x)) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    // Inset by one texel so nearest sampling never reaches a neighbour.
    const float texel = 1.0f / float(ATLAS);
    return {float(x0) / float(ATLAS) + texel, float(y0) / float(ATLAS) + texel, float(x0 + side) / float(ATLAS) - texel,
        float(y0 + side) / float(ATLAS) - texel};
}

void Builder::ellipsoid(const Region& region, V3 centre, V3 ax, V3 ay, V3 az, int segments, int rings,
    const std::function<Binding(V3, float)>& bind)
{
    const auto base = uint16_t(model_.vertices.size());
    // rings + 1 rows of segments + 1 vertices; the last column repeats the first position with u =
    // 1 so the texture wraps without a seam.
    for (int r = 0; r <= rings; ++r) {
        const float v = float(r) / float(rings);
        // phi 0 puts a row at centre - az and phi pi at centre + az, matching v = 0 at the -az
        // pole.
        const float phi = std::numbers::pi_v<float> * v;
        for (int s = 0; s <= segments; ++s) {
            const float u = float(s) / float(segments);
            const float theta = TAU * u;
            const V3 p = centre + ax * (std::sin(phi) * std::cos(theta)) + ay * (std::sin(phi) * std::sin(theta))
                + az * (-std::cos(phi));
            model_.vertices.push_back(
                {p, region.u0 + (region.u1 - region.u0) * u, region.v0 + (region.v1 - region.v0) * v, bind(p, v)});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto a = uint16_t(base + r * row + s), b = uint16_t(a + 1), c = uint16_t(a + row + 1),
                       d = uint16_t(a + row);
            // Every vertex of the first and last rows sits on a pole, so the triangle there with
            // two corners on the pole is skipped: segments 8 and rings 4 give 45 vertices and 8 +
            // 16 + 16 + 8 = 48 triangles.
            if (r != 0) model_.indices.insert(model_.indices.end(), {a, b, c});
            if (r != rings - 1) model_.indices.insert(model_.indices.end(), {a, c, d});
        }
    }
}

void Builder::ellipsoid(const Region& region, V3 centre, V3 radii, int segments, int rings, int joint)
{
    // Axis-aligned radii, with every vertex bound rigidly to one joint.
    ellipsoid(region, centre, {radii.x, 0, 0}, {0, radii.y, 0}, {0, 0, radii.z}, segments, rings,
        [joint](V3, float) { return rigid(joint); });
}

void Builder::tube(const Region& region, const std::vector<TubePoint>& points, int segments, V3 reference,
    bool cap_start, bool cap_end)
{
    const size_t n = points.size();
    const auto base = uint16_t(model_.vertices.size());
    for (size_t k = 0; k < n; ++k) {
        // Tangent by central difference, one-sided at the two end points.
        const V3 ahead = points[std::min(k + 1, n - 1)].at;
        const V3 behind = points[k == 0 ? 0 : k - 1].at;
        const V3 tangent = normalize(ahead - behind);
        // A frame across the tangent; reference must not be parallel to the tangent, or side and
        // second are zero and that ring shrinks to its point.
        const V3 side = normalize(cross(tangent, reference));
        const V3 second = cross(side, tangent);
        // v runs from 0 at the first point to 1 at the last: 5 points give 0, 0.25, 0.5, 0.75 and
        // 1.
        const float v = float(k) / float(n - 1);
        for (int s = 0; s <= segments; ++s) {
            const float u = float(s) / float(segments);
            const float theta = TAU * u;
            const V3 p
                = points[k].at + side * (std::cos(theta) * points[k].r1) + second * (std::sin(theta) * points[k].r2);
            model_.vertices.push_back({p, region.u0 + (region.u1 - region.u0) * u,
                region.v0 + (region.v1 - region.v0) * v, points[k].binding});
        }
    }
    const int row = segments + 1;
    for (size_t k = 0; k + 1 < n; ++k) {
        for (int s = 0; s < segments; ++s) {
            const auto a = uint16_t(base + int(k) * row + s), b = uint16_t(a + 1), c = uint16_t(a + row + 1),
                       d = uint16_t(a + row);
            model_.indices.insert(model_.indices.end(), {a, b, c, a, c, d});
        }
    }
    auto cap = [&](size_t k, float v) {
        // A cap is a fan from one extra vertex at the point to that ring; the repeated seam column
        // closes the fan.
        const auto centre = uint16_t(model_.vertices.size());
        model_.vertices.push_back({points[k].at, region.u0 + (region.u1 - region.u0) * 0.5f,
            region.v0 + (region.v1 - region.v0) * v, points[k].binding});
        for (int s = 0; s < segments; ++s) {
            const auto a = uint16_t(base + int(k) * row + s);
            model_.indices.insert(model_.indices.end(), {centre, a, uint16_t(a + 1)});
        }
    };
    if (cap_start) cap(0, 0.0f);
    if (cap_end) cap(n - 1, 1.0f);
}

void Builder::rotate(int joint, const std::vector<Wave>& waves)
{
    Track track {joint, Path::Rotation, {}};
    for (int k = 0; k <= KEYS; ++k) {
        V3 r;
        for (const Wave& w : waves) {
            // k % KEYS makes the last key repeat key 0 exactly, and whole cycles keep each wave
            // continuous across the loop.
            const float angle = TAU * float(w.cycles * (k % KEYS)) / float(KEYS) + w.phase;
            // Waves are summed as rotation vectors (axis times angle) before conversion, not
            // composed as separate rotations.
            r = r + normalize(w.axis) * (w.amplitude * std::sin(angle));
        }
        const float angle = std::sqrt(dot(r, r));
        if (angle > 0.0f) {
            // Axis-angle to a quaternion in x, y, z, w order: 90 degrees about y gives (0, sin 45,
            // 0, cos 45).
            const V3 axis = r * (1.0f / angle);
            const float s = std::sin(angle / 2.0f);
            track.values.push_back({axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f)});
        } else {
            track.values.push_back({0.0f, 0.0f, 0.0f, 1.0f});
        }
    }
    model_.tracks.push_back(std::move(track));
}

void Builder::breathe(int joint, V3 amplitude, int cycles, float phase)
{
    Track track {joint, Path::Scale, {}};
    for (int k = 0; k <= KEYS; ++k) {
        const float s = std::sin(TAU * float(cycles * (k % KEYS)) / float(KEYS) + phase);
        // The fourth slot is unused; the writer keeps only three values for non-rotation tracks.
        track.values.push_back({1.0f + amplitude.x * s, 1.0f + amplitude.y * s, 1.0f + amplitude.z * s, 0.0f});
    }
    model_.tracks.push_back(std::move(track));
}

void Builder::bob(int joint, V3 offset, int cycles, float phase)
{
    Track track {joint, Path::Translation, {}};
    // A translation track replaces the node's translation, so the motion is added to the
    // parent-relative rest value.
    const V3 rest = local_translation(joint);
    for (int k = 0; k <= KEYS; ++k) {
        const float s = std::sin(TAU * float(cycles * (k % KEYS)) / float(KEYS) + phase);
        const V3 p = rest + offset * s;
        track.values.push_back({p.x, p.y, p.z, 0.0f});
    }
    model_.tracks.push_back(std::move(track));
}

Model Builder::finish()
{
    // Leaves model_ moved-from, so nothing should be built after this call.
    return std::move(model_);
}

} // namespace quendry::tools::modelgen
