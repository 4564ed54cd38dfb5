/*
 * Draws SFML shapes through the game's own model and shader path instead of an SFML render target.
 * TessellateShape turns a shape into a triangle fan for the fill and a triangle strip for the
 * outline, both in the shape's local coordinates. DrawShape then places them with the shape's
 * transform and hands each to m_ShapeModel. The outline is built from the fill's points, so the
 * fill has to be complete first.
 */
#include <GL/glew.h>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/Transformable.hpp>

#include <cmath>

#include "core/Game.h"
#include "graphics/SFMLModel.h"
#include "render/ShapeGeometry.h"

namespace {

// Unit vector at right angles to the edge from p1 to p2, or zero when the two points coincide.
sf::Vector2f ComputeNormal(const sf::Vector2f& p1, const sf::Vector2f& p2) {
    sf::Vector2f normal(p1.y - p2.y, p2.x - p1.x);
    float length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    if (length != 0.0f) normal /= length;
    return normal;
}

float Dot(const sf::Vector2f& a, const sf::Vector2f& b) { return a.x * b.x + a.y * b.y; }

}  // namespace

ShapeGeometry TessellateShape(const sf::Shape& shape) {
    ShapeGeometry geometry;
    TessellateShape(shape, geometry);
    return geometry;
}

// The fan holds the centre at 0, the points at 1 to count, and the first point again to close it.
// A square gives 6 fill vertices and, with an outline, 10 outline vertices.
void TessellateShape(const sf::Shape& shape, ShapeGeometry& geometry) {
    geometry.fill.clear();
    geometry.outline.clear();
    const std::size_t count = shape.getPointCount();
    // Both lists stay empty here, which DrawShape takes as nothing to draw.
    if (count < 3) return;

    std::vector<sf::Vertex>& fill = geometry.fill;
    fill.resize(count + 2);
    for (std::size_t i = 0; i < count; ++i) fill[i + 1].position = shape.getPoint(i);
    fill[count + 1].position = fill[1].position;
    float left = fill[1].position.x, top = fill[1].position.y, right = left, bottom = top;
    // Starts at 1 because the centre is not set yet; its default of (0, 0) would stretch the
    // bounds.
    for (std::size_t i = 1; i < count + 2; ++i) {
        left = std::min(left, fill[i].position.x);
        right = std::max(right, fill[i].position.x);
        top = std::min(top, fill[i].position.y);
        bottom = std::max(bottom, fill[i].position.y);
    }
    const sf::FloatRect inside(left, top, right - left, bottom - top);
    fill[0].position = sf::Vector2f(inside.left + inside.width / 2, inside.top + inside.height / 2);
    const sf::IntRect textureRect = shape.getTextureRect();
    for (sf::Vertex& vertex : fill) {
        vertex.color = shape.getFillColor();
        // A shape without width or height would divide by zero, so it takes the texture
        // rectangle's left or top edge.
        float xRatio = inside.width > 0 ? (vertex.position.x - inside.left) / inside.width : 0;
        float yRatio = inside.height > 0 ? (vertex.position.y - inside.top) / inside.height : 0;
        vertex.texCoords.x = textureRect.left + textureRect.width * xRatio;
        vertex.texCoords.y = textureRect.top + textureRect.height * yRatio;
    }

    const float thickness = shape.getOutlineThickness();
    // Written as a negation so that NaN also ends here, along with zero and negative thickness.
    if (!(thickness > 0.0f)) return;
    std::vector<sf::Vertex>& outline = geometry.outline;
    outline.resize((count + 1) * 2);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t index = i + 1;
        // The point before the first is the last one, at fill[count]; the point after the last is
        // the closing copy.
        sf::Vector2f p0 = (i == 0) ? fill[count].position : fill[index - 1].position;
        sf::Vector2f p1 = fill[index].position;
        sf::Vector2f p2 = fill[index + 1].position;
        sf::Vector2f n1 = ComputeNormal(p0, p1);
        sf::Vector2f n2 = ComputeNormal(p1, p2);
        // Normals point away from the centre whatever the winding of the points.
        if (Dot(n1, fill[0].position - p1) > 0) n1 = -n1;
        if (Dot(n2, fill[0].position - p1) > 0) n2 = -n2;
        // Lengthens the joint so that both edges keep the full thickness. At a square's corner the
        // dot product is 0, giving a normal of length 1.41; on a straight run the factor is 2 and
        // the normal stays 1 long.
        float factor = 1.0f + (n1.x * n2.x + n1.y * n2.y);
        sf::Vector2f normal = (n1 + n2) / factor;
        outline[i * 2 + 0].position = p1;
        outline[i * 2 + 1].position = p1 + normal * thickness;
    }
    // Repeating the first pair closes the strip into a ring.
    outline[count * 2 + 0].position = outline[0].position;
    outline[count * 2 + 1].position = outline[1].position;
    for (sf::Vertex& vertex : outline) vertex.color = shape.getOutlineColor();
}

void Game::DrawShape(const sf::Shape& shape, float alpha, bool doBloom, SFMLModelShader* shader,
                     const glm::vec4* replaceColor) {
    // Render thread only: one geometry kept for every shape.
    static ShapeGeometry geometry;
    TessellateShape(shape, geometry);
    if (geometry.fill.empty()) return;
    // One half of a split screen is squeezed horizontally: draw twice as wide.
    sf::Transformable placement = shape;
    // Only the copy is scaled, so the caller's shape keeps its own scale.
    if (m_HalfWidthViewport.load(std::memory_order_relaxed))
        placement.setScale(placement.getScale().x * 2.0f, placement.getScale().y);
    // The pointer leads into `placement`, which must stay alive and unchanged until both draws are
    // done.
    const float* matrix = placement.getTransform().getMatrix();

    SFMLModel& model = *m_ShapeModel;
    const sf::Texture* texture = shape.getTexture();
    int handle = texture ? static_cast<int>(texture->getNativeHandle()) : -1;
    float textureWidth = texture ? static_cast<float>(texture->getSize().x) : 0.0f;
    float textureHeight = texture ? static_cast<float>(texture->getSize().y) : 0.0f;
    // With the game's own programs a fill of alpha 0 comes out at alpha 0, which
    // changes no pixel of either output under the game's blending (colour and
    // alpha both weigh the source by its alpha): outlined boxes and rings would
    // otherwise blend their whole inside for nothing. A caller's program may
    // ignore the vertex alpha.
    const bool invisibleFill = !shader && shape.getFillColor().a == 0 && glIsEnabled(GL_BLEND);
    if (!invisibleFill) {
        model.SetVertices(geometry.fill.data(), static_cast<int>(geometry.fill.size()));
        model.Draw(handle, matrix, GL_TRIANGLE_FAN, true, textureWidth, textureHeight, alpha, doBloom, shader,
                   replaceColor);
    }
    if (!geometry.outline.empty()) {
        model.SetVertices(geometry.outline.data(), static_cast<int>(geometry.outline.size()));
        // The handle -1 draws the outline without the shape's texture, and after the fill so that
        // it lies on top.
        model.Draw(-1, matrix, GL_TRIANGLE_STRIP, true, 0.0f, 0.0f, alpha, doBloom, shader, replaceColor);
    }
}
