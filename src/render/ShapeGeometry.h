#pragma once
#include <SFML/Graphics/Shape.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <vector>

// A shape's triangles as SFML builds them from its public points: the fill as a
// fan around the bounds' centre (texture coordinates over the texture rectangle),
// the outline as a strip pushed outwards by the outline thickness (only for a
// thickness above 0). Fewer than
// three points give nothing.
struct ShapeGeometry {
    std::vector<sf::Vertex> fill;     // triangle fan
    std::vector<sf::Vertex> outline;  // triangle strip
};

ShapeGeometry TessellateShape(const sf::Shape& shape);
// The same into `out`, reusing its vectors' room (the HUD draws shapes every frame).
void TessellateShape(const sf::Shape& shape, ShapeGeometry& out);
