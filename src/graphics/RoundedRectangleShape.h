#pragma once
#include <SFML/Graphics/Shape.hpp>

namespace sf {

// A rectangle with quarter-circle corners. Only its points are used: the game
// tessellates shapes itself (Game::DrawShape).
class RoundedRectangleShape : public sf::Shape {
public:
    explicit RoundedRectangleShape(const Vector2f& size = Vector2f(0, 0), float radius = 0,
                                   unsigned int cornerPointCount = 0);

    void setSize(const Vector2f& size);
    const Vector2f& getSize() const { return m_Size; }
    void setCornersRadius(float radius);
    float getCornersRadius() const { return m_Radius; }
    void setCornerPointCount(unsigned int count);

    std::size_t getPointCount() const override;
    // Starts at the right end of the top-right arc and runs counter-clockwise on
    // screen: top-right, top-left, bottom-left, bottom-right.
    Vector2f getPoint(std::size_t index) const override;

private:
    Vector2f m_Size;
    float m_Radius;
    unsigned int m_CornerPointCount;
};

}  // namespace sf
