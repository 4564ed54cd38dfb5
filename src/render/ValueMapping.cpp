/*
 * The range mappings turn x into its fraction of the way from a to b, shape it, and scale it to
 * the output range; a and b must differ.
 */
#include "render/ValueMapping.h"
#include "platform/MathKit.h"

#include <algorithm>
#include <cmath>

namespace {
}  // namespace

// 5 in 0..10 onto 20..40 gives 20 + 0.5 x 20 = 30.
float MapRangeClamped(float x, float a, float b, float c, float d) {
    return c + math::Clamp01((x - a) / (b - a)) * (d - c);
}

float MapRangeClampedPow(float x, float a, float b, float c, float d, float p) {
    return c + std::pow(math::Clamp01((x - a) / (b - a)), p) * (d - c);
}

// An x before a makes the base negative, for which std::pow returns NaN unless p is whole.
float MapRangePow(float x, float a, float b, float c, float d, float p) {
    return c + std::pow((x - a) / (b - a), p) * (d - c);
}

glm::vec4 MapRangeColor(float x, float a, float b, const glm::vec4& c0, const glm::vec4& c1) {
    return c0 + (c1 - c0) * math::Clamp01((x - a) / (b - a));
}

// The limit must not be negative. From 0 towards 10 at rate 0.5, the step of 5 is cut to a limit
// of 2.
float ApproachClamped(float value, float target, float rate, float limit) {
    return value + std::clamp((target - value) * rate, -limit, limit);
}

glm::vec3 LerpVector(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

glm::vec4 ColorToVec4(const sf::Color& color) {
    return glm::vec4(color.r, color.g, color.b, color.a) / 255.0f;
}

void InitIdentityMatrixPair(glm::mat4& a, glm::mat4& b) {
    a = glm::mat4(1.0f);
    b = glm::mat4(1.0f);
}
