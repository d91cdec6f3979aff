// The fifteen animals, each made of a few skinned parametric parts and a
// painted atlas. Every number here is chosen by eye; nothing is random, so
// the output never changes between runs.
#include "animals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>

namespace quendry::tools::modelgen {

namespace {

// Kept as a float so that radians() and the trig calls stay in float arithmetic.
constexpr float PI = std::numbers::pi_v<float>;
// Unit axes, used both to scale ellipsoid semi-axes (X * width) and as rotation axes in the idle
// animation entries.
constexpr V3 X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};

float radians(float degrees)
{
    // For example, 30 degrees becomes 30 * pi / 180, about 0.5236.
    return degrees * PI / 180.0f;
}
float frac(float x)
{
    // Takes the fractional part rounded toward negative infinity, so frac(-0.25) is 0.75, not
    // -0.25. Stripe and band tests built on it therefore repeat evenly on both sides of zero.
    return x - std::floor(x);
}
float smooth(float e0, float e1, float x)
{
    // t is clamped to [0, 1] before the curve is applied. For example, smooth(0.13, 0.21, 0.17)
    // gives t = 0.5 and returns 0.5.
    const float t = std::fmin(std::fmax((x - e0) / (e1 - e0), 0.0f), 1.0f);
    // The 3t² - 2t³ curve has zero slope at both ends, so the blended edge joins the flat colours
    // without a visible crease.
    return t * t * (3.0f - 2.0f * t);
}

// Fixed texel-sized grain so the fur is not flat; a hash, not a random source.
float grain(float u, float v, uint32_t salt)
{
    // u and v are quantised to a 128-step grid, so every point inside one cell hashes the same.
    // Each coordinate and the salt get their own multiplier before being xored. The salt gives
    // separate parts unrelated grain at the same coordinates.
    uint32_t h = uint32_t(int(u * 128.0f)) * 73856093u ^ uint32_t(int(v * 128.0f)) * 19349663u ^ salt * 83492791u;
    // This shift, multiply and shift sequence spreads the high bits down into the low byte, which
    // is the only part kept below.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low byte maps to [-0.5, 0.5]: 0 gives -0.5 and 255 gives 0.5. Callers scale it, so fur's
    // default 0.10 moves brightness between 0.95 and 1.05.
    return float(h & 255u) / 255.0f - 0.5f;
}

uint8_t channel(float x)
{
    // The value is clamped before rounding, so scaling past the byte range saturates instead of
    // wrapping. For example, 244 * 1.05 = 256.2 becomes 255, and any negative value becomes 0.
    return uint8_t(std::lround(std::fmin(std::fmax(x, 0.0f), 255.0f)));
}
Rgba rgb(int r, int g, int b)
{
    // The ints are narrowed by a plain cast without clamping; alpha is always opaque.
    return {uint8_t(r), uint8_t(g), uint8_t(b), 255};
}
Rgba scaled(Rgba c, float k)
{
    // Each channel goes through channel() for the clamp. The input alpha is ignored and 255 is
    // written.
    return {channel(c.r * k), channel(c.g * k), channel(c.b * k), 255};
}
Rgba mix(Rgba a, Rgba b, float t)
{
    // The channel difference is computed in int after promotion, so a darker b still works. For
    // example, red 128 mixed toward 222 at t = 0.5 gives 175.
    return {channel(a.r + (b.r - a.r) * t), channel(a.g + (b.g - a.g) * t), channel(a.b + (b.b - a.b) * t), 255};
}

Painter fur(Rgba c, float amount = 0.10f)
{
    // The colour is captured by value, so the painter outlives this call. With the fixed salt 7,
    // two fur painters with the same colour and amount paint identically.
    return [=](float u, float v) { return scaled(c, 1.0f + amount * grain(u, v, 7)); };
}
Painter solid(Rgba c)
{
    // Ignores both coordinates and returns the same colour everywhere.
    return [=](float, float) { return c; };
}
// Lighter underside: u = 0.75 faces down on ellipsoids along z.
Painter belly(Rgba top, Rgba under, float width = 0.17f)
{
    return [=](float u, float v) {
        // Measures the distance from the underside column. u is not wrapped, so d runs from 0 to
        // 0.75.
        const float d = std::fabs(u - 0.75f);
        // The weight is the under colour within width - 0.04 of the underside and the top colour
        // beyond width + 0.04. With width 0.17: d = 0.05 is pure under, d = 0.17 is an even mix,
        // and d = 0.3 is pure top.
        return scaled(mix(top, under, 1.0f - smooth(width - 0.04f, width + 0.04f, d)), 1.0f + 0.1f * grain(u, v, 3));
    };
}
// Bands along a tube or ellipsoid: `from` the v where `to` colour begins.
Painter banded(Rgba a, Rgba b, float from)
{
    // A hard switch with no blend; v exactly equal to `from` already takes b.
    return [=](float u, float v) { return scaled(v < from ? a : b, 1.0f + 0.08f * grain(u, v, 5)); };
}
Painter eye_paint(Rgba iris)
{
    return [=](float u, float v) {
        // The highlight test comes first so it wins over the iris inside its small patch.
        if (v > 0.84f && u > 0.18f && u < 0.34f) return rgb(250, 250, 245);
        // Everything with v above 0.62 not caught by the highlight is the iris; the rest falls
        // through to near-black.
        if (v > 0.62f) return iris;
        return rgb(20, 16, 14);
    };
}

// Picked in quadruped's ear switch. None creates no ear joints, so QuadRig::ears stays at -1.
enum class Ears { None, Pointed, Round, Floppy };

// One painter per generated part of a quadruped. quadruped reads each one, and an empty neck is
// replaced there.
struct QuadLook {
    Painter body, head, snout, leg, ear, tail;
    // The neck tube; by default the body's paint turned so that its
    // underside colour stays underneath (down is u = 0.5 on a tube).
    Painter neck;
    // These defaults apply when an animal leaves eye or nose unset; several animals override them.
    Rgba eye = rgb(25, 20, 16);
    Rgba nose = rgb(30, 24, 22);
};

// Proportions for quadruped(), in model units with the floor at y = 0 and the head toward +z.
// neck_rise, ear_tilt, tail_from and tail_to are in degrees. pitch goes straight into sin and cos,
// so it is in radians.
struct Quad {
    // length is the full body length, and the ellipsoid gets half of it. height is the y of the
    // body centre, not the top of the back.
    float length = 1.4f, girth = 0.3f, width = 0.26f, pitch = 0.0f, height = 0.8f;
    // A front_leg_r of zero or less means the front legs reuse leg_r.
    float leg_r = 0.08f, front_leg_r = 0.0f;
    // leg_spread is a fraction of width for the sideways offset. leg_place is a fraction of length
    // in front of and behind the centre.
    float leg_spread = 0.6f, leg_place = 0.32f;
    // neck_len is the distance from the neck base to the head centre; neck_rise is its elevation
    // above horizontal.
    float neck_len = 0.25f, neck_rise = 30.0f, neck_r = 0.16f;
    // The head ellipsoid's semi-axes along x, y and z.
    V3 head = {0.2f, 0.2f, 0.22f};
    // snout_drop lowers the snout by that fraction of head.y. A snout_len of zero or less skips
    // the snout.
    float snout_len = 0.14f, snout_r = 0.1f, snout_drop = 0.3f;
    bool nose = true;
    Ears ears = Ears::Pointed;
    float ear_size = 0.1f, ear_width = 0.06f, ear_tilt = 10.0f;
    float eye_r = 0.04f;
    // A tail_len of zero or less skips the tail and its joints. tail_bush adds a bulge that is
    // zero at the root and gone near the tip.
    float tail_len = 0.7f, tail_r = 0.05f, tail_tip_r = 0.03f, tail_bush = 0.0f;
    // The tail's elevation at its root and its tip. Negative values droop; values past 90 curl
    // forward over the back.
    float tail_from = -60.0f, tail_to = -20.0f;
    QuadLook look;
};

// Returned so each animal can attach extra parts to the same joints and positions. A -1 marks a
// tail or ear joint that was never created.
struct QuadRig {
    int root = 0, body = 0, neck = 0, head = 0;
    int tail[3] = {-1, -1, -1};
    int ears[2] = {-1, -1};
    // axis is the body's forward direction after pitch, and up is perpendicular to it in the y-z
    // plane. snout_tip is filled in even when no snout is built.
    V3 centre, axis, up, head_centre, head_r, snout_tip;
};

// A path that starts at `from` and bends its elevation from a0 to a1
// (degrees above the horizontal), heading backwards (-z) or forwards (+z).
std::vector<V3> bent_path(V3 from, float length, float a0, float a1, int steps, float heading)
{
    // The result holds steps + 1 points, starting at `from`, with each segment length / steps
    // long.
    std::vector<V3> points = {from};
    V3 p = from;
    for (int i = 0; i < steps; ++i) {
        // Each segment takes the angle at its own midpoint. With a0 = -60, a1 = -20 and 6 steps,
        // the first segment is at about -56.7 degrees and the last at about -23.3.
        const float a = radians(a0 + (a1 - a0) * (float(i) + 0.5f) / float(steps));
        // Angle 0 is horizontal and 90 is straight up. Past 90, the cosine turns negative, so a
        // backward heading folds forward; this is how the cat's 70 to 150 tail arches over the
        // body.
        p = p + V3 {0, std::sin(a), heading * std::cos(a)} * (length / float(steps));
        points.push_back(p);
    }
    return points;
}

// The joint of a chain a path point belongs to, blended near the middle.
Binding chain_binding(const int* joints, int count, float t)
{
    // Spreads t over count - 1 spans. For count 3 and t = 0.6: x = 1.2, a = 1, b = 2, and the
    // fractional 0.2 is passed to blend.
    const float x = t * float(count - 1);
    // At t = 1, x equals count - 1, and the min keeps a in range.
    const int a = std::min(int(std::floor(x)), count - 1);
    // b is clamped too, so at the far end both joints are the last one and the fraction is 0.
    const int b = std::min(a + 1, count - 1);
    return blend(joints[a], joints[b], x - float(a));
}

// Creates joints before the geometry bound to them and registers each painter before its part. The
// body ellipsoid, legs, neck, head, snout, nose, eyes, ears and tail are added in that order, then
// the idle motion. The rig it returns lets callers add horns, trunks or patches on the same
// joints.
QuadRig quadruped(Builder& b, const Quad& q)
{
    QuadRig rig;
    // pitch tilts the body about x. At 0, axis is +z and up is +y; the gorilla's 38 degrees raises
    // the front.
    const float s = std::sin(q.pitch), c = std::cos(q.pitch);
    rig.axis = {0, s, c};
    rig.up = {0, c, -s};
    // The body centre sits on the y axis at height; pitch turns the body about this point without
    // lifting it.
    rig.centre = {0, q.height, 0};

    // The root is at the origin with parent -1. The body and all four legs hang from it, so the
    // legs are not children of the body joint.
    rig.root = b.joint("root", -1, {0, 0, 0});
    rig.body = b.joint("body", rig.root, rig.centre);

    const Region body_region = b.paint(2, q.look.body);
    // The semi-axes are width across x, girth along up, and half the length along axis. Every
    // vertex is bound rigidly to the body joint.
    b.ellipsoid(body_region, rig.centre, X * q.width, rig.up * q.girth, rig.axis * (q.length / 2.0f), 16, 10,
        [&](V3, float) { return rigid(rig.body); });

    // Legs straight down from the underside to the floor.
    const Region leg_region = b.paint(1, q.look.leg);
    // The order matters: the even indices are the named left legs and get side +1.
    const char* leg_names[4] = {"leg-front-left", "leg-front-right", "leg-hind-left", "leg-hind-right"};
    for (int i = 0; i < 4; ++i) {
        const float side = (i % 2 == 0) ? 1.0f : -1.0f;
        // The first two are the front legs. For example, length 1.4 with leg_place 0.32 puts them
        // 0.448 ahead of the centre and the hind legs 0.448 behind.
        const float along = (i < 2 ? 1.0f : -1.0f) * q.length * q.leg_place;
        // Only the front pair uses front_leg_r, and only when it is set above zero.
        const float r = (i < 2 && q.front_leg_r > 0.0f) ? q.front_leg_r : q.leg_r;
        // The leg top dips a quarter of the girth below the centre along up, so the leg starts
        // inside the body. With pitch, front and hind tops differ in height. For the gorilla, the
        // front top is at about 0.76 and the hind top at about 0.34.
        V3 top = rig.centre + rig.axis * along - rig.up * (q.girth * 0.25f);
        // x is overwritten here; the centre has x = 0, so this only sets the sideways offset.
        top.x = side * q.width * q.leg_spread;
        const int joint = b.joint(leg_names[i], rig.root, top);
        // The rings are placed as fractions of h, so the last ring always lands on y = 0 whatever
        // the body height.
        const float h = top.y;
        // The rings narrow to about three quarters of r low on the leg, then flare back at the
        // foot, which is nudged forward by a quarter radius.
        b.tube(leg_region,
            {{top, r, r, rigid(joint)}, {{top.x, h * 0.55f, top.z}, r * 0.78f, r * 0.8f, rigid(joint)},
                {{top.x, h * 0.12f, top.z}, r * 0.72f, r * 0.75f, rigid(joint)},
                {{top.x, 0.0f, top.z + r * 0.25f}, r * 0.95f, r * 1.05f, rigid(joint)}},
            10, Z, false, true);
    }

    // Neck and head.
    const V3 neck_base = rig.centre + rig.axis * (q.length * 0.36f) + rig.up * (q.girth * 0.35f);
    // The neck leaves along +z at this elevation regardless of pitch, so the head does not tip
    // with the body.
    const float rise = radians(q.neck_rise);
    rig.head_centre = neck_base + V3 {0, std::sin(rise), std::cos(rise)} * q.neck_len;
    rig.head_r = q.head;
    rig.neck = b.joint("neck", rig.body, neck_base);
    // The head joint sits half the head's z radius behind the head centre.
    rig.head = b.joint("head", rig.neck, rig.head_centre - V3 {0, 0, q.head.z * 0.5f});
    const Painter body_paint = q.look.body;
    const Region neck_region = b.paint(1,
        q.look.neck ? q.look.neck : Painter([body_paint](float u, float v) { return body_paint(frac(u + 0.25f), v); }));
    // The first ring starts 0.05 behind the base along the body axis so the neck overlaps the
    // body. The last ring blends neck and head so the join bends smoothly.
    b.tube(neck_region,
        {{neck_base - rig.axis * 0.05f, q.neck_r, q.neck_r, rigid(rig.neck)},
            {neck_base + (rig.head_centre - neck_base) * 0.5f, q.neck_r * 0.9f, q.neck_r * 0.9f, rigid(rig.neck)},
            {rig.head_centre, q.neck_r * 0.8f, q.neck_r * 0.8f, blend(rig.neck, rig.head, 0.75f)}},
        12, X, false, false);
    const Region head_region = b.paint(2, q.look.head);
    b.ellipsoid(head_region, rig.head_centre, q.head, 16, 12, rig.head);

    const V3 hc = rig.head_centre;
    // The tip is the front of the head (0.55 of head.z) plus snout_len, lowered by snout_drop *
    // head.y. It is computed even without a snout, since noses, nostrils and beards are placed
    // from it.
    rig.snout_tip = hc + V3 {0, -q.head.y * q.snout_drop, q.head.z * 0.55f + q.snout_len};
    if (q.snout_len > 0.0f) {
        const Region snout_region = b.paint(1, q.look.snout);
        // The snout's z semi-axis extends 0.3 of head.z past its half length, so the back of the
        // snout sinks into the head.
        const V3 snout_centre = hc + V3 {0, -q.head.y * q.snout_drop, q.head.z * 0.55f + q.snout_len * 0.5f};
        b.ellipsoid(snout_region, snout_centre, {q.snout_r, q.snout_r * 0.8f, q.snout_len * 0.5f + q.head.z * 0.3f}, 12,
            8, rig.head);
    }
    if (q.nose) {
        const Region nose_region = b.paint(1, fur(q.look.nose, 0.05f));
        // The floor of 0.015 keeps small noses visible. The chihuahua's 0.032 * 0.35 = 0.0112
        // becomes 0.015.
        const float nr = std::fmax(q.snout_r * 0.35f, 0.015f);
        // The nose sits 0.35 of snout_r above the tip, on top of the muzzle.
        b.ellipsoid(
            nose_region, rig.snout_tip + V3 {0, q.snout_r * 0.35f, 0}, {nr * 1.2f, nr * 0.8f, nr}, 8, 6, rig.head);
    }
    const Region eye_region = b.paint(1, eye_paint(q.look.eye));
    for (float side : {1.0f, -1.0f}) {
        // Both eyes share one region and sit at ±0.55 of head.x, 0.3 of head.y up and 0.72 of
        // head.z forward.
        b.ellipsoid(eye_region, hc + V3 {side * q.head.x * 0.55f, q.head.y * 0.3f, q.head.z * 0.72f},
            {q.eye_r, q.eye_r, q.eye_r}, 10, 6, rig.head);
    }

    if (q.ears != Ears::None) {
        const Region ear_region = b.paint(1, q.look.ear);
        for (int i = 0; i < 2; ++i) {
            const float side = i == 0 ? 1.0f : -1.0f;
            // Ear bases sit high on the head (0.7 of head.y) and slightly behind its centre.
            const V3 base = hc + V3 {side * q.head.x * 0.55f, q.head.y * 0.7f, -q.head.z * 0.15f};
            rig.ears[i] = b.joint(i == 0 ? "ear-left" : "ear-right", rig.head, base);
            const float tilt = radians(q.ear_tilt);
            // The tilt leans each ear outward on its own side. At 10 degrees, dir is about (±0.17,
            // 0.98, -0.1) before normalising.
            const V3 dir = normalize(V3 {side * std::sin(tilt), std::cos(tilt), -0.1f});
            switch (q.ears) {
            case Ears::Pointed:
                // Pointed ears are three rings along dir, tapering to 0.002 at the tip.
                b.tube(ear_region,
                    {{base - dir * 0.02f, q.ear_width, q.ear_width * 0.35f, rigid(rig.ears[i])},
                        {base + dir * (q.ear_size * 0.5f), q.ear_width * 0.7f, q.ear_width * 0.25f, rigid(rig.ears[i])},
                        {base + dir * q.ear_size, 0.002f, 0.002f, rigid(rig.ears[i])}},
                    8, Z, false, false);
                break;
            case Ears::Round:
                // Round ears are an ellipsoid thin along z, centred partway along dir.
                b.ellipsoid(ear_region, base + dir * (q.ear_size * 0.45f), X * q.ear_width, Y * q.ear_size * 0.5f,
                    Z * (q.ear_size * 0.2f), 10, 6, [&](V3, float) { return rigid(rig.ears[i]); });
                break;
            case Ears::Floppy: {
                // Floppy ears ignore dir and ear_tilt and always hang out and down.
                const V3 down = normalize(V3 {side * 0.9f, -0.6f, -0.1f});
                b.ellipsoid(ear_region, base + down * (q.ear_size * 0.5f), down * (q.ear_size * 0.55f), Z * q.ear_width,
                    X * (q.ear_width * 0.3f), 10, 6, [&](V3, float) { return rigid(rig.ears[i]); });
                break;
            }
            // This case cannot be reached inside the outer test but keeps the switch covering
            // every enumerator.
            case Ears::None:
                break;
            }
        }
    }

    if (q.tail_len > 0.0f) {
        // The tail root is 0.44 of the length behind the centre and 0.3 of the girth up.
        const V3 base = rig.centre - rig.axis * (q.length * 0.44f) + rig.up * (q.girth * 0.3f);
        // Six steps give seven points. The joints sit at points 0, 2 and 4, so the last two
        // segments follow tail-3 alone.
        const auto path = bent_path(base, q.tail_len, q.tail_from, q.tail_to, 6, -1.0f);
        rig.tail[0] = b.joint("tail-1", rig.body, path[0]);
        rig.tail[1] = b.joint("tail-2", rig.tail[0], path[2]);
        rig.tail[2] = b.joint("tail-3", rig.tail[1], path[4]);
        std::vector<Builder::TubePoint> points;
        for (size_t k = 0; k < path.size(); ++k) {
            // t runs from 0 to 1 across the seven points, in steps of 1/6.
            const float t = float(k) / float(path.size() - 1);
            float r = q.tail_r + (q.tail_tip_r - q.tail_r) * t;
            // The bulge is zero at t = 0, peaks near t = 0.45 and is flat zero from t ≈ 0.91. The
            // fox's 0.06 bush takes its 0.05 tail to about 0.11 mid-way.
            r += q.tail_bush * std::sin(PI * std::fmin(t * 1.1f, 1.0f));
            // The last ring is halved so the tip closes off instead of ending at full width.
            if (k + 1 == path.size()) r *= 0.5f;
            points.push_back({path[k], r, r, chain_binding(rig.tail, 3, t)});
        }
        b.tube(b.paint(1, q.look.tail), points, 10, X, false, true);
    }

    // Idle: breathing, a slow look around, a nod, the tail swaying and the
    // ears flicking.
    b.breathe(rig.body, {0.012f, 0.028f, 0.004f}, 2, 0.0f);
    // Every rotate entry starts with an axis. The neck and head entries differ only in their
    // numbers, and the head adds a Y entry for looking around.
    b.rotate(rig.neck, {{X, 0.03f, 1, 0.0f}});
    b.rotate(rig.head, {{X, 0.07f, 1, 1.2f}, {Y, 0.12f, 1, 0.0f}});
    if (rig.tail[0] >= 0) {
        for (int i = 0; i < 3; ++i) {
            // Each tail joint gets its own last value (0, -0.7, -1.4 on the Y entry), so the three
            // segments are not keyed alike.
            b.rotate(rig.tail[i], {{Y, 0.22f, 1, -0.7f * float(i)}, {X, 0.05f, 2, 0.3f * float(i)}});
        }
    }
    for (int i = 0; i < 2; ++i) {
        // Skips ears that were never created, which happens for Ears::None.
        if (rig.ears[i] >= 0) b.rotate(rig.ears[i], {{Z, 0.1f, 2, 0.4f + 1.3f * float(i)}});
    }
    return rig;
}

// --- The cats and dogs -----------------------------------------------------

Model tiger()
{
    // These colours are captured by value in every painter lambda below.
    const Rgba orange = rgb(226, 124, 38), white = rgb(244, 238, 226), black = rgb(24, 20, 18);
    // The wobble varies with u so the stripes bend instead of forming straight rings. A stripe is
    // where the fractional part of v * freq + wobble falls below width, so about width of each
    // period is black.
    auto stripes = [=](float u, float v, float freq, float width) {
        const float wobble = 0.18f * std::sin(u * 2.0f * PI * 3.0f) + 0.06f * std::sin(u * 2.0f * PI * 7.0f + v * 9.0f);
        return frac(v * freq + wobble) < width;
    };
    Quad q;
    q.length = 1.55f, q.girth = 0.3f, q.width = 0.26f, q.height = 0.78f, q.leg_r = 0.085f;
    q.head = {0.21f, 0.2f, 0.21f}, q.neck_len = 0.26f, q.neck_rise = 22.0f, q.neck_r = 0.17f;
    q.snout_len = 0.1f, q.snout_r = 0.12f, q.snout_drop = 0.35f;
    q.ears = Ears::Round, q.ear_size = 0.1f, q.ear_width = 0.055f, q.ear_tilt = 25.0f;
    q.tail_len = 0.85f, q.tail_r = 0.05f, q.tail_tip_r = 0.04f, q.tail_from = -65.0f, q.tail_to = 10.0f;
    q.look.body = [=](float u, float v) {
        const float d = std::fabs(u - 0.75f);
        // Within 0.14 of the underside column the coat is white.
        Rgba c = d < 0.14f ? white : orange;
        // Stripes start at d > 0.1, so they reach slightly into the white belly edge. v > 0.08
        // keeps the low-v end of the body unstriped.
        if (d > 0.1f && stripes(u, v, 11.0f, 0.22f) && v > 0.08f) c = black;
        return scaled(c, 1.0f + 0.08f * grain(u, v, 1));
    };
    q.look.head = [=](float u, float v) {
        const float d = std::fabs(u - 0.75f);
        // The high-v half near the underside column is white.
        Rgba c = (v > 0.55f && d < 0.3f) ? white : orange;
        // This makes short dashes along the u = 0.25 column, opposite the underside, in the high-v
        // part of the head.
        if (v > 0.7f && std::fabs(u - 0.25f) < 0.04f && frac(v * 14.0f) < 0.4f) c = black;
        // Side stripes on the rest of the head, kept off the white area by d > 0.2 and off the
        // high-v part by v < 0.62.
        if (v < 0.62f && d > 0.2f && stripes(u, v, 7.0f, 0.2f)) c = black;
        return scaled(c, 1.0f + 0.06f * grain(u, v, 2));
    };
    q.look.snout = belly(white, white);
    q.look.nose = rgb(196, 120, 120);
    q.look.leg = [=](float u, float v) {
        Rgba c = orange;
        // Sine-wobbled rings cover only the lower half of v.
        if (v < 0.5f && frac(v * 8.0f + 0.1f * std::sin(u * 12.0f)) < 0.25f) c = black;
        // The band at the high-v end of each leg is white.
        if (v > 0.88f) c = white;
        return c;
    };
    q.look.ear = [=](float u, float v) { return (v > 0.5f && u > 0.5f) ? white : black; };
    // The high-v end is solid black, and black rings cover 30% of each of seven periods before it.
    q.look.tail = [=](float, float v) { return (v > 0.85f || frac(v * 7.0f) < 0.3f) ? black : orange; };
    q.look.eye = rgb(200, 170, 40);
    Builder b(4.0f);
    quadruped(b, q);
    return b.finish();
}

Model cat()
{
    const Rgba grey = rgb(150, 146, 140), dark = rgb(58, 54, 52), light = rgb(226, 222, 214);
    Quad q;
    q.length = 0.9f, q.girth = 0.16f, q.width = 0.13f, q.height = 0.4f, q.leg_r = 0.045f;
    q.head = {0.12f, 0.11f, 0.11f}, q.neck_len = 0.16f, q.neck_rise = 38.0f, q.neck_r = 0.08f;
    q.snout_len = 0.04f, q.snout_r = 0.055f, q.snout_drop = 0.35f;
    q.ears = Ears::Pointed, q.ear_size = 0.1f, q.ear_width = 0.045f, q.ear_tilt = 18.0f, q.eye_r = 0.028f;
    // A tail path from 70 to 150 degrees runs up and then, past 90, forward over the back.
    q.tail_len = 0.62f, q.tail_r = 0.03f, q.tail_tip_r = 0.026f, q.tail_from = 70.0f, q.tail_to = 150.0f;
    q.look.body = [=](float u, float v) {
        const float d = std::fabs(u - 0.75f);
        Rgba c = d < 0.13f ? light : grey;
        // Tabby stripes appear only off the light underside band; both tests use the same 0.13
        // threshold.
        if (d >= 0.13f && frac(v * 10.0f + 0.15f * std::sin(u * 18.0f)) < 0.3f) c = dark;
        return scaled(c, 1.0f + 0.08f * grain(u, v, 4));
    };
    q.look.head = [=](float u, float v) {
        Rgba c = (v > 0.6f && std::fabs(u - 0.75f) < 0.25f) ? light : grey;
        // Forehead bars run along the u = 0.25 column, limited to v below 0.75.
        if (v < 0.75f && std::fabs(u - 0.25f) < 0.12f && frac(v * 12.0f) < 0.35f) c = dark;
        return c;
    };
    q.look.snout = fur(light);
    q.look.nose = rgb(210, 130, 140);
    // The high-v end is light; the rest alternates dark and grey, six rings along v.
    q.look.leg = [=](float, float v) { return v > 0.85f ? light : (frac(v * 6.0f) < 0.3f ? dark : grey); };
    q.look.ear = [=](float u, float v) { return (u > 0.5f && v < 0.6f) ? rgb(220, 160, 160) : grey; };
    q.look.tail = [=](float, float v) { return (v > 0.88f || frac(v * 8.0f) < 0.35f) ? dark : grey; };
    q.look.eye = rgb(120, 190, 60);
    Builder b(4.0f);
    quadruped(b, q);
    return b.finish();
}

Model chihuahua()
{
    const Rgba fawn = rgb(214, 168, 110), cream = rgb(240, 222, 190);
    Quad q;
    q.length = 0.42f, q.girth = 0.1f, q.width = 0.08f, q.height = 0.24f, q.leg_r = 0.022f;
    q.leg_spread = 0.55f, q.leg_place = 0.3f;
    q.head = {0.085f, 0.08f, 0.08f}, q.neck_len = 0.1f, q.neck_rise = 45.0f, q.neck_r = 0.045f;
    q.snout_len = 0.035f, q.snout_r = 0.032f, q.snout_drop = 0.35f;
    q.ears = Ears::Pointed, q.ear_size = 0.12f, q.ear_width = 0.05f, q.ear_tilt = 40.0f, q.eye_r = 0.026f;
    // Starting at 50 and ending at 170 degrees, the small tail curls right over toward the head.
    q.tail_len = 0.2f, q.tail_r = 0.014f, q.tail_tip_r = 0.008f, q.tail_from = 50.0f, q.tail_to = 170.0f;
    // The wider 0.2 underside band gives this small dog a broad cream belly.
    q.look.body = belly(fawn, cream, 0.2f);
    q.look.head = [=](float u, float v) { return (v > 0.7f && std::fabs(u - 0.75f) < 0.3f) ? cream : fawn; };
    q.look.snout = fur(cream);
    q.look.leg = banded(fawn, cream, 0.6f);
    q.look.ear = [=](float u, float v) { return (u > 0.5f && v < 0.7f) ? rgb(236, 176, 160) : fawn; };
    q.look.tail = fur(fawn);
    q.look.eye = rgb(40, 26, 18);
    Builder b(3.0f);
    quadruped(b, q);
    return b.finish();
}

Model wolf()
{
    const Rgba grey = rgb(128, 124, 118), light = rgb(222, 218, 208), dark = rgb(64, 60, 58);
    Quad q;
    q.length = 1.25f, q.girth = 0.24f, q.width = 0.19f, q.height = 0.8f, q.leg_r = 0.065f;
    q.head = {0.16f, 0.16f, 0.17f}, q.neck_len = 0.3f, q.neck_rise = 28.0f, q.neck_r = 0.15f;
    q.snout_len = 0.2f, q.snout_r = 0.075f, q.snout_drop = 0.3f;
    q.ears = Ears::Pointed, q.ear_size = 0.14f, q.ear_width = 0.06f, q.ear_tilt = 12.0f;
    q.tail_len = 0.6f, q.tail_r = 0.05f, q.tail_tip_r = 0.04f, q.tail_bush = 0.05f, q.tail_from = -55.0f,
    q.tail_to = -35.0f;
    q.look.body = [=](float u, float v) {
        const float d = std::fabs(u - 0.75f);
        // The belly lightens over the d range 0.14 to 0.24 instead of ending at a hard edge.
        Rgba c = mix(grey, light, 1.0f - smooth(0.14f, 0.24f, d));
        // The band along u = 0.25, opposite the underside, is pushed 55% toward dark to make a
        // saddle.
        if (std::fabs(u - 0.25f) < 0.12f) c = mix(c, dark, 0.55f);
        return scaled(c, 1.0f + 0.16f * grain(u, v, 9));
    };
    q.look.head = [=](float u, float v) {
        return scaled((v > 0.6f && std::fabs(u - 0.75f) < 0.3f) ? light : grey, 1.0f + 0.12f * grain(u, v, 8));
    };
    q.look.snout = belly(grey, light, 0.22f);
    q.look.leg = banded(grey, light, 0.55f);
    q.look.ear = [=](float, float v) { return v > 0.8f ? dark : grey; };
    q.look.tail = [=](float u, float v) { return scaled(v > 0.85f ? dark : grey, 1.0f + 0.15f * grain(u, v, 6)); };
    q.look.eye = rgb(200, 160, 50);
    Builder b(4.0f);
    quadruped(b, q);
    return b.finish();
}

Model fox()
{
    const Rgba red = rgb(214, 98, 34), white = rgb(246, 242, 234), black = rgb(36, 28, 24);
    Quad q;
    q.length = 0.8f, q.girth = 0.15f, q.width = 0.12f, q.height = 0.42f, q.leg_r = 0.04f;
    q.head = {0.11f, 0.1f, 0.11f}, q.neck_len = 0.16f, q.neck_rise = 32.0f, q.neck_r = 0.085f;
    q.snout_len = 0.13f, q.snout_r = 0.045f, q.snout_drop = 0.3f;
    q.ears = Ears::Pointed, q.ear_size = 0.12f, q.ear_width = 0.055f, q.ear_tilt = 14.0f, q.eye_r = 0.025f;
    // tail_r equals tail_tip_r, so the radius changes only through tail_bush and the halved last
    // ring.
    q.tail_len = 0.55f, q.tail_r = 0.05f, q.tail_tip_r = 0.05f, q.tail_bush = 0.06f, q.tail_from = -40.0f,
    q.tail_to = -5.0f;
    q.look.body = belly(red, white, 0.18f);
    q.look.head = [=](float u, float v) { return (v > 0.45f && std::fabs(u - 0.75f) < 0.2f) ? white : red; };
    q.look.snout = [=](float u, float) { return std::fabs(u - 0.75f) < 0.22f ? white : red; };
    q.look.leg = banded(red, black, 0.35f);
    // The ear is black over its high-v part and over the half with u below 0.5; only the remaining
    // quarter stays red.
    q.look.ear = [=](float u, float v) { return v > 0.6f || u < 0.5f ? black : red; };
    // The high-v end of the tail is white, which gives the white tip.
    q.look.tail = [=](float u, float v) { return scaled(v > 0.8f ? white : red, 1.0f + 0.12f * grain(u, v, 2)); };
    q.look.eye = rgb(180, 120, 30);
    Builder b(4.0f);
    quadruped(b, q);
    return b.finish();
}

// --- Big animals -------------------------------------------------------------

Model panda()
{
    const Rgba white = rgb(240, 238, 230), black = rgb(30, 28, 30);
    Quad q;
    q.length = 1.2f, q.girth = 0.38f, q.width = 0.36f, q.height = 0.56f, q.leg_r = 0.13f, q.leg_place = 0.28f;
    q.head = {0.25f, 0.23f, 0.23f}, q.neck_len = 0.2f, q.neck_rise = 20.0f, q.neck_r = 0.24f;
    q.snout_len = 0.07f, q.snout_r = 0.1f, q.snout_drop = 0.35f;
    q.ears = Ears::Round, q.ear_size = 0.13f, q.ear_width = 0.08f, q.ear_tilt = 30.0f, q.eye_r = 0.03f;
    // With a 0.12 length and a slight droop, the tail is only a stub.
    q.tail_len = 0.12f, q.tail_r = 0.06f, q.tail_tip_r = 0.04f, q.tail_from = -30.0f, q.tail_to = -40.0f;
    // The black band over the shoulders.
    q.look.body = [=](float u, float v) {
        // The black band covers v from 0.58 to 0.8 all the way round the body.
        const bool band = v > 0.58f && v < 0.8f;
        return scaled(band ? black : white, 1.0f + 0.06f * grain(u, v, 1));
    };
    q.look.head = fur(white, 0.05f);
    // This replaces quadruped's default neck painter, so the neck is black for v below 0.55 and
    // white after.
    q.look.neck = banded(black, white, 0.55f);
    q.look.snout = fur(white, 0.05f);
    q.look.leg = fur(black, 0.1f);
    q.look.ear = fur(black, 0.1f);
    q.look.tail = fur(white, 0.05f);
    Builder b(4.0f);
    // The rig is kept so the eye patches can be placed on the head centre and bound to the head
    // joint.
    const QuadRig rig = quadruped(b, q);
    // Black patches around the eyes.
    const Region patch = b.paint(1, fur(black, 0.05f));
    for (float side : {1.0f, -1.0f}) {
        // The patches sit just behind the eye position quadruped uses (0.68 against 0.72 of
        // head.z) and slightly lower.
        const V3 at = rig.head_centre + V3 {side * q.head.x * 0.5f, q.head.y * 0.22f, q.head.z * 0.68f};
        // The two in-plane axes are tilted opposite ways per side, so the patches slant outward
        // and down.
        b.ellipsoid(patch, at, normalize(V3 {side * 0.8f, -0.5f, 0}) * 0.085f,
            normalize(V3 {0.5f, side * 0.8f, 0}) * 0.06f, Z * 0.05f, 10, 6, [&](V3, float) { return rigid(rig.head); });
    }
    return b.finish();
}

Model elephant()
{
    const Rgba grey = rgb(140, 138, 140), dark = rgb(104, 100, 104), ivory = rgb(240, 234, 214);
    Quad q;
    q.length = 1.8f, q.girth = 0.55f, q.width = 0.5f, q.height = 1.45f, q.leg_r = 0.17f, q.leg_place = 0.3f;
    q.leg_spread = 0.55f;
    q.head = {0.36f, 0.4f, 0.36f}, q.neck_len = 0.22f, q.neck_rise = 30.0f, q.neck_r = 0.38f;
    // Zero snout_len skips the snout ellipsoid and nose false skips the nose. The trunk and tusks
    // below take their place.
    q.snout_len = 0.0f, q.nose = false;
    // With Ears::None, quadruped creates no ear joints or idle ear motion. This function makes its
    // own ear joints under the same names further down.
    q.ears = Ears::None, q.eye_r = 0.04f;
    // Equal start and end angles give a straight tail hanging 80 degrees below horizontal.
    q.tail_len = 0.6f, q.tail_r = 0.04f, q.tail_tip_r = 0.02f, q.tail_from = -80.0f, q.tail_to = -80.0f;
    auto wrinkled = [=](float u, float v) {
        return scaled(
            frac(v * 16.0f + 0.1f * std::sin(u * 20.0f)) < 0.15f ? dark : grey, 1.0f + 0.08f * grain(u, v, 3));
    };
    q.look.body = wrinkled;
    q.look.head = wrinkled;
    q.look.snout = wrinkled;
    // The foot end of each leg (v above 0.9) gets a flat pale colour instead of the wrinkles.
    q.look.leg = [=](float u, float v) { return v > 0.9f ? rgb(190, 184, 176) : wrinkled(u, v); };
    q.look.ear = fur(grey);
    q.look.tail = banded(grey, dark, 0.85f);
    Builder b(5.0f);
    const QuadRig rig = quadruped(b, q);
    const V3 hc = rig.head_centre;

    // The trunk hangs from the face and curls forward at the tip.
    const V3 trunk_base = hc + V3 {0, -q.head.y * 0.15f, q.head.z * 0.8f};
    std::vector<V3> path = {trunk_base};
    V3 p = trunk_base;
    // Each 0.16 segment takes one angle. The trunk steepens to nearly vertical, then comes back up
    // to -10 degrees, which is the forward curl at the tip. Eight angles give nine points.
    const float angles[] = {-20, -55, -80, -88, -85, -70, -40, -10};
    for (float a : angles) {
        p = p + V3 {0, std::sin(radians(a)), std::cos(radians(a))} * 0.16f;
        path.push_back(p);
    }
    int trunk[4];
    // The four joints sit at points 0, 2, 4 and 6, each a child of the one before, with the first
    // on the head.
    trunk[0] = b.joint("trunk-1", rig.head, path[0]);
    trunk[1] = b.joint("trunk-2", trunk[0], path[2]);
    trunk[2] = b.joint("trunk-3", trunk[1], path[4]);
    trunk[3] = b.joint("trunk-4", trunk[2], path[6]);
    std::vector<Builder::TubePoint> points;
    for (size_t k = 0; k < path.size(); ++k) {
        // For example, k = 5 gives t = 0.625 and x = 1.875 in chain_binding, so the point blends
        // trunk-2 and trunk-3 with 0.875.
        const float t = float(k) / float(path.size() - 1);
        // The radius tapers linearly from 0.13 at the face to 0.05 at the tip.
        const float r = 0.13f - 0.08f * t;
        points.push_back({path[k], r, r, chain_binding(trunk, 4, t)});
    }
    // The trunk uses the body painter, so its wrinkles match the skin.
    b.tube(b.paint(1, q.look.body), points, 12, X, false, true);

    // Tusks.
    const Region tusk = b.paint(1, solid(ivory));
    for (float side : {1.0f, -1.0f}) {
        // The tusks start low and forward on the face. Their rings move outward, down and forward,
        // ending in a 0.004 point.
        const V3 base = hc + V3 {side * 0.16f, -q.head.y * 0.45f, q.head.z * 0.55f};
        b.tube(tusk,
            {{base, 0.045f, 0.045f, rigid(rig.head)},
                {base + V3 {side * 0.03f, -0.12f, 0.14f}, 0.035f, 0.035f, rigid(rig.head)},
                {base + V3 {side * 0.05f, -0.14f, 0.32f}, 0.004f, 0.004f, rigid(rig.head)}},
            8, X, false, false);
    }
    // Big flat ears.
    const Region ear = b.paint(1, [=](float u, float v) {
        return scaled(
            v > 0.5f && std::fabs(u - 0.5f) < 0.3f ? rgb(170, 150, 150) : grey, 1.0f + 0.06f * grain(u, v, 4));
    });
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        // The ear joints sit at 0.85 of head.x, wider than quadruped's own 0.55 placement.
        const V3 base = hc + V3 {side * q.head.x * 0.85f, q.head.y * 0.3f, -q.head.z * 0.25f};
        const int joint = b.joint(i == 0 ? "ear-left" : "ear-right", rig.head, base);
        // One semi-axis is only 0.05, so each ear is a thin plate 0.42 tall, angled slightly back
        // on its side.
        b.ellipsoid(ear, base + V3 {side * 0.22f, -0.1f, -0.08f}, normalize(V3 {side * 0.05f, 0, 1}) * 0.05f, Y * 0.42f,
            normalize(V3 {1, 0, -side * 0.3f}) * 0.3f, 12, 8, [=](V3, float) { return rigid(joint); });
        // The rotation amount takes side's sign, so the two ears swing mirrored; the last value
        // differs per ear.
        b.rotate(joint, {{Y, side * 0.18f, 2, float(i)}});
    }
    // The amounts grow toward the tip and the last values step by -0.6, so the trunk motion
    // travels down its length.
    b.rotate(trunk[0], {{X, 0.05f, 1, 0.0f}});
    b.rotate(trunk[1], {{X, 0.12f, 1, -0.6f}, {Y, 0.08f, 1, 0.0f}});
    b.rotate(trunk[2], {{X, 0.16f, 1, -1.2f}});
    b.rotate(trunk[3], {{X, 0.22f, 1, -1.8f}});
    return b.finish();
}

