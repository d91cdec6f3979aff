#include "graphics/artwork/rig.hpp"

#include "graphics/artwork/chunks.hpp"
#include "model_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendry::graphics::artwork;

namespace {

void expect_near(const auto& actual, const auto& expected, float eps = 1e-5f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], eps) << "element " << i;
    }
}

NodeRest node_at(Vec3 translation, std::optional<size_t> parent = std::nullopt, Quat rotation = QUAT_IDENTITY,
    Vec3 scale = {1, 1, 1})
{
    return NodeRest {translation, rotation, scale, parent};
}

Mat4 local_of(const NodeRest& n)
{
    return trs_matrix(n.translation, n.rotation, n.scale);
}

// Two joints: joint 0 at the origin, joint 1 at (0, 1, 0) under it.
RiggedModel two_joint_model()
{
    RiggedModel m;
    m.nodes = {node_at({0, 0, 0}), node_at({0, 1, 0}, 0)};
    m.skin_joints = {0, 1};
    m.inverse_bind = {MAT4_IDENTITY, trs_matrix({0, -1, 0}, QUAT_IDENTITY, {1, 1, 1})};
    return m;
}

} // namespace

TEST(Rig, WorldMatricesFollowTheHierarchy)
{
    const float h = std::sqrt(0.5f);
    RiggedModel m;
    m.nodes = {
        node_at({1, 0, 0}, std::nullopt, {0, 0, h, h}),
        node_at({0, 2, 0}, 0, QUAT_IDENTITY, {2, 2, 2}),
        node_at({0, 0, 3}, 1),
        node_at({5, 5, 5}),
    };
    auto world = rest_world_matrices(m);
    ASSERT_EQ(world.size(), 4u);
    EXPECT_EQ(world[0], local_of(m.nodes[0]));
    EXPECT_EQ(world[3], local_of(m.nodes[3]));
    const Mat4 chain = mat4_mul(mat4_mul(local_of(m.nodes[0]), local_of(m.nodes[1])), local_of(m.nodes[2]));
    expect_near(world[2], chain);
    // The grandchild's origin: up 3 in z, scaled by 2, moved up 2, turned a
    // quarter about z, moved along x.
    expect_near(transform_point(world[2], {0, 0, 0}), Vec3 {-1, 0, 6});
}

TEST(Rig, CyclicParentsStayFinite)
{
    RiggedModel m;
    m.nodes = {node_at({1, 0, 0}, 1), node_at({0, 1, 0}, 0), node_at({0, 0, 1}, 2)};
    auto world = rest_world_matrices(m);
    ASSERT_EQ(world.size(), 3u);
    for (const Mat4& w : world) {
        for (float v : w) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
    // The walk from node 0 stops after three steps: 0 -> 1 -> 0 -> 1 ends as
    // a root, and every node keeps the value it was given last.
    const Mat4 l0 = local_of(m.nodes[0]), l1 = local_of(m.nodes[1]), l2 = local_of(m.nodes[2]);
    EXPECT_EQ(world[1], mat4_mul(mat4_mul(l1, l0), l1));
    EXPECT_EQ(world[0], mat4_mul(world[1], l0));
    EXPECT_EQ(world[2], mat4_mul(mat4_mul(mat4_mul(l2, l2), l2), l2));

    // A long chain is walked without deep recursion.
    RiggedModel chain;
    for (size_t i = 0; i < 20000; ++i) {
        chain.nodes.push_back(node_at({0, 0.001f, 0}, i == 0 ? std::nullopt : std::optional<size_t>(i - 1)));
    }
    auto deep = rest_world_matrices(chain);
    EXPECT_NEAR(deep.back()[13], 20.0f, 0.05f);
}

TEST(Rig, LinearBlendSkinning)
{
    RiggedModel m = two_joint_model();
    const float h = std::sqrt(0.5f);
    // Joint 1 turned a quarter about z.
    m.nodes[1].rotation = {0, 0, h, h};
    m.positions = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    m.joints = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    m.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0, 0, 0}};
    auto skinned = rest_positions(m);
    ASSERT_EQ(skinned.size(), 5u);
    // With joint 1: (1, 1) sits 1 to the right of the joint; turned, it lands above it.
    expect_near(skinned[0], Vec3 {0, 2, 0});
    expect_near(skinned[1], Vec3 {1, 1, 0});
    expect_near(skinned[2], Vec3 {0.5f, 1.5f, 0});
    expect_near(skinned[3], Vec3 {0, 0, 0});
    // Weights are not renormalised: a lone 0.5 moves the point half way.
    expect_near(skinned[4], Vec3 {0, 1, 0});
}

namespace {

// Four joints, each a root moving the point by its own amount along its own
// direction (the last one also turned a quarter about z), so that every
// influence leaves its mark on a different part of the sum.
RiggedModel four_joint_model()
{
    const float h = std::sqrt(0.5f);
    RiggedModel m;
    m.nodes
        = {node_at({8, 0, 0}), node_at({0, 4, 0}), node_at({0, 0, 2}), node_at({0, 0, 0}, std::nullopt, {0, 0, h, h})};
    m.skin_joints = {0, 1, 2, 3};
    m.inverse_bind = {MAT4_IDENTITY, MAT4_IDENTITY, MAT4_IDENTITY, MAT4_IDENTITY};
    return m;
}

struct FourInfluenceCase {
    const char* name;
    std::array<uint8_t, 4> joints;
    std::array<float, 4> weights;
    Vec3 expected;
};

} // namespace

