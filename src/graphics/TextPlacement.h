#pragma once
#include "platform/TextLayout.h"

class RenderText;

// Where RenderText::Draw puts a text: its layout's transform (16 floats,
// column-major, valid until the text is placed again) and the glyph page its
// triangles sample. Not drawable: no font, no glyphs or nothing laid out.
struct TextPlacement {
    bool drawable = false;
    const float* matrix = nullptr;
    platform::GlyphPage page;
};

// Render thread: lays the text out and places it exactly as Draw(x, y, alpha,
// height, heightMode) would, without drawing, so that many texts can share one
// draw call.
TextPlacement PlaceRenderText(RenderText& text, float x, float y, float height = 1.0f, int heightMode = 0);
