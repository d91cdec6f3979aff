#include "graphics/artwork/raster.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

// Every product and sum of the formulas rounds on its own: a fused
// multiply-add, which a processor variant with it could otherwise use, would
// change depth and colour bits.
#if defined(__clang__)
#pragma clang fp contract(off)
#define CONTRACT_OFF
#else
#define CONTRACT_OFF [[gnu::optimize("fp-contract=off")]]
#endif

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

// A vertex on the framebuffer with what the fill interpolates: its depth
// and texture coordinates, each divided per pixel exactly as written
// (b / depth and b x u / depth), never through a precomputed reciprocal,
// whose extra rounding would change depth and colour bits.
struct ScreenVertex {
    float px = 0.0f;
    float py = 0.0f;
    float depth = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// Eight pixels of a row side by side. Each lane runs the same IEEE single
// precision operations in the same order as one pixel would on its own
// (division included), so the results are bit for bit those of the scalar
// formulas, at every optimisation level.
constexpr size_t LANES = 8;
using Floats = float __attribute__((vector_size(LANES * sizeof(float))));
using Mask = int32_t __attribute__((vector_size(LANES * sizeof(int32_t))));

// Whether any lane of a mask is set, without a branch per lane.
inline bool any_lane(const Mask& mask)
{
    uint64_t words[LANES / 2];
    std::memcpy(words, &mask, sizeof(words));
    uint64_t all = 0;
    for (uint64_t word : words) {
        all |= word;
    }
    return all != 0;
}

// A triangle ready to fill: its vertices, the pixel-independent parts of its
// edge values, its bounding box in pixels, and the depth below which it
// cannot reach a pixel.
struct Triangle {
    ScreenVertex a, b, c;
    float ea_dx = 0.0f, eb_dx = 0.0f, ec_dx = 0.0f;
    float ea_dy = 0.0f, eb_dy = 0.0f, ec_dy = 0.0f;
    long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    float sign = 1.0f;
    float abs_area = 0.0f;
    float light = 0.0f;
    float hidden_at = -std::numeric_limits<float>::infinity();
    // Orders this triangle among the others of the same call (see Owners).
    int32_t stamp = 0;
};

// Which triangle drew each pixel, so that triangles may be filled in any
// order and still leave what filling them in index order leaves: on equal
// depth the pixel belongs to the triangle that comes first in the index
// list. Stamps only grow, so a pixel drawn by an earlier call (or never)
// holds a stamp below every stamp of this call and is never taken on a tie.
struct Owners {
    int32_t* stamps = nullptr;
};

// A pixel whose stored depth is at most this is certainly kept by the depth
// test, whatever this triangle's depth there turns out to be, so its
// divisions can be spared. The depth the formulas give is 1 / s with s a sum
// of b / depth; the weights b sum to 1 up to the rounding of the edge values,
// whose error is bounded by the products they are made of (at most the box's
// extents multiplied, a few units in the last place each). The margin used
// here is many times that bound, plus a thousandth; a triangle for which the
// bound is not small (a sliver, a number that is not finite) gets no limit.
float hidden_depth(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float abs_area)
{
    const float reach_x = std::max({a.px, b.px, c.px}) - std::min({a.px, b.px, c.px}) + 1.5f;
    const float reach_y = std::max({a.py, b.py, c.py}) - std::min({a.py, b.py, c.py}) + 1.5f;
    constexpr float UNIT = 1.0f / 16777216.0f;
    const float factor = 1.0f - 0.001f - 64.0f * UNIT * reach_x * reach_y / abs_area;
    const float nearest = std::min({a.depth, b.depth, c.depth});
    if (!(factor > 0.0f) || !(nearest > 0.0f) || !std::isfinite(nearest)) {
        return -std::numeric_limits<float>::infinity();
    }
    return nearest * factor;
}

// How finely triangles are sorted by depth before filling.
constexpr size_t FILL_BANDS = 256;

// For each set of covered lanes (one bit per lane), the lanes in order, so
// that covered pixels are packed side by side.
constexpr auto PACKING = [] {
    std::array<std::array<int32_t, LANES>, size_t(1) << LANES> table {};
    for (size_t bits = 0; bits < table.size(); ++bits) {
        size_t n = 0;
        for (size_t lane = 0; lane < LANES; ++lane) {
            if (bits & (size_t(1) << lane)) {
                table[bits][n++] = int32_t(lane);
            }
        }
        for (; n < LANES; ++n) {
            table[bits][n] = 0;
        }
    }
    return table;
}();

// One bit per set lane, lane 0 lowest: the lanes' own bits folded together
// in three register-wide steps.
inline unsigned lane_bits(const Mask& mask)
{
    const Mask weights = {1, 2, 4, 8, 16, 32, 64, 128};
    Mask bits = mask & weights;
    bits |= __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3);
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 6, 7, 4, 5);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6);
    return unsigned(bits[0]);
}