TEST(Rig, EveryOneOfFourInfluencesCounts)
{
    // The point (1, 0, 0): joint 0 takes it to (9, 0, 0), joint 1 to
    // (1, 4, 0), joint 2 to (1, 0, 2) and joint 3 (the quarter turn) to
    // (0, 1, 0).
    const FourInfluenceCase cases[] = {
        {"in joint order", {0, 1, 2, 3}, {0.125f, 0.25f, 0.5f, 0.125f}, {0.125f * 9 + 0.25f + 0.5f, 1 + 0.125f, 1}},
        {"joints in another order", {3, 2, 1, 0}, {0.125f, 0.25f, 0.5f, 0.125f},
            {0.25f + 0.5f + 0.125f * 9, 0.125f + 2, 0.5f}},
        {"a zero weight before the last", {0, 1, 2, 3}, {0.25f, 0.25f, 0, 0.5f}, {0.25f * 9 + 0.25f, 1 + 0.5f, 0}},
        {"only the fourth", {2, 2, 2, 3}, {0, 0, 0, 1}, {0, 1, 0}},
        {"only the third", {0, 0, 1, 0}, {0, 0, 1, 0}, {1, 4, 0}},
        {"the same joint twice", {1, 1, 3, 3}, {0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 2 + 0.5f, 0}},
    };
    for (const FourInfluenceCase& c : cases) {
        RiggedModel m = four_joint_model();
        m.positions = {{1, 0, 0}};
        m.joints = {c.joints};
        m.weights = {c.weights};
        auto skinned = rest_positions(m);
        ASSERT_EQ(skinned.size(), 1u) << c.name;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(skinned[0][k], c.expected[k], 1e-5f) << c.name << ", component " << k;
        }
    }
}

TEST(Rig, PosedAtTimeZeroMatchesRestWhenKeysEqualRest)
{
    RiggedModel m = two_joint_model();
    m.positions = {{0, 2, 0}};
    m.joints = {{1, 0, 0, 0}};
    m.weights = {{1, 0, 0, 0}};
    m.clip.duration = 2.0f;
    m.clip.tracks.push_back(
        ClipTrack {{0, 1, 2}, {0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f, 0, 0, 0, 1}, 1, ClipPath::Rotation, false});
    m.clip.tracks.push_back(ClipTrack {{0, 2}, {0, 1, 0, 0, 3, 0}, 1, ClipPath::Translation, false});

    auto rest = rest_positions(m);
    auto posed_zero = skin_vertices(m, skin_matrices(m, pose_world_matrices(m, 0.0f)));
    EXPECT_EQ(posed_zero, rest);

    // At 1 s joint 1 is turned a quarter and lifted to y = 2: the vertex one
    // unit above it swings to its left.
    auto posed = skin_vertices(m, skin_matrices(m, pose_world_matrices(m, 1.0f)));
    expect_near(posed[0], Vec3 {-1, 2, 0});
}

TEST(Rig, SkinMatricesInJointOrder)
{
    RiggedModel m = two_joint_model();
    m.skin_joints = {1, 0};
    auto world = rest_world_matrices(m);
    auto joints = skin_matrices(m, world);
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_EQ(joints[0], mat4_mul(world[1], m.inverse_bind[0]));
    EXPECT_EQ(joints[1], mat4_mul(world[0], m.inverse_bind[1]));
}

TEST(Rig, LoadedFixtureAnimates)
{
    auto model = load_model(quendry::test::make_model_fixture().build());
    ASSERT_TRUE(model);
    auto rest = rest_positions(*model);
    expect_near(rest[2], Vec3 {1, 1, 0});
    // Half way the tip joint has turned a quarter about z.
    auto posed = skin_vertices(*model, skin_matrices(*model, pose_world_matrices(*model, 1.0f)));
    expect_near(posed[2], Vec3 {0, 2, 0});
    expect_near(posed[0], rest[0]);
}

TEST(Rig, PlaceVertices)
{
    const Vec3 points[] = {{1, 0, 0}, {0, 2, 1}};
    // yaw -0.75 cancels the base turn: only scale and offset remain.
    auto framed = place_vertices(points, 2.0f, {0, -1, 0}, -0.75f);
    expect_near(framed[0], Vec3 {2, -1, 0});
    expect_near(framed[1], Vec3 {0, 3, 2});
    // A further quarter turn: x' = sin a z, z' = -sin a x.
    auto turned = place_vertices(points, 1.0f, {0, 0, 0}, float(M_PI) / 2 - 0.75f);
    expect_near(turned[0], Vec3 {0, 0, -1});
    expect_near(turned[1], Vec3 {1, 2, 0});
}

TEST(Rig, IndexChunksDropTheRemainder)
{
    const uint32_t indices[] = {0, 1, 2, 3, 4, 5, 6};
    auto triangles = chunk<3>(std::span<const uint32_t>(indices));
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[1], (std::array<uint32_t, 3> {3, 4, 5}));
    const float weights[] = {1, 0, 0, 0, 0.5f};
    EXPECT_EQ(chunk<4>(std::span<const float>(weights)).size(), 1u);
}
