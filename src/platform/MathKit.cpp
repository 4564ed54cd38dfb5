/*
 * Builds and takes apart rotations, composes model matrices, measures distances between lines,
 * segments and planes, and packs floats into 16 bits, all on top of glm. The functions are
 * independent of call order; the one state kept between calls is the half-float lookup table,
 * filled on first use and read-only afterwards. Axis-angle and look rotations pass their
 * directions through SafeNormalize, so a zero vector yields a fixed axis instead of NaN. The two
 * Euler functions share one order, X then Y then Z, and must change together. The ray queries
 * return false for input without a usable answer and write their result only on success.
 */
#include "platform/MathKit.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace math {

Vec3 SafeNormalize(const Vec3& v) {
    float length = glm::length(v);
    // Negated so that a NaN length also takes the fallback; `length < 1e-6f` would let it through.
    if (!(length >= 1e-6f)) return Vec3(1.0f, 0.0f, 0.0f);
    return v / length;
}

Quat AxisAngle(const Vec3& axis, float angle) { return glm::angleAxis(angle, SafeNormalize(axis)); }

AxisAngleValue QuatToAxisAngle(const Quat& q) {
    AxisAngleValue result;
    // q and -q are the same rotation.
    bool nearIdentity = std::fabs(q.x) <= 0.001f && std::fabs(q.y) <= 0.001f && std::fabs(q.z) <= 0.001f &&
                        std::fabs(std::fabs(q.w) - 1.0f) <= 0.001f;
    if (nearIdentity) return result;
    // Rounding can leave w just outside [-1, 1], where acos gives NaN. A negative w is kept, so
    // angles run past pi: w = -0.5 gives 240 degrees about the stored axis.
    float w = std::clamp(q.w, -1.0f, 1.0f);
    result.angle = 2.0f * std::acos(w);
    result.axis = SafeNormalize(Vec3(q.x, q.y, q.z));
    return result;
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 z = SafeNormalize(forward);
    Vec3 right = glm::cross(up, z);
    float length = glm::length(right);
    if (length < 1e-6f) {
        // Picks an axis well away from z, so the second cross product can't vanish too. With
        // forward and up both (0, 1, 0), z.y is 1, so (0, 0, 1) is used and right becomes (-1, 0,
        // 0).
        Vec3 other = std::fabs(z.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
        right = glm::cross(other, z);
        length = glm::length(right);
    }
    // SafeNormalize(right), its length measured once.
    Vec3 x = length >= 1e-6f ? right / length : Vec3(1.0f, 0.0f, 0.0f);
    Vec3 y = glm::cross(z, x);
    Mat3 basis(x, y, z);
    return glm::normalize(glm::quat_cast(basis));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    float dot = glm::dot(a, b);
    float absDot = std::fabs(dot);
    float wa;
    float wb;
    // Near-equal rotations make sin(theta) approach 0, and the division below would lose its
    // precision or fail.
    if (absDot >= 0.999f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        float theta = std::acos(absDot);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    // Negating a's weight picks the shorter arc, since q and -q are the same rotation. At t = 0
    // the result is then -a, so callers shouldn't compare components.
    if (dot < 0.0f) wa = -wa;
    return glm::normalize(MakeQuat(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w));
}

Vec3 QuatToEulerXYZ(const Quat& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float m00 = 1.0f - 2.0f * (y * y + z * z);
    float m01 = 2.0f * (x * y - w * z);
    float m02 = 2.0f * (x * z + w * y);
    float m10 = 2.0f * (x * y + w * z);
    float m11 = 1.0f - 2.0f * (x * x + z * z);
    float m12 = 2.0f * (y * z - w * x);
    float m22 = 1.0f - 2.0f * (x * x + y * y);
    constexpr float kHalfPi = 1.57079632679f;
    // m02 is the sine of the Y angle. At plus or minus 90 degrees X and Z turn about the same line
    // and only their combination is known, so X takes it all and Z is 0. These tests also keep
    // asin within its domain.
    if (m02 >= 1.0f) return Vec3(std::atan2(m10, m11), kHalfPi, 0.0f);
    if (m02 > -1.0f) return Vec3(std::atan2(-m12, m22), std::asin(m02), std::atan2(-m01, m00));
    return Vec3(-std::atan2(m10, m11), -kHalfPi, 0.0f);
}

Quat EulerXYZToQuat(const Vec3& radians) {
    Quat rx = AxisAngle(Vec3(1.0f, 0.0f, 0.0f), radians.x);
    Quat ry = AxisAngle(Vec3(0.0f, 1.0f, 0.0f), radians.y);
    Quat rz = AxisAngle(Vec3(0.0f, 0.0f, 1.0f), radians.z);
    return glm::normalize(rx * ry * rz);
}

Mat4 ModelMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 t = glm::translate(Mat4(1.0f), position);
    Mat4 r = glm::mat4_cast(rotation);
    Mat4 s = glm::scale(Mat4(1.0f), scale);
    // Applied to a point, the rightmost factor acts first: with scale 2, no rotation and position
    // (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
    return t * r * s;
}

}  // namespace math