Model hippo()
{
    const Rgba skin = rgb(132, 112, 128), pink = rgb(214, 156, 160), dark = rgb(96, 80, 96);
    Quad q;
    q.length = 1.9f, q.girth = 0.45f, q.width = 0.46f, q.height = 0.72f, q.leg_r = 0.14f, q.leg_place = 0.3f;
    q.head = {0.3f, 0.26f, 0.3f}, q.neck_len = 0.25f, q.neck_rise = 5.0f, q.neck_r = 0.36f;
    // nose is false because the nostrils below replace the single nose.
    q.snout_len = 0.3f, q.snout_r = 0.28f, q.snout_drop = 0.35f, q.nose = false;
    q.ears = Ears::Round, q.ear_size = 0.08f, q.ear_width = 0.05f, q.ear_tilt = 20.0f, q.eye_r = 0.045f;
    q.tail_len = 0.18f, q.tail_r = 0.05f, q.tail_tip_r = 0.02f, q.tail_from = -70.0f, q.tail_to = -70.0f;
    q.look.body = belly(skin, pink, 0.16f);
    q.look.head = belly(skin, pink, 0.2f);
    q.look.snout = [=](float u, float) { return std::fabs(u - 0.75f) < 0.22f ? pink : skin; };
    q.look.leg = banded(skin, dark, 0.88f);
    q.look.ear = fur(dark);
    q.look.tail = fur(skin);
    Builder b(4.0f);
    const QuadRig rig = quadruped(b, q);
    // Nostrils on top of the broad muzzle, eyes set high.
    const Region nostril = b.paint(1, solid(rgb(50, 34, 44)));
    for (float side : {1.0f, -1.0f}) {
        // The nostrils are pulled 0.12 back from the snout tip and raised 0.55 of snout_r, so they
        // sit on top of the muzzle.
        b.ellipsoid(nostril, rig.snout_tip + V3 {side * 0.1f, q.snout_r * 0.55f, -0.12f}, {0.04f, 0.025f, 0.03f}, 8, 5,
            rig.head);
    }
    return b.finish();
}

