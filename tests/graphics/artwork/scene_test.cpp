// Scene preparation and frame drawing on the embedded animals.
#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/rig.hpp"
#include "graphics/artwork/scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace quendry::graphics::artwork;

namespace {

RiggedModel load(std::string_view name)
{
    auto bytes = embedded_model(name);
    EXPECT_TRUE(bytes);
    auto model = load_model(*bytes);
    EXPECT_TRUE(model);
    return std::move(*model);
}

struct Bounds {
    Vec3 lo, hi;
};

// The placed rest pose, before any turn.
Bounds placed_bounds(const Scene& scene)
{
    constexpr float INF = std::numeric_limits<float>::infinity();
    Bounds b {{INF, INF, INF}, {-INF, -INF, -INF}};
    for (const Vec3& p : rest_positions(scene.model)) {
        for (int k = 0; k < 3; ++k) {
            const float q = p[k] * scene.fit_scale + scene.fit_offset[k];
            b.lo[k] = std::min(b.lo[k], q);
            b.hi[k] = std::max(b.hi[k], q);
        }
    }
    return b;
}

} // namespace

TEST(Scene, OnlyExactNamesPrepare)
{
    for (const char* name : {"Panda", " panda", "panda ", "", "unicorn"}) {
        EXPECT_FALSE(prepare_scene(name)) << name;
        EXPECT_FALSE(embedded_model(name)) << name;
    }
    EXPECT_TRUE(prepare_scene("panda"));
}

TEST(Scene, SizeFactorsComeFromTheTable)
{
    EXPECT_EQ(size_factor("elephant"), 1.20f);
    EXPECT_EQ(size_factor("chihuahua"), 0.31f);
    EXPECT_EQ(size_factor("unicorn"), 0.90f);
    for (std::string_view name : ANIMAL_NAMES) {
        EXPECT_TRUE(std::ranges::any_of(ANIMAL_SCALES, [&](const AnimalScale& row) { return row.name == name; }))
            << name;
    }
}

TEST(Scene, EveryAnimalStandsOnTheFloorAtItsOwnSizeInASymmetricWindow)
{
    for (std::string_view name : ANIMAL_NAMES) {
        SCOPED_TRACE(name);
        auto scene = prepare_scene(name);
        ASSERT_TRUE(scene);
        const Bounds b = placed_bounds(*scene);
        EXPECT_NEAR(b.lo[1], 0.0f, 1e-5f);
        const float largest = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
        EXPECT_NEAR(largest, size_factor(name), 1e-4f);
        EXPECT_NEAR(b.lo[0] + b.hi[0], 0.0f, 1e-5f);
        EXPECT_NEAR(b.lo[2] + b.hi[2], 0.0f, 1e-5f);
        EXPECT_EQ(scene->frame.x, -scene->frame.w / 2.0f);
        EXPECT_GT(scene->frame.w, 0.0f);
        EXPECT_GT(scene->frame.h, 0.0f);
    }
}

TEST(Scene, TheChihuahuaIsAboutAQuarterOfTheElephant)
{
    auto chihuahua = prepare_scene("chihuahua");
    auto elephant = prepare_scene("elephant");
    ASSERT_TRUE(chihuahua && elephant);
    const Bounds c = placed_bounds(*chihuahua), e = placed_bounds(*elephant);
    const float ratio = std::max({c.hi[0] - c.lo[0], c.hi[1] - c.lo[1], c.hi[2] - c.lo[2]})
        / std::max({e.hi[0] - e.lo[0], e.hi[1] - e.lo[1], e.hi[2] - e.lo[2]});
    EXPECT_NEAR(ratio, 0.31f / 1.20f, 1e-3f);
    // Same camera, same floor.
    EXPECT_EQ(chihuahua->view, elephant->view);
    EXPECT_NEAR(c.lo[1], e.lo[1], 1e-5f);
}

