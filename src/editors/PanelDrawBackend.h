#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/ScreenRect.h"

class Bitmap;
class RenderText;

// Where the parameter panel's 2-D drawing goes: the game's Draw2D helpers on the
// render thread, or a recorder in tests. Colours are RGBA bytes.
struct PanelColor {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const PanelColor&) const = default;
};

class PanelDrawBackend {
public:
    virtual ~PanelDrawBackend() = default;
    virtual void FilledRect(const ScreenRect& pixels, PanelColor colour) = 0;
    virtual void OutlinedRect(const ScreenRect& pixels, float thickness, PanelColor colour) = 0;
    virtual void Line(float x1, float y1, float x2, float y2, PanelColor colour) = 0;
    // The shared UI font at a pixel point (DrawUiText).
    virtual void UiText(int x, int y, const std::string& text) = 0;
    // An interpolation icon of `kind` into the pixel rectangle (a negative width mirrors).
    virtual void Icon(Bitmap* icon, int kind, const ScreenRect& pixels, float alpha) = 0;
    // A text at (x, y) in its own screen mode.
    virtual void Text(RenderText& text, float x, float y) = 0;
    // The end of one panel call: whatever was held back is drawn by now.
    virtual void Flush() {}
};

// The render thread's backend: the 2-D program as the Draw2D helpers use it,
// each call's primitives batched by state into one streaming buffer; it keeps
// the value texts it laid out, so each editor owns one.
std::unique_ptr<PanelDrawBackend> MakeGlPanelBackend();
