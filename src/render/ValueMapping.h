#pragma once
#include <SFML/Graphics/Color.hpp>
#include <glm/glm.hpp>

// Value mapping used by every render pass. Argument order: the value, the input
// range, the output range, then the exponent.
float MapRangeClamped(float x, float a, float b, float c, float d);
float MapRangeClampedPow(float x, float a, float b, float c, float d, float p);
// Not clamped: values outside a..b extrapolate.
float MapRangePow(float x, float a, float b, float c, float d, float p);
glm::vec4 MapRangeColor(float x, float a, float b, const glm::vec4& c0, const glm::vec4& c1);
// Moves towards the target by (target - value) x rate, at most `limit` either way.
float ApproachClamped(float value, float target, float rate, float limit);
glm::vec3 LerpVector(const glm::vec3& a, const glm::vec3& b, float t);
glm::vec4 ColorToVec4(const sf::Color& color);
void InitIdentityMatrixPair(glm::mat4& a, glm::mat4& b);