Model camel()
{
    const Rgba sand = rgb(204, 164, 108), light = rgb(230, 202, 156), dark = rgb(150, 114, 70);
    Quad q;
    q.length = 1.4f, q.girth = 0.3f, q.width = 0.26f, q.height = 1.35f, q.leg_r = 0.065f, q.leg_place = 0.33f;
    // The long, steep neck (0.75 at 55 degrees) lifts the small head well above the tall body.
    q.head = {0.12f, 0.12f, 0.16f}, q.neck_len = 0.75f, q.neck_rise = 55.0f, q.neck_r = 0.1f;
    q.snout_len = 0.2f, q.snout_r = 0.085f, q.snout_drop = 0.15f;
    q.ears = Ears::Round, q.ear_size = 0.07f, q.ear_width = 0.03f, q.ear_tilt = 40.0f, q.eye_r = 0.03f;
    q.tail_len = 0.4f, q.tail_r = 0.03f, q.tail_tip_r = 0.02f, q.tail_from = -80.0f, q.tail_to = -85.0f;
    q.look.body = belly(sand, light, 0.15f);
    q.look.head = fur(sand);
    q.look.snout = fur(light);
    // Each leg has one dark ring at mid-v and a dark end band above 0.92; the rest is sand.
    q.look.leg = [=](float, float v) { return v > 0.45f && v < 0.55f ? dark : (v > 0.92f ? dark : sand); };
    q.look.ear = fur(dark);
    q.look.tail = banded(sand, dark, 0.7f);
    Builder b(4.0f);
    const QuadRig rig = quadruped(b, q);
    // One hump.
    const Region hump = b.paint(1, fur(sand, 0.08f));
    // The hump sits on top of the body at 0.75 of the girth, bound to the body joint like the
    // torso.
    b.ellipsoid(hump, rig.centre + V3 {0, q.girth * 0.75f, -0.02f}, {0.2f, 0.3f, 0.33f}, 14, 8, rig.body);
    return b.finish();
}

