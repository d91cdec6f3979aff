/*
 * Implements the float vector, quaternion and matrix helpers used by the skinning and camera code.
 * Throughout, element (row, col) of a Mat4 is at col * 4 + row. This keeps trs_matrix, look_at,
 * transform_point and mat4_mul on the same layout.
 */
#include "graphics/artwork/maths.hpp"

#include <algorithm>
#include <cmath>

namespace quendry::graphics::artwork {

namespace {

float dot3(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross3(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalized_if_nonzero(const Vec3& v)
{
    float s = dot3(v, v);
    // The negated test also catches NaN, so a zero or NaN vector comes back unchanged.
    if (!(s > 0.0f)) {
        return v;
    }
    float len = std::sqrt(s);
    return {v[0] / len, v[1] / len, v[2] / len};
}

} // namespace

Quat quat_normalize(const Quat& q)
{
    float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // A zero or NaN length falls back to the identity instead of dividing by zero.
    if (!(s > 0.0f)) {
        return QUAT_IDENTITY;
    }
    float len = std::sqrt(s);
    return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

Quat quat_slerp(const Quat& a, const Quat& b_in, float f)
{
    Quat b = b_in;
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation. Flipping b when the dot product is negative makes the blend
    // take the shorter arc.
    if (d < 0.0f) {
        b = {-b[0], -b[1], -b[2], -b[3]};
        d = -d;
    }
    Quat r {};
    // Nearly equal quaternions have sin(theta) close to 0, so a linear blend is used instead of
    // dividing by it. The final normalize restores unit length.
    if (d > 0.9995f) {
        for (int i = 0; i < 4; ++i) {
            r[i] = a[i] * (1.0f - f) + b[i] * f;
        }
    } else {
        d = std::clamp(d, -1.0f, 1.0f);
        float theta = std::acos(d);
        float sin_theta = std::sin(theta);
        // Example: with theta at 90 degrees and f = 0.5, both weights are sin 45 / sin 90, about
        // 0.707.
        float wa = std::sin((1.0f - f) * theta) / sin_theta;
        float wb = std::sin(f * theta) / sin_theta;
        for (int i = 0; i < 4; ++i) {
            r[i] = a[i] * wa + b[i] * wb;
        }
    }
    return quat_normalize(r);
}

Mat4 trs_matrix(const Vec3& t, const Quat& q, const Vec3& s)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    Mat4 m {};
    // This is the rotation matrix of a unit quaternion with column j multiplied by s[j], that is R
    // x S. For example, an identity rotation with scale 2 and translation (1, 0, 0) puts 2 on the
    // diagonal and 1 in element 12.
    m[0] = (1.0f - 2.0f * (y * y + z * z)) * s[0];
    m[1] = 2.0f * (x * y + z * w) * s[0];
    m[2] = 2.0f * (x * z - y * w) * s[0];
    m[4] = 2.0f * (x * y - z * w) * s[1];
    m[5] = (1.0f - 2.0f * (x * x + z * z)) * s[1];
    m[6] = 2.0f * (y * z + x * w) * s[1];
    m[8] = 2.0f * (x * z + y * w) * s[2];
    m[9] = 2.0f * (y * z - x * w) * s[2];
    m[10] = (1.0f - 2.0f * (x * x + y * y)) * s[2];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1.0f;
    return m;
}

Mat4 look_at(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    // f points toward the target, s points right and u points up. If up is parallel to f, s and u
    // come out zero.
    Vec3 f = normalized_if_nonzero({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    Vec3 s = normalized_if_nonzero(cross3(f, up));
    Vec3 u = cross3(s, f);
    // The rows of the view rotation are s, u and -f, stored column-major. The last column moves
    // the eye to the origin.
    return {
        s[0],
        u[0],
        -f[0],
        0.0f, //
        s[1],
        u[1],
        -f[1],
        0.0f, //
        s[2],
        u[2],
        -f[2],
        0.0f, //
        -dot3(s, eye),
        -dot3(u, eye),
        dot3(f, eye),
        1.0f,
    };
}

Vec3 transform_point(const Mat4& m, const Vec3& p)
{
    return {
        m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
        m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
        m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14],
    };
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b)
{
    Mat4 r {};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Each entry is a row of a times a column of b. In mat4_mul(view, model), the
                // model matrix is applied to points first.
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

} // namespace quendry::graphics::artwork