namespace math {

float SegmentDistanceSquared(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
    // Closest points s on the first segment and t on the second, clamping each
    // parameter to its segment and recomputing the other from it.
    constexpr float kEpsilon = 1e-12f;
    const Vec3 d1 = q1 - p1;
    const Vec3 d2 = q2 - p2;
    const Vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kEpsilon && e <= kEpsilon) {
        // Both points.
    } else if (a <= kEpsilon) {
        t = glm::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kEpsilon) {
            s = glm::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s will do, take the start.
            s = denom > kEpsilon ? glm::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t moves the closest point on the second segment to an end, so s has to be
            // solved again for that end: -c / a for p2, (b - c) / a for q2.
            if (t < 0.0f) {
                t = 0.0f;
                s = glm::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = glm::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 closest1 = p1 + d1 * s;
    const Vec3 closest2 = p2 + d2 * t;
    const Vec3 gap = closest1 - closest2;
    return glm::dot(gap, gap);
}

namespace {

// Per float sign and exponent (9 bits): the half's sign and exponent bits, and
// how far the float's mantissa shifts right into the half's.
struct HalfTables {
    std::array<uint16_t, 512> base{};
    std::array<uint8_t, 512> shift{};
    HalfTables() {
        for (int i = 0; i < 256; ++i) {
            const int e = i - 127;
            uint16_t b;
            uint8_t s;
            if (e < -24) {  // too small: zero
                b = 0x0000;
                s = 24;
            } else if (e < -14) {  // a denormal half
                // A denormal half has no implicit leading 1, so the base supplies that bit: for
                // 2^-15 it is 0x0400 >> 1 = 0x0200, with the mantissa shifted 14 to sit below it.
                b = static_cast<uint16_t>(0x0400 >> (-e - 14));
                s = static_cast<uint8_t>(-e - 1);
            } else if (e <= 15) {  // a normal half
                b = static_cast<uint16_t>((e + 15) << 10);
                s = 13;
            } else if (e < 128) {  // too large: infinity
                b = 0x7C00;
                // Shifting a 23-bit mantissa by 24 clears it, so an overflow becomes exact
                // infinity and not a NaN.
                s = 24;
            } else {  // infinity and NaN
                b = 0x7C00;
                s = 13;
            }
            base[static_cast<size_t>(i)] = b;
            // Bit 8 of the index is the float's sign, which becomes the half's top bit.
            base[static_cast<size_t>(i | 0x100)] = static_cast<uint16_t>(b | 0x8000);
            shift[static_cast<size_t>(i)] = s;
            shift[static_cast<size_t>(i | 0x100)] = s;
        }
    }
};

}  // namespace

uint16_t FloatToHalfTruncated(float value) {
    static const HalfTables tables;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t index = (bits >> 23) & 0x1FF;
    const uint32_t mantissa = bits & 0x007FFFFF;
    // For 0.7 the exponent is -1, so the base is 14 << 10 = 0x3800; the mantissa 0x333333 >> 13
    // adds 0x199, giving 0x3999.
    auto half = static_cast<uint16_t>(tables.base[index] + (mantissa >> tables.shift[index]));
    // A NaN whose payload sits below the half's mantissa keeps a bit set.
    if ((index & 0xFF) == 0xFF && mantissa != 0 && (half & 0x03FF) == 0) half |= 0x0200;
    return half;
}

bool ClosestPointOnLineToRay(const Vec3& linePoint, const Vec3& lineDir, const Vec3& rayOrigin, const Vec3& rayDir,
                             Vec3& out) {
    const Vec3 d1 = glm::normalize(lineDir);
    const Vec3 d2 = glm::normalize(rayDir);
    const float b = glm::dot(d1, d2);
    const float denominator = 1.0f - b * b;
    // Parallel (or a degenerate direction): every point is as close as another.
    if (!(denominator > 1e-6f)) return false;
    const Vec3 r = linePoint - rayOrigin;
    // Holds only for unit directions, hence the normalising above; t is then a distance along the
    // line from linePoint.
    const float t = (b * glm::dot(d2, r) - glm::dot(d1, r)) / denominator;
    const Vec3 point = linePoint + d1 * t;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    out = point;
    return true;
}

bool RayPlaneIntersection(const Vec3& rayOrigin, const Vec3& rayDir, const Vec3& planePoint, const Vec3& normal,
                          Vec3& out) {
    const float facing = glm::dot(normal, rayDir);
    if (!(std::fabs(facing) > 1e-6f)) return false;
    // Neither vector needs unit length: t counts multiples of rayDir, and the normal's length and
    // sign cancel out. From (0, 5, 0) along (0, -2, 0) to the plane y = 0, t = -5 / -2 = 2.5.
    const float t = glm::dot(normal, planePoint - rayOrigin) / facing;
    if (!(t >= 0.0f)) return false;
    const Vec3 point = rayOrigin + rayDir * t;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    out = point;
    return true;
}

}  // namespace math