Model goat()
{
    const Rgba white = rgb(236, 230, 218), shade = rgb(196, 188, 174), horn = rgb(120, 110, 96);
    Quad q;
    q.length = 0.95f, q.girth = 0.2f, q.width = 0.17f, q.height = 0.62f, q.leg_r = 0.045f;
    q.head = {0.1f, 0.11f, 0.13f}, q.neck_len = 0.26f, q.neck_rise = 50.0f, q.neck_r = 0.08f;
    q.snout_len = 0.12f, q.snout_r = 0.06f, q.snout_drop = 0.2f;
    // ear_tilt keeps its default because floppy ears ignore it.
    q.ears = Ears::Floppy, q.ear_size = 0.12f, q.ear_width = 0.04f, q.eye_r = 0.024f;
    q.tail_len = 0.1f, q.tail_r = 0.03f, q.tail_tip_r = 0.015f, q.tail_from = 50.0f, q.tail_to = 70.0f;
    q.look.body = [=](float u, float v) { return scaled(white, 1.0f + 0.14f * grain(u, v, 5)); };
    q.look.head = fur(white);
    q.look.snout = fur(shade);
    q.look.leg = banded(white, rgb(70, 62, 56), 0.9f);
    q.look.ear = fur(shade);
    q.look.tail = fur(white);
    q.look.nose = rgb(90, 80, 80);
    q.look.eye = rgb(190, 150, 40);
    Builder b(4.0f);
    const QuadRig rig = quadruped(b, q);
    const V3 hc = rig.head_centre;
    // Horns sweeping back and a beard.
    const Region horns = b.paint(1, banded(horn, rgb(80, 74, 64), 0.8f));
    for (float side : {1.0f, -1.0f}) {
        // Each horn path starts 75 degrees up and bends back to -10 degrees, heading backwards.
        // Five steps give six points.
        const auto path = bent_path(hc + V3 {side * 0.05f, q.head.y * 0.7f, 0.02f}, 0.22f, 75.0f, -10.0f, 5, -1.0f);
        std::vector<Builder::TubePoint> points;
        for (size_t k = 0; k < path.size(); ++k) {
            // The division uses the point count rather than count - 1, so the radius never reaches
            // zero. The last point gets 0.028 / 6, about 0.0047, plus the 0.002 below.
            const float r = 0.028f * (1.0f - float(k) / float(path.size()));
            // Each point is shifted outward by 0.02 per step, so the horns spread apart as they
            // sweep back.
            points.push_back({path[k] + V3 {side * 0.02f * float(k), 0, 0}, r + 0.002f, r + 0.002f, rigid(rig.head)});
        }
        b.tube(horns, points, 8, X, false, false);
    }
    const Region beard = b.paint(1, fur(shade));
    // The beard hangs from just under the snout tip, 0.08 back toward the throat.
    const V3 chin = rig.snout_tip + V3 {0, -q.snout_r * 0.6f, -0.08f};
    b.tube(beard,
        {{chin, 0.025f, 0.015f, rigid(rig.head)}, {chin + V3 {0, -0.07f, -0.01f}, 0.02f, 0.012f, rigid(rig.head)},
            {chin + V3 {0, -0.12f, -0.02f}, 0.003f, 0.003f, rigid(rig.head)}},
        8, X, false, false);
    return b.finish();
}