// Covered pixels of one triangle, packed: a wide step evaluates eight of them
// whichever rows they lie on, so few lanes idle on a triangle's edges. The
// pixels of one triangle are all different, so their order does not matter.
// Shading starts once this many wait; one more chunk may have been packed
// by then, and the last group is padded to whole lanes.
constexpr size_t PACK_CAPACITY = 512;
struct Packed {
    alignas(32) int32_t xs[PACK_CAPACITY + 2 * LANES];
    alignas(32) int32_t ys[PACK_CAPACITY + 2 * LANES];
};

// Depth test, texture and light of the first `count` packed pixels (all of
// them covered), eight at a time, each lane with the very operations of the
// formulas. Inlined into each processor variant of its caller, so that it
// runs in that variant's registers.
[[gnu::always_inline]] inline void shade_packed(
    Framebuffer& fb, const Triangle& t, const RgbaImage& texture, Owners owners, Packed& packed, size_t count)
{
    const Floats none = {};
    const Floats bpx = none + t.b.px, cpx = none + t.c.px, apx = none + t.a.px;
    const Floats bpy = none + t.b.py, cpy = none + t.c.py, apy = none + t.a.py;
    const Floats ea_dx = none + t.ea_dx, eb_dx = none + t.eb_dx, ec_dx = none + t.ec_dx;
    const Floats ea_dy = none + t.ea_dy, eb_dy = none + t.eb_dy, ec_dy = none + t.ec_dy;
    const Floats sign = none + t.sign, abs_area = none + t.abs_area;
    const Floats da = none + t.a.depth, db = none + t.b.depth, dc = none + t.c.depth;
    const Floats ua = none + t.a.u, ub = none + t.b.u, uc = none + t.c.u;
    const Floats va = none + t.a.v, vb = none + t.b.v, vc = none + t.c.v;
    const Floats zero = none, one = none + 1.0f, half = none + 0.5f, byte_max = none + 255.0f;
    const Floats light = none + t.light;
    const Mask stamp = Mask {} + t.stamp;
    // The lanes' texel arithmetic holds exact integers in float and int32
    // only for textures up to 2^24 texels a side; a texture that is not
    // whole is sampled as sample_texture samples it.
    const bool lane_texels = texture.width > 0 && texture.height > 0 && texture.width < (1u << 24)
        && texture.height < (1u << 24) && texture.pixels.size() >= size_t(texture.width) * texture.height * 4;
    const uint8_t* const texels = texture.pixels.data();
    float* const depths = fb.depth.data();
    uint8_t* const colors = fb.color.data();
    Mask lane_index;
    for (size_t i = 0; i < LANES; ++i) {
        lane_index[i] = int32_t(i);
    }
    // Lanes past the end repeat the first pixel, so that every read stays
    // inside the picture; they are never drawn.
    for (size_t i = count; i < count + LANES; ++i) {
        packed.xs[i] = packed.xs[0];
        packed.ys[i] = packed.ys[0];
    }

    for (size_t k = 0; k < count; k += LANES) {
        Mask xs, ys;
        std::memcpy(&xs, packed.xs + k, sizeof(xs));
        std::memcpy(&ys, packed.ys + k, sizeof(ys));
        const Mask valid = lane_index < int32_t(count - k);
        // Pixel centres; small integers and halves are exact in float.
        const Floats cx = __builtin_convertvector(xs, Floats) + 0.5f;
        const Floats cy = __builtin_convertvector(ys, Floats) + 0.5f;
        const Floats e_a = ((cy - bpy) * ea_dx - (cx - bpx) * ea_dy) * sign;
        const Floats e_b = ((cy - cpy) * eb_dx - (cx - cpx) * eb_dy) * sign;
        const Floats e_c = ((cy - apy) * ec_dx - (cx - apx) * ec_dy) * sign;
        const Floats b_a = e_a / abs_area;
        const Floats b_b = e_b / abs_area;
        const Floats b_c = e_c / abs_area;
        const Floats s = b_a / da + b_b / db + b_c / dc;
        const Floats depth = one / s;

        size_t at[LANES];
        Floats stored;
        for (size_t i = 0; i < LANES; ++i) {
            at[i] = size_t(ys[i]) * fb.width + size_t(xs[i]);
            stored[i] = depths[at[i]];
        }
        // The strictly nearer surface wins; on a tie, the one first in the
        // index list, which only then needs reading.
        Mask drawn = valid & (s > zero) & (stored > depth);
        const Mask tied = valid & (s > zero) & (stored == depth);
        if (any_lane(tied)) {
            Mask owner;
            for (size_t i = 0; i < LANES; ++i) {
                owner[i] = owners.stamps[at[i]];
            }
            drawn |= tied & (owner > stamp);
        }
        if (!any_lane(drawn)) {
            continue;
        }
        const Floats u = ((b_a * ua) / da + (b_b * ub) / db + (b_c * uc) / dc) * depth;
        const Floats v = ((b_a * va) / da + (b_b * vb) / db + (b_c * vc) / dc) * depth;
        if (!lane_texels) {
            for (size_t i = 0; i < LANES; ++i) {
                if (drawn[i] == 0) {
                    continue;
                }
                depths[at[i]] = depth[i];
                owners.stamps[at[i]] = t.stamp;
                const auto texel = sample_texture(texture, u[i], v[i]);
                uint8_t* out = colors + at[i] * 4;
                out[0] = lit_channel(texel[0], t.light);
                out[1] = lit_channel(texel[1], t.light);
                out[2] = lit_channel(texel[2], t.light);
                out[3] = 255;
            }
            continue;
        }

        // The texel of every lane, as sample_texture finds it: a coordinate
        // in [0, 1) is its own remainder, and the few others take the scalar
        // path. Every index stays inside the texture, drawn lane or not.
        const Floats coords[2] = {u, v};
        const uint32_t sides[2] = {texture.width, texture.height};
        Mask index[2];
        for (size_t k2 = 0; k2 < 2; ++k2) {
            const Floats side = none + float(sides[k2]);
            const Mask last = Mask {} + int32_t(sides[k2] - 1);
            const Floats scaled = side * coords[k2];
            const Floats bounded = (scaled >= zero && scaled < side) ? scaled : zero;
            Mask index_at = __builtin_convertvector(bounded, Mask);
            index_at = scaled >= side ? last : index_at;
            index_at = index_at < last ? index_at : last;
            const Mask in_unit = coords[k2] >= zero && coords[k2] < one;
            if (any_lane(~in_unit)) {
                for (size_t i = 0; i < LANES; ++i) {
                    if (!in_unit[i]) {
                        index_at[i] = int32_t(texel_index(coords[k2][i], sides[k2]));
                    }
                }
            }
            index[k2] = index_at;
        }
        // Each lane's texel read as one word, its channels then taken apart
        // in the register.
        Mask words;
        for (size_t i = 0; i < LANES; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, texels + (size_t(index[1][i]) * texture.width + size_t(index[0][i])) * 4, sizeof(word));
            words[i] = int32_t(word);
        }
        const Mask byte_mask = Mask {} + 255;
        const int shifts[3] = {std::endian::native == std::endian::little ? 0 : 24,
            std::endian::native == std::endian::little ? 8 : 16, std::endian::native == std::endian::little ? 16 : 8};
        const Floats red = __builtin_convertvector((words >> shifts[0]) & byte_mask, Floats);
        const Floats green = __builtin_convertvector((words >> shifts[1]) & byte_mask, Floats);
        const Floats blue = __builtin_convertvector((words >> shifts[2]) & byte_mask, Floats);
        // round(texel x light), halves away from zero, within [0, 255]: as
        // lit_channel, clamping first (a value that is not a number gives 0).
        Floats channels[3] = {red * light, green * light, blue * light};
        Mask lit[3];
        for (size_t k2 = 0; k2 < 3; ++k2) {
            Floats value = channels[k2] > zero ? channels[k2] : zero;
            value = value < byte_max ? value : byte_max;
            const Mask whole = __builtin_convertvector(value, Mask);
            const Floats fraction = value - __builtin_convertvector(whole, Floats);
            // A true comparison is -1 in every bit.
            lit[k2] = whole - (fraction >= half);
        }
        // The four bytes of each lane's pixel in memory order, written at once.
        const Mask byte_top = Mask {} + 255;
        Mask rgba = (lit[0] < byte_top ? lit[0] : byte_top);
        if constexpr (std::endian::native == std::endian::little) {
            rgba |= (lit[1] < byte_top ? lit[1] : byte_top) << 8;
            rgba |= (lit[2] < byte_top ? lit[2] : byte_top) << 16;
            rgba |= Mask {} + int32_t(0xff000000u);
        } else {
            rgba = rgba << 24 | (lit[1] < byte_top ? lit[1] : byte_top) << 16
                | (lit[2] < byte_top ? lit[2] : byte_top) << 8 | 255;
        }
        for (size_t i = 0; i < LANES; ++i) {
            if (drawn[i] == 0) {
                continue;
            }
            depths[at[i]] = depth[i];
            owners.stamps[at[i]] = t.stamp;
            const int32_t bytes = rgba[i];
            std::memcpy(colors + at[i] * 4, &bytes, 4);
        }
    }
}

