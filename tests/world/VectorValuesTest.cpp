// The world's vector, colour and rotation values as JSON, as the parameter
// editor's text and as hex colour text.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "song/EditableTimeline.h"
#include "world/VectorValues.h"

using nlohmann::json;

namespace {

// The tolerance lets the tables write 0.502 for 128 / 255, which is 0.50196. Three-component
// values are compared by padding both sides with the same fourth component.
void ExpectVec(const glm::vec4& got, const glm::vec4& want, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.001f) << what << " component " << i;
}

// q and -q are one rotation.
void ExpectRotation(const math::Quat& got, const math::Quat& want, const std::string& what) {
    // Both must have unit length for the dot product to measure the angle between them. The
    // tolerance of 1e-5 lets through a difference of about half a degree.
    EXPECT_NEAR(std::fabs(glm::dot(got, want)), 1.0f, 1e-5f) << what;
}

}  // namespace

TEST(VectorValues, JsonReadsOnlyArraysOfTheRightLengthOfNumbers) {
    struct Case {
        json value;
        std::optional<glm::vec3> vec3;
        bool vec4;
    };
    // The length must match exactly, so no input reads as both a vec3 and a vec4. Signed, unsigned
    // and floating numbers may be mixed, but a number in quotes makes the whole value unreadable.
    const Case cases[] = {
        {json{1, 2}, std::nullopt, false},
        {json{1, 2, "3"}, std::nullopt, false},
        {json{1, 2, 3.5}, glm::vec3(1, 2, 3.5f), false},
        {json{1u, -2, 3}, glm::vec3(1, -2, 3), false},
        {json{1, 2, 3, 4}, std::nullopt, true},
        {json{{"x", 1}}, std::nullopt, false},
        {json(7), std::nullopt, false},
        {json(), std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonToVec3(c.value), c.vec3) << c.value.dump();
        EXPECT_EQ(JsonToVec4(c.value).has_value(), c.vec4) << c.value.dump();
        EXPECT_EQ(JsonToQuat(c.value).has_value(), c.vec4) << c.value.dump();
    }
    // Quaternions are x, y, z, w in files.
    const math::Quat q = *JsonToQuat(json{0.1, 0.2, 0.3, 0.9});
    // The squares of these four numbers add up to 0.95, so finding 0.1 and 0.9 unchanged shows
    // that reading does not normalise. Checking both ends also exposes a w-first order.
    EXPECT_FLOAT_EQ(q.x, 0.1f);
    EXPECT_FLOAT_EQ(q.w, 0.9f);
    EXPECT_EQ(QuatToJson(q), (json{q.x, q.y, q.z, q.w}));
    EXPECT_EQ(Vec3ToJson(glm::vec3(1, 2.5f, -3)), (json{1.0, 2.5, -3.0}));
    EXPECT_TRUE(Vec4ToJson(glm::vec4(0.5f))[3].is_number_float());
}

TEST(VectorValues, TextOfVectorsAndRotations) {
    EXPECT_EQ(Vec3ToText(glm::vec3(1, 2.5f, -3)), "1.000, 2.500, -3.000");
    struct Case {
        const char* text;
        glm::vec3 want;
    };
    // Any count of parts other than three makes the whole vector zero, while an unreadable part
    // zeroes only itself. A part is read as far as it is a number, so 4abc gives 4, and 1e99, too
    // large for a float, gives 0.
    const Case cases[] = {
        {"1,2", glm::vec3(0)},
        {"1.5 , x, 3", glm::vec3(1.5f, 0, 3)},
        {"1,2,3,4", glm::vec3(0)},
        {"", glm::vec3(0)},
        {" -2e1,4abc,1e99", glm::vec3(-20, 4, 0)},
    };
    for (const Case& c : cases) ExpectVec(glm::vec4(TextToVec3(c.text), 0), glm::vec4(c.want, 0), c.text);

    // The text holds degrees and the math functions take radians, so expected angles are divided
    // by this and results multiplied by it.
    const float d = math::kDegreesPerRadian;
    ExpectRotation(TextToQuat("0, 90, 0"), math::EulerXYZToQuat(glm::vec3(0, 90 / d, 0)), "90 about Y");
    ExpectRotation(TextToQuat("90, x, 0"), math::EulerXYZToQuat(glm::vec3(90 / d, 0, 0)), "unreadable part is 0");
    ExpectRotation(TextToQuat(""), math::IdentityQuat(), "empty text");
    ExpectRotation(TextToQuat("1,2"), math::IdentityQuat(), "two parts");

    // The text in the middle keeps three decimals, so the angles return only to within rounding,
    // hence the tolerance of 0.01 degrees.
    const math::Quat q = TextToQuat(QuatToText(TextToQuat("10, 20, 30")));
    const glm::vec3 back = math::QuatToEulerXYZ(q) * d;
    EXPECT_NEAR(back.x, 10.0f, 0.01f);
    EXPECT_NEAR(back.y, 20.0f, 0.01f);
    EXPECT_NEAR(back.z, 30.0f, 0.01f);
}