TEST(Scene, AModelWithoutExtentOrFactorYieldsNothing)
{
    RiggedModel flat = load("cat");
    std::ranges::fill(flat.positions, Vec3 {0.3f, 0.3f, 0.3f});
    EXPECT_FALSE(prepare_scene_from_model(std::move(flat), 0.75f));
    for (float factor :
        {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(prepare_scene_from_model(load("cat"), factor)) << factor;
    }
    RiggedModel empty = load("cat");
    empty.positions.clear();
    empty.uvs.clear();
    empty.joints.clear();
    empty.weights.clear();
    empty.indices.clear();
    EXPECT_FALSE(prepare_scene_from_model(std::move(empty), 0.75f));
}

TEST(Scene, AClipOfNoDurationIsFramedInItsFirstPose)
{
    RiggedModel still = load("tiger");
    still.clip.duration = 0.0f;
    auto framed = prepare_scene_from_model(still, 1.1f);
    ASSERT_TRUE(framed);

    // The window of the pose at time 0 alone, over the 36 turns.
    const auto posed = skin_vertices(still, skin_matrices(still, pose_world_matrices(still, 0.0f)));
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
    for (int i = 0; i < 36; ++i) {
        const float a = (float(i) / 36.0f) * 2.0f * std::numbers::pi_v<float>;
        for (const Vec3& p : posed) {
            const Vec3 q = {p[0] * framed->fit_scale + framed->fit_offset[0],
                p[1] * framed->fit_scale + framed->fit_offset[1], p[2] * framed->fit_scale + framed->fit_offset[2]};
            const auto v = project_point(
                framed->view, {std::sin(a) * q[2] + std::cos(a) * q[0], q[1], std::cos(a) * q[2] - std::sin(a) * q[0]});
            if (!v.visible) continue;
            lo_x = std::min(lo_x, v.sx), hi_x = std::max(hi_x, v.sx);
            lo_y = std::min(lo_y, v.sy), hi_y = std::max(hi_y, v.sy);
        }
    }
    const float half = std::max(std::fabs(lo_x), std::fabs(hi_x)) + 0.036f;
    EXPECT_FLOAT_EQ(framed->frame.x, -half);
    EXPECT_FLOAT_EQ(framed->frame.y, lo_y - 0.036f);
    EXPECT_FLOAT_EQ(framed->frame.h, hi_y - lo_y + 0.072f);

    // The moving clip needs a wider window than its first pose.
    auto moving = prepare_scene_from_model(load("tiger"), 1.1f);
    ASSERT_TRUE(moving);
    EXPECT_NE(moving->frame, framed->frame);
}

TEST(Scene, AFrameIsDrawnWithTheThreeQuarterTurn)
{
    auto scene = prepare_scene("fox");
    ASSERT_TRUE(scene);
    Framebuffer drawn = framebuffer_new(160, 120);
    drawn.color.assign(drawn.color.size(), 77); // cleared first
    render_frame(*scene, drawn, 0.0f, 0.0f);

    // Posed at time 0, placed and turned by 0.75 radians by hand.
    std::vector<Vec3> turned;
    const float a = 0.75f;
    for (const Vec3& p :
        skin_vertices(scene->model, skin_matrices(scene->model, pose_world_matrices(scene->model, 0.0f)))) {
        const Vec3 q = {p[0] * scene->fit_scale + scene->fit_offset[0], p[1] * scene->fit_scale + scene->fit_offset[1],
            p[2] * scene->fit_scale + scene->fit_offset[2]};
        turned.push_back({std::sin(a) * q[2] + std::cos(a) * q[0], q[1], std::cos(a) * q[2] - std::sin(a) * q[0]});
    }
    Framebuffer expected = framebuffer_new(160, 120);
    rasterize_triangles(
        expected, turned, scene->model.uvs, scene->model.indices, scene->model.texture, scene->view, scene->frame);
    size_t differing = 0, covered = 0;
    for (size_t i = 0; i < 160 * 120; ++i) {
        differing += drawn.color[i * 4 + 3] != expected.color[i * 4 + 3];
        covered += expected.color[i * 4 + 3] != 0;
    }
    EXPECT_GT(covered, 2000u);
    // Rounding of the two turn formulas may move an edge pixel or two.
    EXPECT_LE(differing, 8u);
    // Not the unturned animal.
    Framebuffer unturned = framebuffer_new(160, 120);
    render_frame(*scene, unturned, 0.0f, -0.75f);
    size_t moved = 0;
    for (size_t i = 0; i < 160 * 120; ++i)
        moved += unturned.color[i * 4 + 3] != expected.color[i * 4 + 3];
    EXPECT_GT(moved, 200u);
}