// The picture in blocks of pixels: a run of eight pixels wide, BLOCK_ROWS
// rows tall. A triangle's box is walked block by block, and a block is left
// out whole when no depth stored in it is farther than the triangle's
// hidden_at: each of its pixels would be left out on its own for that very
// reason.
constexpr size_t BLOCK_ROWS = 8;

// A pixel's depth only ever comes nearer while triangles are filled, so a
// block's farthest depth, once found, stays true for the rest of the call;
// finding it again after pixels there were drawn only makes it tighter.
struct Blocks {
    float* far = nullptr;
    uint8_t* stale = nullptr;
    size_t columns = 0;
};

// Half a run's lanes.
using Quad = float __attribute__((vector_size(4 * sizeof(float))));

// The largest lane of values that are all numbers.
inline float largest_lane(const Floats& values)
{
    Quad most = __builtin_shufflevector(values, values, 0, 1, 2, 3);
    const Quad high = __builtin_shufflevector(values, values, 4, 5, 6, 7);
    most = high > most ? high : most;
    Quad swapped = __builtin_shufflevector(most, most, 2, 3, 0, 1);
    most = swapped > most ? swapped : most;
    swapped = __builtin_shufflevector(most, most, 1, 0, 3, 2);
    most = swapped > most ? swapped : most;
    return most[0];
}