TEST(VectorValues, HexColours) {
    struct Case {
        const char* text;
        float factor;
        glm::vec4 want;
    };
    // Digits are read in pairs, at most four, and a lone last digit is dropped. Missing colours
    // are 0 and a missing alpha is 1, then the factor multiplies all four: "ff00" at 2 gives (2,
    // 0, 0, 2).
    const Case cases[] = {
        {"ff8000", 1.0f, {1, 0.502f, 0, 1}},
        {"ff800080", 1.0f, {1, 0.502f, 0, 0.502f}},
        {"ff800080", 1.24f, {1.24f, 0.622f, 0, 0.502f * 1.24f}},
        {"f", 1.0f, {0, 0, 0, 1}},
        {"ff00", 2.0f, {2, 0, 0, 2}},
        {"ff00ff00aa", 1.0f, {1, 0, 1, 0}},
        {"ff00f", 1.0f, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) ExpectVec(HexToColor(c.text, c.factor), c.want, c.text);
    EXPECT_THROW(HexToColor("zz0000", 1.0f), std::invalid_argument);
    EXPECT_THROW(HexToColor("00zz00", 1.0f), std::invalid_argument);

    // The two writers differ. ColorToHexText rounds and clamps: 0.5 * 255 = 127.5 becomes 128, 80.
    // ColorToHex divides by the factor, truncates and keeps the low byte: 127.5 becomes 7f, and
    // 1.5 * 255 = 382 becomes 382 - 256 = 126, 7e.
    EXPECT_EQ(ColorToHexText(glm::vec4(0.5f, 0, 1, 1)), "8000ffff");
    EXPECT_EQ(ColorToHex(glm::vec4(0.5f, 0, 1, 1), 1.0f), "7f00ffff");
    EXPECT_EQ(ColorToHex(glm::vec4(1.5f, 0, 0, 1), 1.0f).substr(0, 2), "7e");
    EXPECT_EQ(ColorToHexText(glm::vec4(2, 0, 0, 1)), "ff0000ff");
    EXPECT_EQ(ColorToHex(glm::vec4(2, 0, 0, 1), 1.0f), "fe0000ff");
    EXPECT_EQ(ColorToHex(glm::vec4(1, 0.5f, 0, 1), 2.0f), "7f3f007f");
    // Out of range and NaN never reach an undefined conversion.
    EXPECT_EQ(ColorToHexText(glm::vec4(-1, NAN, 0, 1)), "000000ff");
    EXPECT_EQ(ColorToHex(glm::vec4(NAN, 1e30f, 0, 1), 1.0f), "000000ff");
}

TEST(VectorValues, KeyframedMeansTwoKeysOrOneOffBeatZero) {
    struct Case {
        std::vector<float> beats;
        bool keyframed;
    };
    // A single key at beat 0 is a constant value, so it does not count. NaN compares unequal to 0
    // and therefore counts as off beat zero.
    const Case cases[] = {{{}, false}, {{4}, true}, {{0}, false}, {{0, 4}, true}, {{NAN}, true}};
    for (const Case& c : cases) {
        EditableVec3Timeline timeline;
        for (float b : c.beats)
            timeline.m_Timeline.m_Nodes.emplace_back(Position(std::isnan(b) ? 0.0f : b), glm::vec3(1), 0);
        // NaN is written straight into the stored position, so the check does not depend on what
        // Position's constructor makes of it.
        if (!c.beats.empty() && std::isnan(c.beats[0])) timeline.m_Timeline.m_Nodes[0].m_Position.value = NAN;
        EXPECT_EQ(IsKeyframed(timeline), c.keyframed) << c.beats.size();
    }
}
