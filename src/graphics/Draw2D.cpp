/*
 * Turns lines and rectangles into draws through the Game. A line becomes two vertices in the
 * Game's shape model, while a rectangle becomes an SFML shape passed to Game::DrawShape. The
 * variants taking a layout rectangle first map it to pixels with MakeScreenRectFromRect. Except
 * for the area rule, the colour comes from m_DrawColor, so callers set it beforehand.
 */
#include "graphics/Draw2D.h"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include "core/Game.h"
#include "graphics/SFMLModel.h"

namespace {
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void DrawLines(Game& game, sf::RenderTarget*, float x1, float y1, float x2, float y2, float alpha, bool doBloom,
               SFMLModelShader* shader) {
    const sf::Vertex line[2] = {sf::Vertex(sf::Vector2f(x1, y1), game.m_DrawColor),
                                sf::Vertex(sf::Vector2f(x2, y2), game.m_DrawColor)};
    // The model belongs to the Game and is refilled for each line, so SetVertices must come before
    // Draw.
    SFMLModel& model = *game.m_ShapeModel;
    model.SetVertices(line, 2);
    model.Draw(-1, kIdentity, GL_LINES, true, 0.0f, 0.0f, alpha, doBloom, shader);
}

void DrawLineOnWindow(Game& game, float x1, float y1, float x2, float y2, float alpha, bool doBloom,
                      SFMLModelShader* shader) {
    DrawLines(game, nullptr, x1, y1, x2, y2, alpha, doBloom, shader);
}

void DrawOutlinedRect(Game& game, sf::RenderTarget*, const ScreenRect& pixels, float thickness) {
    sf::RectangleShape shape(sf::Vector2f(pixels.w, pixels.h));
    shape.setPosition(pixels.x, pixels.y);
    // The zero-alpha fill lets only the border show; SFML grows a positive thickness outwards from
    // the rectangle.
    shape.setFillColor(sf::Color(0, 0, 0, 0));
    shape.setOutlineColor(game.m_DrawColor);
    shape.setOutlineThickness(thickness);
    game.DrawShape(shape, 1.0f, false, nullptr);
}

void DrawOutlinedScreenRect(Game& game, const ScreenRect& layout, int mode, float thickness) {
    DrawOutlinedRect(game, nullptr, MakeScreenRectFromRect(mode, layout), thickness);
}

void DrawFilledRect(Game& game, sf::RenderTarget*, const ScreenRect& pixels) {
    float width = pixels.w;
    float height = pixels.h;
    if (width > 0.0f && width < 1.0f) width = 1.0f;
    if (height > 0.0f && height < 1.0f) height = 1.0f;
    sf::RectangleShape shape(sf::Vector2f(width, height));
    // The corner is cut to whole pixels, the size is not: x 10.7 and width 0.4 give a bar at 10, 1
    // wide.
    shape.setPosition(static_cast<float>(static_cast<int>(pixels.x)), static_cast<float>(static_cast<int>(pixels.y)));
    shape.setFillColor(game.m_DrawColor);
    shape.setOutlineThickness(0.0f);
    game.DrawShape(shape, 1.0f, false, nullptr);
}

void DrawFilledScreenRect(Game& game, const ScreenRect& layout, int mode) {
    DrawFilledRect(game, nullptr, MakeScreenRectFromRect(mode, layout));
}

void DrawAreaRule(Game& game, float y) {
    const float w = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float h = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float area = static_cast<float>(game.m_LayoutWidth.load(std::memory_order_relaxed));
    // With a 1920 window and an area of 1728, the area starts at 96 and the rule runs from 268.8
    // to 1651.2.
    const float x0 = static_cast<float>(static_cast<int>(w / 2.0f - area / 2.0f)) + 0.1f * area;
    game.SetPackedColor(255, 255, 255, 255);
    DrawLineOnWindow(game, x0, h * y, x0 + 0.8f * area, h * y, 1.0f, false, nullptr);
}