// The farthest depth stored in a block. A depth that is not a number is
// passed over: such a pixel is never drawn, whatever the triangle.
// Inlined into each processor variant of its caller.
[[gnu::always_inline]] inline float block_farthest(const Framebuffer& fb, size_t bx, size_t by)
{
    const size_t x0 = bx * LANES, count = std::min(fb.width - x0, LANES);
    const size_t y0 = by * BLOCK_ROWS, y1 = std::min(fb.height, y0 + BLOCK_ROWS);
    Floats far = Floats {} - std::numeric_limits<float>::infinity();
    for (size_t y = y0; y < y1; ++y) {
        const float* row = fb.depth.data() + y * fb.width + x0;
        Floats d;
        if (count == LANES) {
            std::memcpy(&d, row, sizeof(d));
        } else {
            alignas(32) float tail[LANES];
            std::fill_n(tail, LANES, -std::numeric_limits<float>::infinity());
            std::memcpy(tail, row, count * sizeof(float));
            std::memcpy(&d, tail, sizeof(d));
        }
        far = d > far ? d : far;
    }
    return largest_lane(far);
}

// Where the processor has them, the lanes run in wide registers, and with
// twice as many registers where it has the 512-bit extensions. Products are
// never fused with a following sum (see the top of the file), so every one
// still rounds on its own.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) CONTRACT_OFF void shade_triangle(
    Framebuffer& fb, const Triangle& t, const RgbaImage& texture, Owners owners, Blocks blocks, Packed& packed)
{
    // A scalar added to a vector is broadcast to every lane.
    const Floats none = {};
    const Floats hidden_at = none + t.hidden_at;
    const Floats zero = none;
    Floats lane_offset;
    Mask lane_number;
    for (size_t i = 0; i < LANES; ++i) {
        lane_offset[i] = float(i);
        lane_number[i] = int32_t(i);
    }
    size_t waiting = 0;
    const size_t pixels = fb.depth.size();

    const size_t bx0 = size_t(t.x0) / LANES, bx1 = size_t(t.x1) / LANES;
    const size_t by0 = size_t(t.y0) / BLOCK_ROWS, by1 = size_t(t.y1) / BLOCK_ROWS;

    // Multiplying by the sign only flips signs, so it may be taken into both
    // parts of an edge value before their difference with the same result:
    // rounding to nearest is symmetric about zero.
    const Floats bpx = none + t.b.px, cpx = none + t.c.px, apx = none + t.a.px;
    const Floats ea_dy = none + t.ea_dy * t.sign, eb_dy = none + t.eb_dy * t.sign, ec_dy = none + t.ec_dy * t.sign;

    for (size_t by = by0; by <= by1; ++by) {
        const long ya = std::max(t.y0, long(by * BLOCK_ROWS));
        const long yb = std::min(t.y1, long(by * BLOCK_ROWS + BLOCK_ROWS - 1));
        // The row parts of the edge values, the same in every block of the row.
        float row_parts[BLOCK_ROWS][3];
        for (long y = ya; y <= yb; ++y) {
            const float cy = float(y) + 0.5f;
            float* parts = row_parts[y - ya];
            parts[0] = (cy - t.b.py) * t.ea_dx * t.sign;
            parts[1] = (cy - t.c.py) * t.eb_dx * t.sign;
            parts[2] = (cy - t.a.py) * t.ec_dx * t.sign;
        }
        for (size_t bx = bx0; bx <= bx1; ++bx) {
            const long x0 = long(bx * LANES);
            // A stale bound is still a bound: it is found again only when it
            // is not already enough.
            const size_t block = by * blocks.columns + bx;
            float far = blocks.far[block];
            if (!(far <= t.hidden_at) && blocks.stale[block] != 0) {
                far = block_farthest(fb, bx, by);
                blocks.far[block] = far;
                blocks.stale[block] = 0;
            }
            if (far <= t.hidden_at) {
                continue;
            }
            // The column parts of the edge values are the same on every row
            // of the block.
            const Floats cx = lane_offset + float(x0) + 0.5f;
            const Floats column_a = (cx - bpx) * ea_dy;
            const Floats column_b = (cx - cpx) * eb_dy;
            const Floats column_c = (cx - apx) * ec_dy;
            const Mask columns = lane_number + int32_t(x0);
            const Mask in_box = (columns >= int32_t(t.x0)) & (columns <= int32_t(t.x1));
            unsigned touched = 0;
            for (long y = ya; y <= yb; ++y) {
                const float* parts = row_parts[y - ya];
                const size_t at = size_t(y) * fb.width + size_t(x0);
                // Lanes past the box's right end are never covered, so they
                // may read the next row; only the picture's last pixels need
                // a copy.
                Floats stored;
                if (at + LANES <= pixels) {
                    std::memcpy(&stored, fb.depth.data() + at, sizeof(stored));
                } else {
                    alignas(32) float tail[LANES];
                    std::fill_n(tail, LANES, std::numeric_limits<float>::infinity());
                    std::memcpy(tail, fb.depth.data() + at, (pixels - at) * sizeof(float));
                    std::memcpy(&stored, tail, sizeof(stored));
                }
                // Pixels certainly behind what is drawn are left out like
                // uncovered ones.
                const Mask open = ~(stored <= hidden_at) & in_box;
                const Floats e_a = (none + parts[0]) - column_a;
                const Floats e_b = (none + parts[1]) - column_b;
                const Floats e_c = (none + parts[2]) - column_c;
                const Mask covered = open & (e_a >= zero) & (e_b >= zero) & (e_c >= zero);
                // Written whether or not any lane is covered, so that no
                // branch waits on the data: with none, `waiting` stays and the
                // next run writes over them.
                const unsigned bits = lane_bits(covered);
                touched |= bits;
                Mask lanes;
                std::memcpy(&lanes, PACKING[bits].data(), sizeof(lanes));
                // Lane i of the run is column x0 + i, so the packed columns
                // are the packing table's lanes offset by x0.
                const Mask xs = lanes + int32_t(x0);
                const Mask ys = Mask {} + int32_t(y);
                std::memcpy(packed.xs + waiting, &xs, sizeof(xs));
                std::memcpy(packed.ys + waiting, &ys, sizeof(ys));
                waiting += size_t(__builtin_popcount(bits));
                if (waiting >= PACK_CAPACITY) {
                    shade_packed(fb, t, texture, owners, packed, waiting);
                    waiting = 0;
                }
            }
            // Its depths may change once the packed pixels are shaded.
            blocks.stale[block] |= uint8_t(touched != 0);
        }
    }
    if (waiting > 0) {
        shade_packed(fb, t, texture, owners, packed, waiting);
    }
}

