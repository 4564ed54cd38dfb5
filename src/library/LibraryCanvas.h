#pragma once
#include <SFML/Graphics/Color.hpp>

#include <cstdint>
#include <functional>

#include "graphics/ScreenRect.h"

class Bitmap;
class Model;
class RenderText;
class SFMLModelShader;
namespace sf {
class Shape;
}

// Where the arcade list, its cards and meters put their pieces. The base draws
// through the game's 2-D pipeline on the render thread; a test puts a recording
// one in its place to see what a frame drew without a window.
class LibraryCanvas {
public:
    virtual ~LibraryCanvas() = default;

    // A rectangle in window pixels, filled in that colour (the Game's UI colour
    // is left at it).
    virtual void FilledRect(const ScreenRect& pixels, sf::Color colour);
    // A line between two window pixels in that colour.
    virtual void Line(float x1, float y1, float x2, float y2, sf::Color colour);
    // A text at a layout point with an alpha and a size factor.
    virtual void Text(RenderText& text, float x, float y, float alpha, float size = 1.0f);
    // A picture in a layout rectangle (aspect and mode as for Bitmap::Draw); the
    // rectangle it took in pixels.
    virtual ScreenRect Image(Bitmap& image, const ScreenRect& layout, float alpha, int aspect, int mode);
    // A model turning about y in a layout rectangle, in a view `viewSize` units
    // wide; depth testing is off afterwards.
    virtual void SpinningModel(Model* model, const ScreenRect& layout, int mode, float alpha, float viewSize);
    // A medal (0 bronze, 1 silver, 2 gold) turning in a rectangle of that mode.
    virtual void Medal(int kind, const ScreenRect& layout, float alpha, int mode = 2);
    // A rounded unfilled frame (see DrawOutlinedBox).
    virtual void OutlinedBox(const ScreenRect& pixels, float factor, uint32_t rgba);
    virtual void Shape(const sf::Shape& shape, float alpha);
    // A shape or a line through a 2-D program of the caller's (null: the
    // standard one).
    virtual void ShaderShape(const sf::Shape& shape, float alpha, SFMLModelShader* shader);
    virtual void ShaderLine(float x1, float y1, float x2, float y2, sf::Color colour, SFMLModelShader* shader);
    // A float uniform of such a program at a location the caller looked up.
    virtual void ShaderFloat(SFMLModelShader& shader, int location, float value);
    // A picture turned about its rectangle's centre (degrees, clockwise on screen).
    virtual ScreenRect RotatedImage(Bitmap& image, const ScreenRect& layout, float alpha, int mode, float degrees);
    // Anything else a frame draws (backgrounds, buttons, menus, GL state): a
    // name for the record and the drawing itself.
    virtual void Step(const char* name, const std::function<void()>& draw);

    // A text's width in widths of the 16:10 area, and in window pixels.
    virtual float WideWidth(const RenderText& text);
    virtual int PixelWidth(const RenderText& text);
};

// The canvas in use; the drawing one unless a test set another.
LibraryCanvas& Canvas();
// Null restores the drawing canvas.
void SetLibraryCanvas(LibraryCanvas* canvas);

// The window's width, height and 16:10 area width in pixels (W, H, U), and the
// pixel x of a mode-1 x.
struct WindowMetrics {
    float W = 0.0f;
    float H = 0.0f;
    float U = 0.0f;
    float Left() const;
    float PixelX(float modeOneX) const { return U * modeOneX + Left(); }
};
WindowMetrics CurrentWindowMetrics();
