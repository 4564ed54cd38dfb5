#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "graphics/GraphicsBase.h"

namespace platform {
class GlyphSource;
}

// A font with its height normaliser: 100 over the height of a reference word of
// capitals at character size 100, so that a size factor means the same visible
// capital height in every font.
//
// Loading reads the file only. Glyphs need a GL context, so the normaliser is
// measured at the first glyph use (normally on the render thread); until then it
// reads 1.
class FontInfo : public GraphicsBase {
public:
    FontInfo();
    ~FontInfo() override;

    void ReleaseGpu() override;
    void CreateGpu() override;
    int RecreatePass() override { return 0; }

    // Loads once (a font that failed to read stays loaded, without glyphs); always
    // stores the scale. Without an X display nothing is loaded.
    void Load(const char* name, float scale);
    // Local-bounds top of "X" at a size factor, in pixels (cached per window size).
    float GetTopOffset(float sizeFactor);
    // Width of a string in a unit: 0 pixels, 1 widths of the 16:10 area, 2 window
    // heights, 3 window widths; times m_Scale. Other units give 0.
    float GetTextWidth(const std::string& text, float sizeFactor, int unit);

    // The glyphs, or null while the font is not loaded.
    platform::GlyphSource* Glyphs() const { return m_Font.get(); }
    // The normaliser, measured now if it was not yet.
    float HeightNormaliser();
    // trunc(characterSize x normaliser): the size given to the layout.
    unsigned int ScaledCharacterSize(int characterSize);
    // Tests without a display: glyphs from a stand-in, normaliser measured at once.
    void SetGlyphSourceForTests(std::unique_ptr<platform::GlyphSource> glyphs, const std::string& path = "");

    float m_HeightNormaliser = 1.0f;
    std::string m_Path;
    std::unique_ptr<platform::GlyphSource> m_Font;
    int m_WindowSizeGeneration = 0;
    float m_Scale = 1.0f;
    std::map<float, float> m_TopOffsetCache;

private:
    std::mutex m_NormaliserMutex;
    std::atomic<bool> m_NormaliserKnown{false};
};

// The reference word of the height normaliser.
extern const char* const kFontReferenceWord;
// 100 over the height of the reference word at character size 100; 1 when that
// height is not positive.
float MeasureHeightNormaliser(platform::GlyphSource& glyphs);