// The triangle's fill parameters, or nothing when it covers no pixel centre
// of the picture for certain (too small an area, an empty bounding box).
std::optional<Triangle> prepare_triangle(const Framebuffer& fb, const ScreenVertex& a, const ScreenVertex& b,
    const ScreenVertex& c, float light, int32_t stamp)
{
    const float area = (b.px - a.px) * (c.py - a.py) - (c.px - a.px) * (b.py - a.py);
    if (!(std::fabs(area) >= 0.000001f)) {
        return std::nullopt;
    }
    const float sign = area < 0.0f ? -1.0f : 1.0f;

    // The bounds are clamped in float before any conversion, so that a vertex
    // far outside the picture (or not a number) cannot overflow it.
    const float x0f = std::max(std::floor(std::min({a.px, b.px, c.px})), 0.0f);
    const float x1f = std::min(std::ceil(std::max({a.px, b.px, c.px})), float(fb.width - 1));
    const float y0f = std::max(std::floor(std::min({a.py, b.py, c.py})), 0.0f);
    const float y1f = std::min(std::ceil(std::max({a.py, b.py, c.py})), float(fb.height - 1));
    if (!(x0f <= x1f) || !(y0f <= y1f)) {
        return std::nullopt;
    }
    const float abs_area = std::fabs(area);
    return Triangle {a, b, c, c.px - b.px, a.px - c.px, b.px - a.px, c.py - b.py, a.py - c.py, b.py - a.py, long(x0f),
        long(x1f), long(y0f), long(y1f), sign, abs_area, light, hidden_depth(a, b, c, abs_area), stamp};
}

