#pragma once
#include <SFML/Graphics/CircleShape.hpp>
#include <SFML/Graphics/Color.hpp>

#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "library/LibraryCanvas.h"

// A canvas that draws nothing and keeps what it was asked to draw, in order.
// Text widths are the character count times a settable width, so layouts that
// depend on them can be checked without fonts.
class RecordingCanvas : public LibraryCanvas {
public:
    struct Piece {
        enum Kind { Rect, Line, Text, Image, Model, Medal, Outline, Shape, Step, Uniform } kind = Rect;
        ScreenRect rect;  // pixels for Rect and Outline; layout otherwise; Line: x1, y1, x2, y2
        sf::Color colour;  // Rect, Line, Text (fill)
        float alpha = 0.0f;  // Text, Image, Model, Medal; the factor of an Outline
        float size = 1.0f;  // Text size factor; Model view size
        int mode = 1;
        int kind2 = 0;  // Medal kind; Image aspect
        uint32_t rgba = 0;  // Outline
        const void* object = nullptr;  // the text, image or model
        std::string text;  // Text string; Step name
        // Shapes: a circle's top-left corner and diameter in rect, its radius,
        // fill, outline and thickness; the program (null: standard) of a
        // shader draw or uniform, and a uniform's value; an image's turn.
        float radius = 0.0f;
        sf::Color fill, outline;
        float thickness = 0.0f;
        const void* shader = nullptr;
        float value = 0.0f;
        float rotation = 0.0f;
        bool shaded = false;
    };

    RecordingCanvas() { SetLibraryCanvas(this); }
    ~RecordingCanvas() override { SetLibraryCanvas(nullptr); }

    void FilledRect(const ScreenRect& pixels, sf::Color colour) override {
        Piece p;
        p.kind = Piece::Rect;
        p.rect = pixels;
        p.colour = colour;
        pieces.push_back(p);
    }
    void Line(float x1, float y1, float x2, float y2, sf::Color colour) override {
        Piece p;
        p.kind = Piece::Line;
        p.rect = {x1, y1, x2, y2};
        p.colour = colour;
        pieces.push_back(p);
    }
    void Text(RenderText& text, float x, float y, float alpha, float size) override {
        Piece p;
        p.kind = Piece::Text;
        p.rect = {x, y, 0.0f, 0.0f};
        p.alpha = alpha;
        p.size = size;
        p.colour = text.m_FillColor;
        p.object = &text;
        p.text = text.m_String;
        pieces.push_back(p);
    }
    ScreenRect Image(Bitmap& image, const ScreenRect& layout, float alpha, int aspect, int mode) override {
        Piece p;
        p.kind = Piece::Image;
        p.rect = layout;
        p.alpha = alpha;
        p.kind2 = aspect;
        p.mode = mode;
        p.object = &image;
        pieces.push_back(p);
        return MakeScreenRectFromRect(mode, layout);
    }
    void SpinningModel(::Model* model, const ScreenRect& layout, int mode, float alpha, float viewSize) override {
        Piece p;
        p.kind = Piece::Model;
        p.rect = layout;
        p.mode = mode;
        p.alpha = alpha;
        p.size = viewSize;
        p.object = model;
        pieces.push_back(p);
    }
    void Medal(int kind, const ScreenRect& layout, float alpha, int mode = 2) override {
        Piece p;
        p.kind = Piece::Medal;
        p.mode = mode;
        p.rect = layout;
        p.alpha = alpha;
        p.kind2 = kind;
        pieces.push_back(p);
    }
    void OutlinedBox(const ScreenRect& pixels, float factor, uint32_t rgba) override {
        Piece p;
        p.kind = Piece::Outline;
        p.rect = pixels;
        p.alpha = factor;
        p.rgba = rgba;
        pieces.push_back(p);
    }
    void Shape(const sf::Shape& shape, float alpha) override { ShapePiece(shape, alpha, nullptr, false); }
    void ShaderShape(const sf::Shape& shape, float alpha, SFMLModelShader* shader) override {
        ShapePiece(shape, alpha, shader, true);
    }
    void ShaderLine(float x1, float y1, float x2, float y2, sf::Color colour, SFMLModelShader* shader) override {
        Line(x1, y1, x2, y2, colour);
        pieces.back().shader = shader;
        pieces.back().shaded = true;
    }
    void ShaderFloat(SFMLModelShader& shader, int, float value) override {
        Piece p;
        p.kind = Piece::Uniform;
        p.shader = &shader;
        p.value = value;
        pieces.push_back(p);
    }
    ScreenRect RotatedImage(Bitmap& image, const ScreenRect& layout, float alpha, int mode, float degrees) override {
        const ScreenRect r = Image(image, layout, alpha, 0, mode);
        pieces.back().rotation = degrees;
        return r;
    }
    void ShapePiece(const sf::Shape& shape, float alpha, const void* shader, bool shaded) {
        Piece p;
        p.kind = Piece::Shape;
        p.alpha = alpha;
        p.object = &shape;
        p.shader = shader;
        p.shaded = shaded;
        p.fill = shape.getFillColor();
        p.outline = shape.getOutlineColor();
        p.thickness = shape.getOutlineThickness();
        const sf::Vector2f at = shape.getPosition();
        if (const auto* circle = dynamic_cast<const sf::CircleShape*>(&shape)) {
            p.radius = circle->getRadius();
            p.rect = {at.x, at.y, 2.0f * p.radius, 2.0f * p.radius};
        } else {
            const sf::FloatRect b = shape.getLocalBounds();
            p.rect = {at.x, at.y, b.width, b.height};
        }
        pieces.push_back(p);
    }
    void Step(const char* name, const std::function<void()>&) override {
        Piece p;
        p.kind = Piece::Step;
        p.text = name;
        pieces.push_back(p);
    }
    float WideWidth(const RenderText& text) override { return static_cast<float>(text.m_String.size()) * charWidth; }
    int PixelWidth(const RenderText& text) override {
        return static_cast<int>(static_cast<float>(text.m_String.size()) * charPixels);
    }

    std::vector<Piece> Of(Piece::Kind kind) const {
        std::vector<Piece> out;
        for (const Piece& p : pieces)
            if (p.kind == kind) out.push_back(p);
        return out;
    }
    // The draws of one text object, in order.
    std::vector<Piece> TextsOf(const RenderText& text) const {
        std::vector<Piece> out;
        for (const Piece& p : pieces)
            if (p.kind == Piece::Text && p.object == &text) out.push_back(p);
        return out;
    }
    // Index of the first piece of that kind and object (or step name), -1 if none.
    int IndexOf(Piece::Kind kind, const void* object, const std::string& name = "") const {
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].kind == kind && (object ? pieces[i].object == object : pieces[i].text == name))
                return static_cast<int>(i);
        return -1;
    }
    void Clear() { pieces.clear(); }

    float charWidth = 0.01f;
    float charPixels = 10.0f;
    std::vector<Piece> pieces;
};
