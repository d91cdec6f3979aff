#include "graphics/artwork/maths.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendry::graphics::artwork;

namespace {

constexpr float EPS = 1e-6f;

void expect_near(const auto& actual, const auto& expected, float eps = EPS)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], eps) << "element " << i;
    }
}

} // namespace

TEST(Maths, QuatNormalize)
{
    EXPECT_EQ(quat_normalize({0, 0, 0, 0}), (Quat {0, 0, 0, 1}));
    EXPECT_EQ(quat_normalize({0, 0, 0, -3}), (Quat {0, 0, 0, -1}));
    expect_near(quat_normalize({1, 1, 1, 1}), Quat {0.5f, 0.5f, 0.5f, 0.5f});
}

TEST(Maths, SlerpTakesTheShortWay)
{
    const Quat q = quat_normalize({0.1f, 0.2f, 0.3f, 0.9f});
    const Quat neg = {-q[0], -q[1], -q[2], -q[3]};
    expect_near(quat_slerp(q, neg, 0.5f), q);

    // Half of a quarter turn about z is an eighth of a turn, and it stays
    // an eighth when the end is given as its negation.
    const float h = std::sqrt(0.5f);
    const Quat quarter = {0, 0, h, h};
    const Quat eighth = {0, 0, std::sin(float(M_PI) / 8), std::cos(float(M_PI) / 8)};
    expect_near(quat_slerp({0, 0, 0, 1}, quarter, 0.5f), eighth);
    expect_near(quat_slerp({0, 0, 0, 1}, {0, 0, -h, -h}, 0.5f), eighth);
    expect_near(quat_slerp({0, 0, 0, 1}, quarter, 0.0f), Quat {0, 0, 0, 1});
    expect_near(quat_slerp({0, 0, 0, 1}, quarter, 1.0f), quarter);
}

TEST(Maths, SlerpOfNearlyEqualQuaternionsIsLinearThenNormalised)
{
    // Dot product 0.9996: above the threshold, so a plain blend.
    const Quat a = {0, 0, 0, 1};
    const float w = 0.9996f;
    const Quat b = {0, 0, std::sqrt(1 - w * w), w};
    const Quat blend = quat_normalize({0, 0, b[2] * 0.25f, 0.75f + w * 0.25f});
    expect_near(quat_slerp(a, b, 0.25f), blend);
}

TEST(Maths, TrsMatrix)
{
    const Mat4 m = trs_matrix({1, 2, 3}, {0, 0, 0, 1}, {2, 2, 2});
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[5], 2);
    EXPECT_EQ(m[10], 2);
    EXPECT_EQ(m[15], 1);
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[13], 2);
    EXPECT_EQ(m[14], 3);

    // A quarter turn about z after scaling x by 2, then moved: (1, 0, 0)
    // becomes (0, 2, 0) + t.
    const float h = std::sqrt(0.5f);
    const Mat4 r = trs_matrix({10, 0, 0}, {0, 0, h, h}, {2, 1, 1});
    expect_near(transform_point(r, {1, 0, 0}), Vec3 {10, 2, 0});
    expect_near(transform_point(r, {0, 1, 0}), Vec3 {9, 0, 0});
}

TEST(Maths, LookAt)
{
    const Mat4 view = look_at({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
    expect_near(transform_point(view, {0, 0, 0}), Vec3 {0, 0, -1});
    // From the side: the target is still straight ahead.
    const Mat4 side = look_at({3, 0, 0}, {0, 0, 0}, {0, 1, 0});
    expect_near(transform_point(side, {0, 0, 0}), Vec3 {0, 0, -3});
    expect_near(transform_point(side, {0, 1, 0}), Vec3 {0, 1, -3});
}

TEST(Maths, TransformPointIgnoresTheFourthRow)
{
    Mat4 m = MAT4_IDENTITY;
    m[3] = 5;
    m[15] = 9;
    m[12] = 1;
    expect_near(transform_point(m, {1, 2, 3}), Vec3 {2, 2, 3});
}

TEST(Maths, Mat4MulOrder)
{
    const Mat4 move = trs_matrix({1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1});
    const Mat4 grow = trs_matrix({0, 0, 0}, {0, 0, 0, 1}, {3, 3, 3});
    // move x grow scales first, then moves.
    expect_near(transform_point(mat4_mul(move, grow), {1, 0, 0}), Vec3 {4, 0, 0});
    expect_near(transform_point(mat4_mul(grow, move), {1, 0, 0}), Vec3 {6, 0, 0});
    EXPECT_EQ(mat4_mul(MAT4_IDENTITY, move), move);
}