// The order triangles are filled in: roughly from the nearest to the
// farthest, so that most pixels of surfaces further back are found hidden
// before their edge values and divisions. Any order leaves the same picture
// (see Owners); the order only saves work, so the depth of a triangle's
// nearest vertex, in bands, is enough. Triangles that will not be drawn go
// anywhere.
void fill_order(RasterScratch& scratch, std::span<const uint32_t> indices, size_t triangles)
{
    const std::vector<ProjectedVertex>& projected = scratch.projected;
    float nearest = std::numeric_limits<float>::infinity(), farthest = 0.0f;
    for (const ProjectedVertex& p : projected) {
        if (p.visible) {
            nearest = std::min(nearest, p.depth);
            farthest = std::max(farthest, p.depth);
        }
    }
    const float scale = farthest > nearest ? float(FILL_BANDS - 1) / (farthest - nearest) : 0.0f;
    std::array<uint32_t, FILL_BANDS + 1> starts {};
    scratch.keys.resize(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t ia = indices[t * 3], ib = indices[t * 3 + 1], ic = indices[t * 3 + 2];
        uint16_t key = FILL_BANDS - 1;
        if (ia < projected.size() && ib < projected.size() && ic < projected.size()) {
            const float band
                = (std::min({projected[ia].depth, projected[ib].depth, projected[ic].depth}) - nearest) * scale;
            key = band >= 0.0f && band < float(FILL_BANDS) ? uint16_t(band) : uint16_t(FILL_BANDS - 1);
        }
        scratch.keys[t] = key;
        ++starts[key + 1];
    }
    for (size_t k = 1; k < starts.size(); ++k) {
        starts[k] += starts[k - 1];
    }
    scratch.order.resize(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        scratch.order[starts[scratch.keys[t]]++] = uint32_t(t);
    }
}