Model gorilla()
{
    const Rgba black = rgb(44, 42, 44), silver = rgb(132, 130, 128), face = rgb(66, 60, 60);
    Quad q;
    // The 38-degree pitch raises the front of the body. Front and hind leg tops then sit at
    // different heights, so the front limbs come out longer.
    q.length = 0.95f, q.girth = 0.34f, q.width = 0.32f, q.pitch = radians(38.0f), q.height = 0.62f;
    // Front limbs are thicker than the hind ones. A 0.85 spread places the limbs out near the
    // sides of the wide body.
    q.leg_r = 0.1f, q.front_leg_r = 0.13f, q.leg_place = 0.36f, q.leg_spread = 0.85f;
    q.head = {0.17f, 0.19f, 0.16f}, q.neck_len = 0.1f, q.neck_rise = 30.0f, q.neck_r = 0.2f;
    q.snout_len = 0.06f, q.snout_r = 0.11f, q.snout_drop = 0.35f;
    q.ears = Ears::Round, q.ear_size = 0.06f, q.ear_width = 0.035f, q.ear_tilt = 80.0f, q.eye_r = 0.026f;
    // With a zero tail_len, quadruped builds no tail and its tail joints stay at -1.
    q.tail_len = 0.0f;
    q.look.body = [=](float u, float v) {
        // The silver saddle runs along u = 0.25, opposite the underside, between v 0.12 and 0.62.
        const bool saddle = std::fabs(u - 0.25f) < 0.2f && v < 0.62f && v > 0.12f;
        return scaled(saddle ? silver : black, 1.0f + 0.18f * grain(u, v, 4));
    };
    q.look.head = [=](float u, float v) {
        return (v > 0.62f && std::fabs(u - 0.75f) < 0.3f) ? face : scaled(black, 1.0f + 0.15f * grain(u, v, 3));
    };
    q.look.snout = fur(face, 0.05f);
    q.look.leg = [=](float u, float v) { return v > 0.9f ? face : scaled(black, 1.0f + 0.18f * grain(u, v, 2)); };
    q.look.ear = fur(face);
    q.look.tail = fur(black);
    q.look.nose = rgb(30, 26, 26);
    q.look.eye = rgb(70, 40, 20);
    Builder b(4.0f);
    const QuadRig rig = quadruped(b, q);
    // A heavy brow ridge over the eyes and the crest on top.
    const Region brow = b.paint(1, fur(black, 0.1f));
    // The brow ridge sits forward and up on the head, at 0.62 of head.z and 0.48 of head.y.
    b.ellipsoid(
        brow, rig.head_centre + V3 {0, q.head.y * 0.48f, q.head.z * 0.62f}, {0.15f, 0.045f, 0.06f}, 12, 6, rig.head);
    // The crest sits high on the head, at 0.85 of head.y and slightly behind centre.
    b.ellipsoid(brow, rig.head_centre + V3 {0, q.head.y * 0.85f, -0.02f}, {0.08f, 0.1f, 0.13f}, 10, 6, rig.head);
    return b.finish();
}

