#include "library/DrawOutlinedBox.h"

#include "core/Game.h"
#include "graphics/RoundedRectangleShape.h"

void DrawOutlinedBox(const ScreenRect& pixels, float alpha, uint32_t rgba) {
    Game* game = Game::Get();
    if (!game) return;
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    sf::RoundedRectangleShape shape(sf::Vector2f(pixels.w, pixels.h), 0.004f * H, 5);
    shape.setPosition(pixels.x, pixels.y);
    shape.setScale(1.0f, 1.0f);
    shape.setFillColor(sf::Color(0, 0, 0, 0));
    const auto byte = [rgba](int shift) { return static_cast<uint8_t>((rgba >> shift) & 0xFFu); };
    shape.setOutlineColor(sf::Color(byte(24), byte(16), byte(8), static_cast<uint8_t>(byte(0) * alpha)));
    shape.setOutlineThickness(1.0f);
    game->DrawShape(shape, 1.0f, false, nullptr);
}
