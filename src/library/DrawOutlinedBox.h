#pragma once
#include <cstdint>

#include "graphics/RoundedRectangleShape.h"
#include "graphics/ScreenRect.h"

// Render thread: an unfilled rounded one-pixel frame around a key or image, in
// `rgba` (0xRRGGBBAA, as the toolkit's colours) with its alpha scaled by
// `alpha`. The rectangle is in pixels.
void DrawOutlinedBox(const ScreenRect& pixels, float alpha, uint32_t rgba);

// The frame's shape in a window `windowHeight` pixels high: corners of 0.004 of
// it with 5 points each, no fill.
sf::RoundedRectangleShape OutlinedBoxShape(const ScreenRect& pixels, float alpha, uint32_t rgba, float windowHeight);