// --- Sea and sky -------------------------------------------------------------

Model seal()
{
    // The seal builds its own skeleton and body tube instead of using quadruped.
    const Rgba grey = rgb(120, 124, 128), light = rgb(188, 190, 186), spot = rgb(70, 72, 78);
    Builder b(4.0f);
    const int root = b.joint("root", -1, {0, 0, 0});
    const int hips = b.joint("hips", root, {0, 0.16f, -0.35f});
    const int chest = b.joint("chest", root, {0, 0.2f, 0.2f});
    const int neck = b.joint("neck", chest, {0, 0.3f, 0.42f});
    const int head = b.joint("head", neck, {0, 0.5f, 0.5f});
    const int tail = b.joint("tail", hips, {0, 0.12f, -0.7f});
    const Painter spotted = [=](float u, float v) {
        const float d = std::fabs(u - 0.75f);
        Rgba c = mix(grey, light, 1.0f - smooth(0.12f, 0.22f, d));
        const float sx = u * 14.0f, sy = v * 9.0f;
        // The spots sit on a grid of 14 by 9 cells, with every other row shifted half a cell. fx
        // and fy are offsets from the cell centre, each in [-0.5, 0.5).
        const float fx = frac(sx + 0.5f * std::floor(sy)) - 0.5f, fy = frac(sy) - 0.5f;
        // The grain for the threshold is sampled at the cell corner, so each spot keeps one size
        // while the size varies from cell to cell. d > 0.15 keeps spots off the pale belly.
        if (d > 0.15f && fx * fx + fy * fy < 0.05f + 0.03f * grain(std::floor(sx) / 14.0f, std::floor(sy) / 9.0f, 1))
            c = spot;
        return scaled(c, 1.0f + 0.06f * grain(u, v, 2));
    };
    // The chain order runs from the back to the front, matching the spine points, so t = 0 binds
    // to the tail and t = 1 to the neck.
    const int chain[4] = {tail, hips, chest, neck};
    // The body lies on the floor and rises into the neck.
    const std::vector<V3> spine = {{0, 0.1f, -0.8f}, {0, 0.14f, -0.6f}, {0, 0.18f, -0.35f}, {0, 0.2f, -0.05f},
        {0, 0.22f, 0.2f}, {0, 0.3f, 0.38f}, {0, 0.42f, 0.48f}, {0, 0.52f, 0.52f}};
    // One radius per spine point, so the two arrays must stay the same length.
    const float radii[] = {0.04f, 0.1f, 0.17f, 0.2f, 0.19f, 0.14f, 0.11f, 0.1f};
    std::vector<Builder::TubePoint> points;
    for (size_t k = 0; k < spine.size(); ++k) {
        const float t = float(k) / float(spine.size() - 1);
        const float r = radii[k];
        V3 at = spine[k];
        // Each point is raised to at least 0.9 of its radius so the tube cannot sink below the
        // floor.
        at.y = std::fmax(at.y, r * 0.9f);
        // The first radius is 10% larger than the second, so the body is a little wider than it is
        // tall.
        points.push_back({at, r * 1.1f, r, chain_binding(chain, 4, t)});
    }
    b.tube(b.paint(2, spotted), points, 16, X, true, false);
    // The head centre is fixed just past the last spine point at (0, 0.52, 0.52).
    const V3 hc = {0, 0.57f, 0.56f};
    b.ellipsoid(b.paint(1, fur(grey, 0.06f)), hc, {0.1f, 0.095f, 0.12f}, 14, 10, head);
    b.ellipsoid(b.paint(1, fur(light, 0.06f)), hc + V3 {0, -0.03f, 0.1f}, {0.06f, 0.05f, 0.07f}, 10, 8, head);
    b.ellipsoid(b.paint(1, solid(rgb(30, 26, 26))), hc + V3 {0, -0.01f, 0.17f}, {0.02f, 0.015f, 0.012f}, 8, 5, head);
    const Region eye = b.paint(1, eye_paint(rgb(24, 18, 14)));
    for (float side : {1.0f, -1.0f}) {
        b.ellipsoid(eye, hc + V3 {side * 0.055f, 0.035f, 0.08f}, {0.03f, 0.03f, 0.03f}, 10, 6, head);
    }
    // Fore flippers and the rear flippers together.
    const Region flipper = b.paint(1, fur(spot, 0.08f));
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        // The fore flipper joints are children of the chest. The rear flippers made below reuse
        // the tail joint and get no joints of their own.
        const int f = b.joint(i == 0 ? "flipper-left" : "flipper-right", chest, {side * 0.17f, 0.12f, 0.22f});
        b.ellipsoid(flipper, {side * 0.24f, 0.05f, 0.26f}, normalize(V3 {side, -0.4f, 0.2f}) * 0.12f, Z * 0.06f,
            Y * 0.02f, 10, 6, [=](V3, float) { return rigid(f); });
        b.rotate(f, {{Z, side * 0.15f, 2, 0.0f}});
        // The rear flippers fan out behind the last spine point, angled out on each side.
        b.ellipsoid(flipper, {side * 0.06f, 0.05f, -0.88f}, normalize(V3 {side * 0.6f, 0, -1}) * 0.13f,
            normalize(V3 {1, 0, side * 0.6f}) * 0.06f, Y * 0.02f, 10, 6, [=](V3, float) { return rigid(tail); });
    }
    b.breathe(chest, {0.02f, 0.03f, 0.0f}, 2, 0.0f);
    b.rotate(neck, {{X, 0.05f, 1, 0.0f}});
    b.rotate(head, {{X, 0.08f, 1, 1.0f}, {Y, 0.2f, 1, 0.0f}});
    b.rotate(tail, {{X, 0.12f, 2, 0.0f}});
    return b.finish();
}

