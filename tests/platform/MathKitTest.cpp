/*
 * Pins down the conventions of the math wrapper: component order, handedness, facing, Euler order,
 * fallbacks for degenerate input and the cutting of floats to half precision. Several tests also
 * run the glm function of similar purpose and check that its answer differs, which shows why the
 * wrapper cannot simply be swapped for it. Many results are compared with a tolerance, rotations
 * by way of ExpectSameRotation, which ignores the sign of a quaternion. One test reads the source
 * tree as text and guards a rule that the compiler does not enforce.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "core/Transform.h"
#include "platform/MathKit.h"

namespace {
constexpr float kEps = 1e-4f;

void ExpectVec(const math::Vec3& actual, const math::Vec3& expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(const math::Quat& a, const math::Quat& b) {
    // For unit quaternions the dot is the cosine of half the angle between the rotations, so this
    // tolerance passes differences up to about 0.028 rad.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, kEps);
}
}  // namespace

TEST(MathKit, FreshValuesAreInitialised) {
    // The project builds with glm's constructor initialisation on.
    glm::vec3 v;
    glm::quat q;
    EXPECT_EQ(v, glm::vec3(0.0f));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x + q.y + q.z, 0.0f);
    Transform t;
    EXPECT_EQ(t.position, math::Vec3(0.0f));
    EXPECT_EQ(t.rotation, math::IdentityQuat());
    EXPECT_EQ(t.scale, math::Vec3(1.0f));
    EXPECT_EQ(t.ModelMatrix(), math::Mat4(1.0f));
}

TEST(MathKit, QuaternionComponentsInTheGamesOrder) {
    math::Quat q = math::MakeQuat(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.9f);
    // glm's own constructor takes w first: the pitfall the wrapper exists for.
    glm::quat glmOrder(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_EQ(glmOrder.w, 0.1f);
    EXPECT_EQ(math::IdentityQuat(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(MathKit, AxisAngleIsRightHanded) {
    // Turning +y about +z by 0.1 leads towards -x: (-sin 0.1, cos 0.1). The expected numbers are
    // rounded, hence the wider tolerance.
    math::Vec3 v = math::Rotate(math::AxisAngle({0.0f, 0.0f, 1.0f}, 0.1f), {0.0f, 1.0f, 0.0f});
    ExpectVec(v, {-0.0998f, 0.995f, 0.0f}, 1e-3f);
    // A non-unit axis is normalised.
    ExpectSameRotation(math::AxisAngle({0.0f, 0.0f, 5.0f}, 0.1f), math::AxisAngle({0.0f, 0.0f, 1.0f}, 0.1f));
}

TEST(MathKit, QuatToAxisAngle) {
    struct Case {
        math::Quat q;
        math::Vec3 axis;
        float angle;
    };
    // The second row is a turn of 0.001 rad about x, ten times kEps, and must still come back as
    // angle 0 about the fallback axis y. In the third, w = -1 is the identity again, where 2 *
    // acos(w) alone would give a full turn.
    const Case cases[] = {
        {math::IdentityQuat(), {0.0f, 1.0f, 0.0f}, 0.0f},
        {math::MakeQuat(0.0005f, 0.0f, 0.0f, 0.9999999f), {0.0f, 1.0f, 0.0f}, 0.0f},
        {math::MakeQuat(0.0f, 0.0f, 0.0f, -1.0f), {0.0f, 1.0f, 0.0f}, 0.0f},
        {math::AxisAngle({1.0f, 0.0f, 0.0f}, 1.0f), {1.0f, 0.0f, 0.0f}, 1.0f},
        {math::AxisAngle({0.0f, 0.0f, -1.0f}, 2.5f), {0.0f, 0.0f, -1.0f}, 2.5f},
    };
    for (const auto& c : cases) {
        math::AxisAngleValue r = math::QuatToAxisAngle(c.q);
        ExpectVec(r.axis, c.axis);
        EXPECT_NEAR(r.angle, c.angle, kEps);
    }
    // glm answers the identity with (0, 0, 1): not what the game wants.
    EXPECT_EQ(glm::axis(math::IdentityQuat()), glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(MathKit, LookRotationFacesPlusZ) {
    const math::Vec3 forward = glm::normalize(math::Vec3(1.0f, 0.2f, 1.0f));
    const math::Vec3 up(0.0f, 1.0f, 0.0f);
    math::Quat q = math::LookRotation(forward, up);
    ExpectVec(math::Rotate(q, {0.0f, 0.0f, 1.0f}), forward);
    // In a right-handed frame x is y cross z, so the turned x axis must be up cross forward.
    ExpectVec(math::Rotate(q, {1.0f, 0.0f, 0.0f}), glm::normalize(glm::cross(up, forward)));
    EXPECT_GT(math::Rotate(q, {0.0f, 1.0f, 0.0f}).y, 0.9f);
    ExpectSameRotation(q, glm::quatLookAtLH(forward, up));
    // glm's quatLookAt looks along -z instead.
    ExpectVec(math::Rotate(glm::quatLookAt(forward, up), {0.0f, 0.0f, -1.0f}), forward);

    // Forward along up still gives a rotation that faces forward.
    math::Quat straightUp = math::LookRotation(up, up);
    // Up cross forward is zero here and gives no side axis. The roll about forward is therefore
    // left open, and only unit length and facing are checked.
    EXPECT_NEAR(glm::length(straightUp), 1.0f, kEps);
    ExpectVec(math::Rotate(straightUp, {0.0f, 0.0f, 1.0f}), up);
}

TEST(MathKit, SlerpTakesTheShortArcAndBlendsNearRotations) {
    math::Quat a = math::IdentityQuat();
    math::Quat b = math::AxisAngle({0.0f, 1.0f, 0.0f}, 1.0f);
    ExpectSameRotation(math::Slerp(a, b, 0.5f), math::AxisAngle({0.0f, 1.0f, 0.0f}, 0.5f));
    // The same end rotation given as -b still goes the short way.
    ExpectSameRotation(math::Slerp(a, -b, 0.5f), math::AxisAngle({0.0f, 1.0f, 0.0f}, 0.5f));
    // glm::mix does not: halfway to -b is a different rotation.
    EXPECT_LT(std::fabs(glm::dot(glm::mix(a, -b, 0.5f), math::AxisAngle({0.0f, 1.0f, 0.0f}, 0.5f))), 0.99f);
    // Nearly equal rotations: a normalised linear blend, never a division by sin(0).
    math::Quat c = math::AxisAngle({0.0f, 1.0f, 0.0f}, 0.0001f);
    // Half the angle is 0.00005, and its cosine rounds to exactly 1 in a float; the sine formula
    // would then divide 0 by 0.
    math::Quat mid = math::Slerp(a, c, 0.5f);
    EXPECT_NEAR(glm::length(mid), 1.0f, 1e-6f);
    EXPECT_FALSE(std::isnan(mid.w));
}

TEST(MathKit, EulerXYZ) {
    const math::Vec3 angles[] = {{0.3f, -0.4f, 1.1f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, -2.0f}};
    for (const auto& e : angles) {
        math::Quat q = math::EulerXYZToQuat(e);
        // Read from the right for a vector: the turn about z acts first, then y, then x.
        math::Quat expected = math::AxisAngle({1, 0, 0}, e.x) * math::AxisAngle({0, 1, 0}, e.y) *
                              math::AxisAngle({0, 0, 1}, e.z);
        ExpectSameRotation(q, expected);
        // The way back gives the same angles only while y lies within 90 degrees either side of 0,
        // as it does in these rows.
        ExpectVec(math::QuatToEulerXYZ(q), e);
    }
    // Gimbal lock at y = +90 degrees: z is 0 and x carries the rest.
    math::Vec3 locked = math::QuatToEulerXYZ(math::EulerXYZToQuat({0.0f, 1.5707964f, 0.0f}));
    // Near 90 degrees the sine is almost flat: an error of 6e-8 in it shifts the angle by about
    // 3.5e-4, more than kEps allows.
    EXPECT_NEAR(locked.y, 1.5707964f, 1e-3f);
    EXPECT_EQ(locked.z, 0.0f);
    // glm's eulerAngles follows another convention.
    math::Quat q = math::EulerXYZToQuat({0.3f, -0.4f, 1.1f});
    math::Vec3 glmAngles = glm::eulerAngles(q);
    EXPECT_GT(glm::length(glmAngles - math::QuatToEulerXYZ(q)), 1e-3f);
    EXPECT_EQ(math::kDegreesPerRadian, 57.2958f);
    EXPECT_FLOAT_EQ(math::RadiansToDegrees(1.0f), 57.2958f);
    EXPECT_FLOAT_EQ(math::DegreesToRadians(57.2958f), 1.0f);
}

TEST(MathKit, SafeNormalizeAndModelMatrix) {
    // A zero vector has no direction, so the fallback is +x instead of the NaN that a division by
    // length 0 gives.
    ExpectVec(math::SafeNormalize({0.0f, 0.0f, 0.0f}), {1.0f, 0.0f, 0.0f});
    ExpectVec(math::SafeNormalize({1e-7f, 0.0f, 0.0f}), {1.0f, 0.0f, 0.0f});
    ExpectVec(math::SafeNormalize({0.0f, 3.0f, 4.0f}), {0.0f, 0.6f, 0.8f});

    Transform t;
    t.position = {1.0f, 2.0f, 3.0f};
    t.rotation = math::AxisAngle({0.0f, 0.0f, 1.0f}, 1.5707964f);
    t.scale = {2.0f, 1.0f, 1.0f};
    // Scale first, then rotate, then move: (1, 0, 0) -> (2, 0, 0) -> (0, 2, 0) -> (1, 4, 3).
    math::Vec4 p = t.ModelMatrix() * math::Vec4(1.0f, 0.0f, 0.0f, 1.0f);
    ExpectVec(math::Vec3(p), {1.0f, 4.0f, 3.0f});
}

// glm's four-argument quaternion constructor takes w first; only the wrapper may call it.
TEST(MathKit, NoFourArgumentGlmQuaternionOutsideTheWrapper) {
    namespace fs = std::filesystem;
    // Only src is searched, so the four-argument calls in this test do not count.
    const fs::path root = fs::path(KORVANE_SOURCE_DIR) / "src";
    std::vector<std::string> offenders;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        if (entry.path().filename() == "MathKit.h" || entry.path().filename() == "MathKit.cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        for (size_t at = text.find("glm::quat("); at != std::string::npos; at = text.find("glm::quat(", at + 1)) {
            int depth = 0;
            int commas = 0;
            // Index 9 is the opening bracket of "glm::quat(", which takes depth to 1. Commas count
            // only at that depth: glm::quat(f(a, b), v) has one, glm::quat(1, 0, 0, 0) has three.
            for (size_t i = at + 9; i < text.size(); ++i) {
                char c = text[i];
                if (c == '(') ++depth;
                else if (c == ')' && --depth == 0) break;
                else if (c == ',' && depth == 1) ++commas;
            }
            if (commas == 3) offenders.push_back(entry.path().string());
        }
    }
    std::string list;
    for (const auto& o : offenders) list += " " + o;
    EXPECT_TRUE(offenders.empty()) << "use math::MakeQuat(x, y, z, w) in" << list;
}

TEST(MathKit, SegmentDistance) {
    using math::Vec3;
    struct Case {
        const char* name;
        Vec3 p1, q1, p2, q2;
        float distance;
    };
    // The skew pair is nearest at (1, 0, 0) and (2, 1, 0), which gives the root of 1 + 1.
    const Case cases[] = {
        {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, 1.0f},
        {"parallel, overlapping", {0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {3, 2, 0}, 2.0f},
        {"parallel, end to end", {0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {6, 0, 0}, 3.0f},
        {"two points", {1, 2, 3}, {1, 2, 3}, {1, 2, 6}, {1, 2, 6}, 3.0f},
        {"point and segment", {0, 5, 0}, {0, 5, 0}, {-3, 1, 0}, {3, 1, 0}, 4.0f},
        {"segment and point past its end", {0, 0, 0}, {2, 0, 0}, {5, 4, 0}, {5, 4, 0}, 5.0f},
        {"skew, clamped at both ends", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 5, 0}, std::sqrt(2.0f)},
        {"touching", {0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {5, 5, 10}, 0.0f},
    };
    for (const Case& c : cases) {
        // The function returns the square. After the root, 1e-5 means that the touching pair may
        // be off by no more than 1e-10 in the square.
        EXPECT_NEAR(std::sqrt(math::SegmentDistanceSquared(c.p1, c.q1, c.p2, c.q2)), c.distance, 1e-5f) << c.name;
        // Symmetric in its two segments.
        EXPECT_NEAR(std::sqrt(math::SegmentDistanceSquared(c.p2, c.q2, c.p1, c.q1)), c.distance, 1e-5f) << c.name;
    }
}

TEST(MathKit, FloatToHalfDropsTheMantissaBitsItCannotHold) {
    struct Case {
        float value;
        uint16_t half;
    };
    // 0.7 is 1.4 * 2^-1: 0.4 * 1024 = 409.6 is cut to 409 = 0x199, and the exponent 14 adds
    // 0x3800. 65535 is cut to the largest finite half, 65504, while 70000 needs a larger exponent
    // than a half has and becomes infinity.
    const Case cases[] = {
        {0.0f, 0x0000},         {-0.0f, 0x8000},        {1.0f, 0x3C00},      {-2.0f, 0xC000},
        {0.7f, 0x3999},         // rounding would give 0x399A
        {0.1f, 0x2E66},         {65504.0f, 0x7BFF},     {65535.0f, 0x7BFF},  {70000.0f, 0x7C00},
        {1e30f, 0x7C00},        {-1e30f, 0xFC00},       {6.103515625e-05f, 0x0400},  // the smallest normal
        {5.9604645e-08f, 0x0001},  // the smallest denormal
        {1e-10f, 0x0000},       {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const Case& c : cases) EXPECT_EQ(math::FloatToHalfTruncated(c.value), c.half) << c.value;
    const uint16_t nan = math::FloatToHalfTruncated(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    // An all-ones exponent with a zero mantissa would be infinity, so a mantissa bit must survive
    // the cut.
    EXPECT_NE(nan & 0x03FF, 0);
}
