#pragma once
#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Transformable.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// What a text layout needs of one glyph, in pixels at a character size.
struct GlyphMetrics {
    float advance = 0.0f;
    sf::FloatRect bounds;     // relative to the pen on the base line
    sf::IntRect textureRect;  // texels on the glyph page
};

// The texture holding a character size's glyphs.
struct GlyphPage {
    unsigned int handle = 0;
    unsigned int width = 0;
    unsigned int height = 0;
};

// A font as the layout sees it. Stock SFML keeps sf::Text's geometry private, so
// the game lays text out itself from these.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual GlyphMetrics Glyph(uint32_t codePoint, unsigned int characterSize) = 0;
    virtual float Kerning(uint32_t first, uint32_t second, unsigned int characterSize) = 0;
    virtual float LineSpacing(unsigned int characterSize) = 0;
    virtual GlyphPage Page(unsigned int characterSize) = 0;
};

// An sf::Font. Loading reads the file only; glyphs and pages need a GL context
// (SFML makes one of its own where none is current). sf::Font is not thread-safe
// and the main thread measures while the render thread lays out, so every call
// holds this font's mutex.
class SfmlFontGlyphs : public GlyphSource {
public:
    // False when the file cannot be read; the font then has no glyphs.
    bool LoadFromFile(const std::string& nativePath);
    GlyphMetrics Glyph(uint32_t codePoint, unsigned int characterSize) override;
    float Kerning(uint32_t first, uint32_t second, unsigned int characterSize) override;
    float LineSpacing(unsigned int characterSize) override;
    GlyphPage Page(unsigned int characterSize) override;

private:
    std::mutex m_Mutex;
    sf::Font m_Font;
};

// Test stand-in without GL: every glyph but the blanks is a box `capHeight` x size
// tall, standing on the base line, advancing `advance` x size.
class FixedAdvanceGlyphs : public GlyphSource {
public:
    explicit FixedAdvanceGlyphs(float advance = 0.5f, float capHeight = 0.7f)
        : m_Advance(advance), m_CapHeight(capHeight) {}
    GlyphMetrics Glyph(uint32_t codePoint, unsigned int characterSize) override;
    float Kerning(uint32_t, uint32_t, unsigned int) override { return 0.0f; }
    float LineSpacing(unsigned int characterSize) override { return 1.2f * static_cast<float>(characterSize); }
    GlyphPage Page(unsigned int) override { return {0, 1, 1}; }

private:
    float m_Advance;
    float m_CapHeight;
};

// A string laid out in one font at one character size by sf::Text's rules: six
// vertices per visible glyph (two triangles), kerning, blanks, tabs and line
// breaks, local bounds; the transform is sf::Transformable's (rotation kept in
// 0..360). Geometry is rebuilt lazily when font, size, string or colour changed.
class TextLayout : public sf::Transformable {
public:
    void SetFont(GlyphSource* font);
    GlyphSource* Font() const { return m_Font; }
    void SetCharacterSize(unsigned int size);
    unsigned int CharacterSize() const { return m_CharacterSize; }
    void SetString(const std::u32string& text);
    const std::u32string& String() const { return m_String; }
    void SetFillColor(const sf::Color& colour);
    void SetOutlineColor(const sf::Color& colour);
    const sf::Color& FillColor() const { return m_FillColor; }
    const sf::Color& OutlineColor() const { return m_OutlineColor; }

    // Brings the geometry up to date now.
    void Update() const;
    // The fill triangles (triangles, six vertices per glyph).
    const std::vector<sf::Vertex>& Vertices() const;
    sf::FloatRect LocalBounds() const;
    // The pen position before character `index` (clamped to the length), in local
    // coordinates with the line's top at y 0: sf::Text::findCharacterPos without
    // the transform.
    sf::Vector2f CharacterPosition(size_t index) const;

private:
    GlyphSource* m_Font = nullptr;
    unsigned int m_CharacterSize = 30;
    std::u32string m_String;
    sf::Color m_FillColor = sf::Color::White;
    sf::Color m_OutlineColor = sf::Color::Black;
    mutable bool m_NeedsUpdate = true;
    mutable std::vector<sf::Vertex> m_Vertices;
    mutable sf::FloatRect m_Bounds;
};

// Bounds of a string laid out at a character size (the measure stock SFML lacks).
sf::FloatRect MeasureText(GlyphSource& font, const std::u32string& text, unsigned int characterSize);

// One character per byte (as the measuring calls take their strings).
std::u32string BytesToCodePoints(const std::string& bytes);
// UTF-8 to code points; each malformed sequence becomes U+FFFD and nothing is read
// past the end of the string.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace platform