Model dolphin()
{
    const Rgba blue = rgb(98, 124, 150), light = rgb(214, 222, 226), dark = rgb(70, 90, 112);
    Builder b(3.0f);
    const int root = b.joint("root", -1, {0, 0, 0});
    const int body = b.joint("body", root, {0, 0.35f, 0.0f});
    const int tail1 = b.joint("tail-1", body, {0, 0.36f, -0.35f});
    const int tail2 = b.joint("tail-2", tail1, {0, 0.38f, -0.7f});
    const int head = b.joint("head", body, {0, 0.36f, 0.35f});
    const int chain[4] = {tail2, tail1, body, head};
    const std::vector<V3> spine = {{0, 0.38f, -0.95f}, {0, 0.37f, -0.8f}, {0, 0.36f, -0.55f}, {0, 0.35f, -0.25f},
        {0, 0.35f, 0.05f}, {0, 0.36f, 0.3f}, {0, 0.36f, 0.5f}, {0, 0.34f, 0.62f}, {0, 0.32f, 0.72f}, {0, 0.31f, 0.82f}};
    // One radius per spine point: thin at the tail, thickest mid-body, narrowing into the beak.
    const float radii[] = {0.03f, 0.06f, 0.11f, 0.16f, 0.18f, 0.16f, 0.12f, 0.06f, 0.04f, 0.03f};
    std::vector<Builder::TubePoint> points;
    for (size_t k = 0; k < spine.size(); ++k) {
        const float t = float(k) / float(spine.size() - 1);
        // The second radius is 5% larger than the first, so this tube is slightly stretched one
        // way.
        points.push_back({spine[k], radii[k], radii[k] * 1.05f, chain_binding(chain, 4, t)});
    }
    const Painter skin = [=](float u, float v) {
        // u = 0 is the underside of this tube.
        const float d = std::fmin(u, 1.0f - u);
        // Light within 0.18 of the underside, dark beyond 0.38, and blue between.
        Rgba c = d < 0.18f ? light : (d > 0.38f ? dark : blue);
        // A thin dark ring at v 0.72 to 0.74 marks a line partway along the body.
        if (v > 0.72f && v < 0.74f) c = dark;
        return scaled(c, 1.0f + 0.04f * grain(u, v, 1));
    };
    b.tube(b.paint(2, skin), points, 16, X, true, true);
    const Region eye = b.paint(1, eye_paint(rgb(20, 20, 24)));
    for (float side : {1.0f, -1.0f}) {
        b.ellipsoid(eye, {side * 0.1f, 0.4f, 0.5f}, {0.022f, 0.022f, 0.022f}, 8, 6, head);
    }
    const Region fin = b.paint(1, fur(dark, 0.05f));
    // Dorsal fin, swept back.
    b.tube(fin,
        {{{0, 0.5f, 0.05f}, 0.1f, 0.02f, rigid(body)}, {{0, 0.6f, -0.04f}, 0.06f, 0.014f, rigid(body)},
            {{0, 0.66f, -0.14f}, 0.005f, 0.005f, rigid(body)}},
        8, Z, false, false);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        // The fin joints hang from the body joint and only these fins get a rotation. The flukes
        // in the same loop are bound rigidly to tail-2.
        const int f = b.joint(i == 0 ? "fin-left" : "fin-right", body, {side * 0.14f, 0.28f, 0.22f});
        b.ellipsoid(fin, {side * 0.22f, 0.22f, 0.16f}, normalize(V3 {side, -0.5f, -0.5f}) * 0.12f,
            normalize(V3 {0, 0.3f, 1}) * 0.04f, Y * 0.012f, 10, 6, [=](V3, float) { return rigid(f); });
        b.rotate(f, {{Z, side * 0.2f, 1, 0.5f}});
        // The flukes spread flat at the tail's end.
        b.ellipsoid(fin, {side * 0.13f, 0.38f, -0.98f}, normalize(V3 {side, 0, -0.45f}) * 0.15f,
            normalize(V3 {0.45f, 0, side}) * 0.06f, Y * 0.015f, 10, 6, [=](V3, float) { return rigid(tail2); });
    }
    b.rotate(tail1, {{X, 0.1f, 1, 0.0f}});
    // The last values differ (0 for tail-1, -0.9 for tail-2), so the two tail joints are not keyed
    // alike.
    b.rotate(tail2, {{X, 0.2f, 1, -0.9f}});
    b.rotate(head, {{X, 0.05f, 1, 0.9f}});
    b.bob(body, {0, 0.03f, 0}, 1, 0.0f);
    return b.finish();
}

Model octopus()
{
    const Rgba red = rgb(204, 84, 66), pale = rgb(240, 186, 160), dark = rgb(150, 54, 44);
    Builder b(4.0f);
    const int root = b.joint("root", -1, {0, 0, 0});
    const int mantle = b.joint("mantle", root, {0, 0.35f, 0});
    const Painter skin = [=](float u, float v) {
        // Round blotches on a loose grid.
        const float gx = u * 16.0f, gy = v * 10.0f;
        // As with the seal's spots, alternate rows shift half a cell, and the threshold grain is
        // sampled per cell.
        const float fx = frac(gx + 0.5f * std::floor(gy)) - 0.5f, fy = frac(gy) - 0.5f;
        const bool blotch
            = fx * fx + fy * fy < 0.06f + 0.04f * grain(std::floor(gx) / 16.0f, std::floor(gy) / 10.0f, 9);
        return scaled(blotch ? dark : red, 1.0f + 0.06f * grain(u, v, 1));
    };
    // The mantle rises up and back over the eyes.
    b.ellipsoid(b.paint(2, skin), {0, 0.48f, -0.1f}, X * 0.26f, normalize(V3 {0, 0.45f, 1}) * 0.24f,
        normalize(V3 {0, 1, -0.45f}) * 0.34f, 16, 12, [=](V3, float) { return rigid(mantle); });
    // A flatter ellipsoid under the mantle forms the base that the arms leave from.
    b.ellipsoid(b.paint(1, skin), {0, 0.26f, 0.02f}, {0.22f, 0.14f, 0.22f}, 14, 8, mantle);
    const Region eye = b.paint(1, eye_paint(rgb(230, 190, 60)));
    for (float side : {1.0f, -1.0f}) {
        b.ellipsoid(eye, {side * 0.14f, 0.34f, 0.14f}, {0.05f, 0.05f, 0.05f}, 10, 6, mantle);
    }
    // Eight arms, curling out along the floor, suckers underneath.
    const Region arm_region = b.paint(1, [=](float u, float v) {
        const float d = std::fmin(u, 1.0f - u);
        if (d < 0.2f) return frac(v * 14.0f) < 0.5f ? pale : mix(pale, red, 0.3f);
        return scaled(red, 1.0f + 0.06f * grain(u, v, 5));
    });
    for (int a = 0; a < 8; ++a) {
        // Adding half a step makes arm 0 leave at 22.5 degrees, so no arm points straight ahead.
        const float heading = (float(a) + 0.5f) / 8.0f * 2.0f * PI;
        const V3 out = {std::sin(heading), 0, std::cos(heading)};
        // `side` is horizontal and perpendicular to the arm's direction. It is used for the
        // sideways sway and as the arm's rotation axis.
        const V3 side = cross(Y, out);
        int joints[3];
        const V3 start = out * 0.12f + V3 {0, 0.2f, 0};
        // Joints sit at 0.12, 0.35 and 0.55 out along the arm, each a child of the one before.
        // Names such as "arm-3-2" are built from the arm index.
        joints[0] = b.joint("arm-" + std::to_string(a + 1) + "-1", mantle, start);
        joints[1] = b.joint("arm-" + std::to_string(a + 1) + "-2", joints[0], out * 0.35f + V3 {0, 0.05f, 0});
        joints[2] = b.joint("arm-" + std::to_string(a + 1) + "-3", joints[1], out * 0.55f + V3 {0, 0.04f, 0});
        std::vector<Builder::TubePoint> points;
        const int steps = 8;
        for (int k = 0; k <= steps; ++k) {
            const float t = float(k) / float(steps);
            // The reach runs from 0.12 at the mantle to 0.67 at the tip.
            const float reach = 0.12f + 0.55f * t;
            // curl is zero until t = 0.6, then rises to 1 at t = 1. It pulls the tip back by 0.12
            // and lifts it by 0.12, which curls it up.
            const float curl = t > 0.6f ? (t - 0.6f) * 2.5f : 0.0f;
            V3 at = out * (reach - 0.12f * curl * curl) + side * (0.06f * std::sin(t * 3.0f + float(a)))
                + V3 {0, 0.2f * (1.0f - t) * (1.0f - t) + 0.045f * (1.0f - t) + 0.12f * curl * curl, 0};
            const float r = 0.06f * (1.0f - t) + 0.012f;
            // The height is clamped to the arm's own radius, so the arm rests on the floor instead
            // of cutting through it.
            at.y = std::fmax(at.y, r);
            points.push_back({at, r, r * 0.85f, chain_binding(joints, 3, t)});
        }
        b.tube(arm_region, points, 8, Y, false, true);
        // The last values step by 0.8 or 0.5 per arm, so the eight arms are not keyed alike.
        b.rotate(joints[1], {{side, 0.12f, 1, 0.8f * float(a)}, {Y, 0.1f, 1, 0.5f * float(a)}});
        b.rotate(joints[2], {{side, 0.22f, 1, 0.8f * float(a) - 0.8f}});
    }
    b.breathe(mantle, {0.04f, 0.05f, 0.04f}, 2, 0.0f);
    return b.finish();
}

