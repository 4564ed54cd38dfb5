/*
 * Forwards the library's drawing calls to the game's 2-D pipeline through one replaceable object.
 * Callers fetch that object from Canvas(), which gives the one last set or, failing that, a shared
 * default. Calls that need the Game do nothing when there is none, while texts and images draw
 * through the object passed in. Coloured rectangles and lines first set the game's packed colour,
 * so that state changes with them.
 */
#include "library/LibraryCanvas.h"

#include <GL/glew.h>

#include <atomic>

#include "core/Game.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/Model.h"
#include "graphics/RenderText.h"
#include "graphics/SFMLModelShader.h"
#include "library/DrawOutlinedBox.h"

namespace {

LibraryCanvas& DrawingCanvas() {
    static LibraryCanvas canvas;
    return canvas;
}

// Null stands for the default canvas, so nothing has to be set before the first draw. The pointer
// is borrowed: a canvas set here must be replaced before it is destroyed.
std::atomic<LibraryCanvas*> s_Canvas{nullptr};

}  // namespace

LibraryCanvas& Canvas() {
    LibraryCanvas* canvas = s_Canvas.load(std::memory_order_acquire);
    return canvas ? *canvas : DrawingCanvas();
}

// The release store pairs with the acquire load in Canvas(), so a thread that sees the new pointer
// also sees the finished object behind it.
void SetLibraryCanvas(LibraryCanvas* canvas) { s_Canvas.store(canvas, std::memory_order_release); }

float WindowMetrics::Left() const {
    return static_cast<float>(LayoutAreaLeft(static_cast<int>(W), static_cast<int>(U)));
}

WindowMetrics CurrentWindowMetrics() {
    WindowMetrics m;
    if (const Game* game = Game::Get()) {
        m.W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
        m.H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
        m.U = static_cast<float>(game->m_LayoutWidth.load(std::memory_order_relaxed));
    }
    return m;
}

void LibraryCanvas::FilledRect(const ScreenRect& pixels, sf::Color colour) {
    Game* game = Game::Get();
    if (!game) return;
    game->SetPackedColor(colour.r, colour.g, colour.b, colour.a);
    DrawFilledRect(*game, nullptr, pixels);
}

void LibraryCanvas::Line(float x1, float y1, float x2, float y2, sf::Color colour) {
    Game* game = Game::Get();
    if (!game) return;
    game->SetPackedColor(colour.r, colour.g, colour.b, colour.a);
    DrawLineOnWindow(*game, x1, y1, x2, y2, 1.0f, false, nullptr);
}

void LibraryCanvas::Text(RenderText& text, float x, float y, float alpha, float size) { text.Draw(x, y, alpha, size); }

ScreenRect LibraryCanvas::Image(Bitmap& image, const ScreenRect& layout, float alpha, int aspect, int mode) {
    return image.Draw(layout, alpha, aspect, mode);
}

void LibraryCanvas::SpinningModel(Model* model, const ScreenRect& layout, int mode, float alpha, float viewSize) {
    if (Game* game = Game::Get()) game->DrawSpinningModel(layout, mode, alpha, model, nullptr, viewSize, true);
}

void LibraryCanvas::Medal(int kind, const ScreenRect& layout, float alpha, int mode) {
    if (Game* game = Game::Get()) game->DrawSpinningMedal(layout, mode, kind, alpha);
}

void LibraryCanvas::OutlinedBox(const ScreenRect& pixels, float factor, uint32_t rgba) {
    Game* game = Game::Get();
    if (!game) return;
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    // The factor is already in the outline colour, so the shape is drawn at 1.0; passing the
    // factor again would apply it twice.
    game->DrawShape(OutlinedBoxShape(pixels, factor, rgba, H), 1.0f, false, nullptr);
}

void LibraryCanvas::Shape(const sf::Shape& shape, float alpha) {
    if (Game* game = Game::Get()) game->DrawShape(shape, alpha, false, nullptr);
}

void LibraryCanvas::ShaderShape(const sf::Shape& shape, float alpha, SFMLModelShader* shader) {
    if (Game* game = Game::Get()) game->DrawShape(shape, alpha, false, shader);
}

void LibraryCanvas::ShaderLine(float x1, float y1, float x2, float y2, sf::Color colour, SFMLModelShader* shader) {
    Game* game = Game::Get();
    if (!game) return;
    game->SetPackedColor(colour.r, colour.g, colour.b, colour.a);
    DrawLineOnWindow(*game, x1, y1, x2, y2, 1.0f, false, shader);
}

void LibraryCanvas::ShaderFloat(SFMLModelShader& shader, int location, float value) {
    if (shader.m_ShaderProgram == 0 || location < 0) return;
    // glUniform1f writes to the program in use, so this one is bound first. Afterwards program 0
    // is bound, not the previous one: a caller that was drawing with a program has to bind it
    // again.
    glUseProgram(shader.m_ShaderProgram);
    glUniform1f(location, value);
    glUseProgram(0);
}

ScreenRect LibraryCanvas::RotatedImage(Bitmap& image, const ScreenRect& layout, float alpha, int mode, float degrees) {
    return image.DrawRotated(layout, alpha, mode, degrees);
}

void LibraryCanvas::Step(const char* name, const std::function<void()>& draw) {
    (void)name;
    // Runs before Step returns, so the closure may capture locals by reference.
    draw();
}

float LibraryCanvas::WideWidth(const RenderText& text) { return text.GetWideWidth(); }

int LibraryCanvas::PixelWidth(const RenderText& text) { return text.GetPixelWidth(); }
