/*
 * Frames a pixel rectangle with a rounded outline: the drawing call goes to the canvas in use,
 * whose base version builds its shape with OutlinedBoxShape.
 */
#include "library/DrawOutlinedBox.h"

#include <algorithm>

#include "library/LibraryCanvas.h"

void DrawOutlinedBox(const ScreenRect& pixels, float alpha, uint32_t rgba) { Canvas().OutlinedBox(pixels, alpha, rgba); }

sf::RoundedRectangleShape OutlinedBoxShape(const ScreenRect& pixels, float alpha, uint32_t rgba, float windowHeight) {
    sf::RoundedRectangleShape shape(sf::Vector2f(pixels.w, pixels.h), 0.004f * windowHeight, 5);
    shape.setPosition(pixels.x, pixels.y);
    shape.setScale(1.0f, 1.0f);
    shape.setFillColor(sf::Color(0, 0, 0, 0));
    const auto byte = [rgba](int shift) { return static_cast<uint8_t>((rgba >> shift) & 0xFFu); };
    // Only the lowest byte is scaled, so 0x80 at alpha 0.5 gives 64; clamping first keeps the cast
    // in range.
    const float a = std::clamp(static_cast<float>(byte(0)) * alpha, 0.0f, 255.0f);
    shape.setOutlineColor(sf::Color(byte(24), byte(16), byte(8), static_cast<uint8_t>(a)));
    shape.setOutlineThickness(1.0f);
    return shape;
}