Model eagle()
{
    const Rgba brown = rgb(92, 62, 38), dark = rgb(54, 36, 24), white = rgb(246, 244, 238), yellow = rgb(236, 186, 48);
    Builder b(2.4f);
    const int root = b.joint("root", -1, {0, 0, 0});
    const int body = b.joint("body", root, {0, 0.42f, 0});
    const int neck = b.joint("neck", body, {0, 0.6f, 0.1f});
    const int head = b.joint("head", neck, {0, 0.7f, 0.14f});
    const int tail = b.joint("tail", body, {0, 0.3f, -0.2f});
    // Upright body.
    b.ellipsoid(
        b.paint(2, [=](float u, float v) { return scaled(v > 0.85f ? white : brown, 1.0f + 0.15f * grain(u, v, 1)); }),
        {0, 0.45f, 0}, X * 0.15f, normalize(V3 {0, 0.35f, -1}) * 0.14f, normalize(V3 {0, 1, 0.35f}) * 0.26f, 14, 10,
        [=](V3, float) { return rigid(body); });
    const V3 hc = {0, 0.76f, 0.16f};
    b.ellipsoid(b.paint(1, fur(white, 0.05f)), hc, {0.085f, 0.09f, 0.1f}, 12, 8, head);
    // Hooked yellow beak.
    b.tube(b.paint(1, solid(yellow)),
        {{hc + V3 {0, 0.0f, 0.06f}, 0.04f, 0.035f, rigid(head)},
            {hc + V3 {0, -0.005f, 0.12f}, 0.028f, 0.03f, rigid(head)},
            {hc + V3 {0, -0.02f, 0.17f}, 0.015f, 0.02f, rigid(head)},
            {hc + V3 {0, -0.05f, 0.19f}, 0.003f, 0.003f, rigid(head)}},
        8, X, false, false);
    const Region eye = b.paint(1, eye_paint(rgb(200, 150, 30)));
    for (float side : {1.0f, -1.0f}) {
        b.ellipsoid(eye, hc + V3 {side * 0.062f, 0.02f, 0.05f}, {0.018f, 0.018f, 0.018f}, 8, 6, head);
    }
    // White fan tail.
    b.ellipsoid(b.paint(1, fur(white, 0.05f)), {0, 0.22f, -0.28f}, X * 0.1f, Y * 0.02f,
        normalize(V3 {0, -0.8f, -1}) * 0.2f, 10, 6, [=](V3, float) { return rigid(tail); });
    // Wings spread wide, darker at the tips; two joints each so they flex.
    const Region wing = b.paint(2, [=](float u, float v) {
        Rgba c = v > 0.7f ? dark : brown;
        // Thin darker bars fill 12% of each of 12 periods along v.
        if (frac(v * 12.0f) < 0.12f) c = scaled(c, 0.8f);
        return scaled(c, 1.0f + 0.12f * grain(u, v, 3));
    });
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        const int shoulder = b.joint(i == 0 ? "wing-left" : "wing-right", body, {side * 0.1f, 0.55f, 0.02f});
        // The hand joint is a child of the shoulder, and chain_binding blends the wing points
        // between the two.
        const int hand = b.joint(i == 0 ? "hand-left" : "hand-right", shoulder, {side * 0.45f, 0.68f, -0.04f});
        const int chain[2] = {shoulder, hand};
        std::vector<Builder::TubePoint> points;
        const int steps = 6;
        for (int k = 0; k <= steps; ++k) {
            const float t = float(k) / float(steps);
            // The wing rises toward the tip, with a slight droop from the t² term, and sweeps back
            // by 0.1.
            const V3 at = {side * (0.08f + 0.72f * t), 0.55f + 0.22f * t - 0.1f * t * t, 0.0f - 0.1f * t};
            // The first radius shrinks from 0.20 at the root to 0.11 at the tip while the second
            // stays at 0.018, so the section is flat.
            const float chord = 0.18f * (1.0f - 0.5f * t * t) + 0.02f;
            points.push_back({at, chord, 0.018f, chain_binding(chain, 2, t)});
        }
        b.tube(wing, points, 10, Y, false, true);
        b.rotate(shoulder, {{Z, side * 0.22f, 1, 0.0f}});
        // The hand's rotation takes side's sign like the shoulder's, with a different last value.
        b.rotate(hand, {{Z, side * 0.18f, 1, -0.8f}});
    }
    // Yellow legs and talons.
    const Region leg = b.paint(1, banded(brown, yellow, 0.35f));
    for (float side : {1.0f, -1.0f}) {
        // The leg joints hang from the root, not the body.
        const int j = b.joint(side > 0 ? "leg-left" : "leg-right", root, {side * 0.06f, 0.28f, 0.02f});
        b.tube(leg,
            {{{side * 0.06f, 0.3f, 0.02f}, 0.04f, 0.04f, rigid(j)},
                {{side * 0.065f, 0.12f, 0.04f}, 0.018f, 0.018f, rigid(j)},
                {{side * 0.07f, 0.0f, 0.06f}, 0.018f, 0.018f, rigid(j)}},
            8, Z, false, false);
        // Three toes per foot, splayed by the toe offset and reaching forward 0.08 from the ankle.
        for (float toe : {-0.5f, 0.0f, 0.5f}) {
            const V3 from = {side * 0.07f, 0.012f, 0.06f};
            b.tube(leg,
                {{from, 0.012f, 0.012f, rigid(j)}, {from + V3 {toe * 0.05f, 0.0f, 0.06f}, 0.009f, 0.009f, rigid(j)},
                    {from + V3 {toe * 0.06f, -0.005f, 0.08f}, 0.002f, 0.002f, rigid(j)}},
                6, Y, false, false);
        }
    }
    b.breathe(body, {0.02f, 0.02f, 0.02f}, 1, 0.0f);
    b.rotate(head, {{Y, 0.35f, 1, 0.0f}, {X, 0.06f, 2, 0.0f}});
    b.rotate(tail, {{X, 0.08f, 1, 0.5f}});
    return b.finish();
}

} // namespace

// Looks up a lowercase name with an exact, case-sensitive comparison and builds that animal fresh
// on each call.
Model build_animal(std::string_view name)
{
    using Maker = Model (*)();
    // Kept in alphabetical order, though the linear lookup below does not depend on the order.
    static constexpr std::pair<std::string_view, Maker> MAKERS[] = {
        {"camel", camel},
        {"cat", cat},
        {"chihuahua", chihuahua},
        {"dolphin", dolphin},
        {"eagle", eagle},
        {"elephant", elephant},
        {"fox", fox},
        {"goat", goat},
        {"gorilla", gorilla},
        {"hippo", hippo},
        {"octopus", octopus},
        {"panda", panda},
        {"seal", seal},
        {"tiger", tiger},
        {"wolf", wolf},
    };
    for (const auto& [known, make] : MAKERS) {
        if (known == name) return make();
    }
    // Any name not in the table ends the process, including an empty name and a differently cased
    // one.
    std::abort();
}

} // namespace quendry::tools::modelgen
