/*
 * Computes the outline of a rectangle with rounded corners, point by point. The setters store a
 * value and call update(), through which sf::Shape asks getPointCount and getPoint for the outline
 * again.
 */
#include "graphics/RoundedRectangleShape.h"

#include <cmath>

namespace sf {

RoundedRectangleShape::RoundedRectangleShape(const Vector2f& size, float radius, unsigned int cornerPointCount)
    : m_Size(size), m_Radius(radius), m_CornerPointCount(cornerPointCount) {
    update();
}

void RoundedRectangleShape::setSize(const Vector2f& size) {
    m_Size = size;
    update();
}

void RoundedRectangleShape::setCornersRadius(float radius) {
    m_Radius = radius;
    update();
}

void RoundedRectangleShape::setCornerPointCount(unsigned int count) {
    m_CornerPointCount = count;
    update();
}

// Each of the four corners has its own run of m_CornerPointCount points.
std::size_t RoundedRectangleShape::getPointCount() const { return 4u * m_CornerPointCount; }

Vector2f RoundedRectangleShape::getPoint(std::size_t index) const {
    const std::size_t n = m_CornerPointCount;
    // This also catches a corner point count of 0, which would otherwise divide by zero below.
    if (index >= 4 * n) return Vector2f(0, 0);
    const std::size_t corner = index / n;
    Vector2f centre;
    switch (corner) {
        case 0: centre = Vector2f(m_Size.x - m_Radius, m_Radius); break;
        case 1: centre = Vector2f(m_Radius, m_Radius); break;
        case 2: centre = Vector2f(m_Radius, m_Size.y - m_Radius); break;
        default: centre = Vector2f(m_Size.x - m_Radius, m_Size.y - m_Radius); break;
    }
    // One point per corner has no arc to step along: it sits at the arc's start.
    const float step = n > 1 ? 90.0f / static_cast<float>(n - 1) : 0.0f;
    // Neighbouring corners share an angle, hence the minus corner: with n = 5 the step is 22.5,
    // and index 5 (corner 1) gives 22.5 * 4 = 90 degrees.
    const float degrees = n > 1 ? step * static_cast<float>(index - corner) : 90.0f * static_cast<float>(corner);
    const float radians = degrees * 3.1415927f / 180.0f;
    return Vector2f(centre.x + m_Radius * std::cos(radians), centre.y - m_Radius * std::sin(radians));
}

}  // namespace sf