// Stamps for this call's triangles, above every stamp already stored. When
// they would run past the largest stamp (after some hundreds of thousands of
// frames), every pixel's stamp is set back to 0 first.
int32_t reserve_stamps(RasterScratch& scratch, size_t pixels, size_t triangles)
{
    constexpr int64_t MOST = std::numeric_limits<int32_t>::max();
    if (scratch.owners.size() != pixels || int64_t(scratch.next_stamp) + int64_t(triangles) > MOST) {
        scratch.owners.assign(pixels, 0);
        scratch.next_stamp = 1;
    }
    const int32_t base = scratch.next_stamp;
    scratch.next_stamp += int32_t(triangles);
    return base;
}

Blocks reset_blocks(RasterScratch& scratch, const Framebuffer& fb)
{
    const size_t columns = (fb.width + LANES - 1) / LANES;
    const size_t count = columns * ((fb.height + BLOCK_ROWS - 1) / BLOCK_ROWS);
    scratch.block_far.assign(count, std::numeric_limits<float>::infinity());
    scratch.block_stale.assign(count, 1);
    return {scratch.block_far.data(), scratch.block_stale.data(), columns};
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
    RasterScratch scratch;
    rasterize_triangles(fb, positions, uvs, indices, texture, view, rect, scratch);
}

void rasterize_triangles(Framebuffer& fb, std::span<const Vec3> positions, std::span<const std::array<float, 2>> uvs,
    std::span<const uint32_t> indices, const RgbaImage& texture, const Mat4& view, const FrameRect& rect,
    RasterScratch& scratch)
{
    if (fb.width == 0 || fb.height == 0) {
        return;
    }
    const float kx = float(fb.width) / rect.w;
    const float ky = float(fb.height) / rect.h;

    // Each vertex is projected once; a triangle reads its three results.
    std::vector<ProjectedVertex>& projected = scratch.projected;
    projected.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        projected[i] = project_point(view, positions[i]);
    }

    const size_t triangles = indices.size() / 3;
    const int32_t first_stamp = reserve_stamps(scratch, fb.width * fb.height, triangles);
    const Owners owners {scratch.owners.data()};
    // Whatever the framebuffer holds now, every block is found again.
    const Blocks blocks = reset_blocks(scratch, fb);
    Packed packed;
    fill_order(scratch, indices, triangles);
    for (const uint32_t t : scratch.order) {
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
        auto screen = [&](const ProjectedVertex& p, uint32_t index) {
            return ScreenVertex {(p.sx - rect.x) * kx, (p.sy - rect.y) * ky, p.depth, uvs[index][0], uvs[index][1]};
        };
        const auto triangle = prepare_triangle(
            fb, screen(pa, ia), screen(pb, ib), screen(pc, ic), shade_face(n), first_stamp + int32_t(t));
        if (triangle) {
            shade_triangle(fb, *triangle, texture, owners, blocks, packed);
        }
    }
}

} // namespace quendry::graphics::artwork
