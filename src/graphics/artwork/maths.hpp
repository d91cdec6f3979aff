#pragma once

#include <array>

namespace quendry::graphics::artwork {

// Everything is 32-bit float. Matrices are 4x4 column-major (the glTF layout:
// elements 12, 13, 14 hold the translation) and transform column vectors.
// Quaternions are x, y, z, w as glTF stores them.
using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;
using Mat4 = std::array<float, 16>;

inline constexpr Quat QUAT_IDENTITY = {0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Mat4 MAT4_IDENTITY = {
    1.0f, 0.0f, 0.0f, 0.0f, //
    0.0f, 1.0f, 0.0f, 0.0f, //
    0.0f, 0.0f, 1.0f, 0.0f, //
    0.0f, 0.0f, 0.0f, 1.0f, //
};

// A unit quaternion; the zero quaternion becomes the identity.
Quat quat_normalize(const Quat& q);
// Spherical interpolation from a to b at f in [0, 1], always the short way.
Quat quat_slerp(const Quat& a, const Quat& b, float f);
// T x R x S.
Mat4 trs_matrix(const Vec3& translation, const Quat& rotation, const Vec3& scale);
// Right-handed view matrix; the camera looks along -z of its own frame.
Mat4 look_at(const Vec3& eye, const Vec3& target, const Vec3& up);
// M x (p, 1) without the fourth row: every matrix here is affine.
Vec3 transform_point(const Mat4& m, const Vec3& p);
// A x B.
Mat4 mat4_mul(const Mat4& a, const Mat4& b);

} // namespace quendry::graphics::artwork
