#pragma once
#include "graphics/ScreenRect.h"

class Game;
class SFMLModelShader;
namespace sf {
class RenderTarget;
}

// Lines and rectangles in the Game's draw colour through the 2-D pipeline, on the
// render thread. The render target is accepted for the callers' sake and not used:
// everything goes into whatever framebuffer is bound.
void DrawLines(Game& game, sf::RenderTarget* target, float x1, float y1, float x2, float y2, float alpha,
               bool doBloom, SFMLModelShader* shader);
void DrawLineOnWindow(Game& game, float x1, float y1, float x2, float y2, float alpha, bool doBloom,
                      SFMLModelShader* shader);
void DrawOutlinedRect(Game& game, sf::RenderTarget* target, const ScreenRect& pixels, float thickness);
void DrawOutlinedScreenRect(Game& game, const ScreenRect& layout, int mode, float thickness);
// A size strictly between 0 and 1 pixel becomes 1, so a hairline never vanishes.
void DrawFilledRect(Game& game, sf::RenderTarget* target, const ScreenRect& pixels);
void DrawFilledScreenRect(Game& game, const ScreenRect& layout, int mode);
// A white one-pixel rule from 0.1 to 0.9 of the 16:10 area's width, at `y` window heights.
void DrawAreaRule(Game& game, float y);
