#pragma once
// The game's only door to glm. Everything that needs vectors, quaternions or
// matrices includes this header and uses the names below, never glm's
// quaternion constructor or its look-at, axis and Euler helpers directly:
// glm takes quaternions as (w, x, y, z) while our records and files use
// (x, y, z, w), and several glm helpers follow other conventions than the game.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>

namespace math {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;
using Quat = glm::quat;

// Degrees per radian as the game's files and editors use it (not 180/pi).
constexpr float kDegreesPerRadian = 57.2958f;

inline float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

inline float DegreesToRadians(float degrees) { return degrees / kDegreesPerRadian; }
inline float RadiansToDegrees(float radians) { return radians * kDegreesPerRadian; }

// The one place that builds a quaternion from components, in the game's order.
inline Quat MakeQuat(float x, float y, float z, float w) { return Quat(w, x, y, z); }
inline Quat IdentityQuat() { return MakeQuat(0.0f, 0.0f, 0.0f, 1.0f); }

// Unit vector; a vector shorter than 1e-6 becomes (1, 0, 0).
Vec3 SafeNormalize(const Vec3& v);

// Right-handed rotation by `angle` radians about `axis` (normalised here).
Quat AxisAngle(const Vec3& axis, float angle);

struct AxisAngleValue {
    Vec3 axis{0.0f, 1.0f, 0.0f};
    float angle = 0.0f;
};

// Axis and angle of a rotation. Within 0.001 of the identity the axis is
// (0, 1, 0) and the angle 0; otherwise the angle is 2 acos(w), w clamped.
AxisAngleValue QuatToAxisAngle(const Quat& q);

// Rotation whose local +z points along `forward` and whose +y is as close to
// `up` as possible: x = normalise(up x f), y = f x x, z = f. When forward and
// up are parallel another up is taken, so the result is always a rotation.
Quat LookRotation(const Vec3& forward, const Vec3& up);

// Spherical interpolation along the shorter arc; nearly equal rotations
// (|dot| >= 0.999) are blended linearly. The result is normalised.
Quat Slerp(const Quat& a, const Quat& b, float t);

// Euler angles in radians, X then Y then Z: q = Rx(x) * Ry(y) * Rz(z).
Vec3 QuatToEulerXYZ(const Quat& q);
Quat EulerXYZToQuat(const Vec3& radians);

// Rotates a vector by a rotation.
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }

// Squared shortest distance between the segments p1-q1 and p2-q2 (either may be
// a point). Two capsules meet when it is at most the square of their radii's sum.
float SegmentDistanceSquared(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2);

// The point of the line through `linePoint` along `lineDir` closest to the ray
// (origin, direction). False, and `out` untouched, when the two run parallel.
bool ClosestPointOnLineToRay(const Vec3& linePoint, const Vec3& lineDir, const Vec3& rayOrigin, const Vec3& rayDir,
                             Vec3& out);
// Where the ray (origin, direction) meets the plane through `planePoint` with
// `normal`. False when it runs parallel to the plane or the plane lies behind it.
bool RayPlaneIntersection(const Vec3& rayOrigin, const Vec3& rayDir, const Vec3& planePoint, const Vec3& normal,
                          Vec3& out);

// p mirrored in the plane through q with unit normal n: p - 2 (n.(p - q)) n.
inline Vec3 ReflectInPlane(const Vec3& p, const Vec3& q, const Vec3& n) { return p - 2.0f * glm::dot(n, p - q) * n; }
// The point of the segment a-b closest to p (the segment parameter clamped to [0, 1]).
inline Vec3 ClosestPointOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float ll = glm::dot(ab, ab);
    const float t = ll > 0.0f ? glm::clamp(glm::dot(p - a, ab) / ll, 0.0f, 1.0f) : 0.0f;
    return a + t * ab;
}

// Translation, then rotation, then scale.
Mat4 ModelMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale);

// The 16 bits of a half-precision float by the table method, truncating: the
// mantissa bits beyond the half's ten are dropped (0.7 gives 0x3999). Values
// too large become infinity, too small zero; NaN stays NaN.
uint16_t FloatToHalfTruncated(float value);

}  // namespace math
