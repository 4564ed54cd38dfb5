#pragma once
#include <cstdint>

#include "graphics/ScreenRect.h"

// Render thread: an unfilled rounded one-pixel frame around a key or image, in
// `rgba` (0xRRGGBBAA) with its alpha scaled by `alpha`. The rectangle is in pixels.
void DrawOutlinedBox(const ScreenRect& pixels, float alpha, uint32_t rgba);
