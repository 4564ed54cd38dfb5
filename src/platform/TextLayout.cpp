/*
 * Turns strings into textured glyph triangles and bounds, with all measurements taken from a
 * GlyphSource. Layout does the work for two callers: MeasureText passes no vertex list, while
 * TextLayout::Update fills the cached vertices and bounds. Changing font, size or string marks
 * that cache stale, and the const getters rebuild it on demand. The cache has no lock; only
 * SfmlFontGlyphs guards itself. CharacterPosition walks the pen separately and leaves the cache
 * alone.
 */
#include "platform/TextLayout.h"

#include <SFML/Graphics/Glyph.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <algorithm>

namespace platform {

bool SfmlFontGlyphs::LoadFromFile(const std::string& nativePath) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Font.loadFromFile(nativePath);
}

GlyphMetrics SfmlFontGlyphs::Glyph(uint32_t codePoint, unsigned int characterSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // SFML returns a reference into the font's own glyph table, so the values are copied out while
    // the lock is still held.
    const sf::Glyph& glyph = m_Font.getGlyph(codePoint, characterSize, false);
    return {glyph.advance, glyph.bounds, glyph.textureRect};
}

float SfmlFontGlyphs::Kerning(uint32_t first, uint32_t second, unsigned int characterSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Font.getKerning(first, second, characterSize);
}

float SfmlFontGlyphs::LineSpacing(unsigned int characterSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Font.getLineSpacing(characterSize);
}

GlyphPage SfmlFontGlyphs::Page(unsigned int characterSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Loading a new glyph can make SFML enlarge the page, so the handle and size hold only until
    // then; fetch the glyphs first.
    const sf::Texture& texture = m_Font.getTexture(characterSize);
    return {texture.getNativeHandle(), texture.getSize().x, texture.getSize().y};
}

GlyphMetrics FixedAdvanceGlyphs::Glyph(uint32_t codePoint, unsigned int characterSize) {
    const float size = static_cast<float>(characterSize);
    GlyphMetrics glyph;
    glyph.advance = m_Advance * size;
    if (codePoint == U' ' || codePoint == U'\t' || codePoint == U'\n') return glyph;
    // With the defaults at size 20 the advance is 10 and the box is 8 wide and 14 tall, its top at
    // -14. The factor 0.8 leaves a gap between neighbours.
    glyph.bounds = sf::FloatRect(0.0f, -m_CapHeight * size, m_Advance * size * 0.8f, m_CapHeight * size);
    return glyph;
}

namespace {

// Two triangles covering a glyph, one pixel of padding around it as SFML leaves.
void AddGlyphQuad(std::vector<sf::Vertex>& vertices, sf::Vector2f position, const sf::Color& colour,
                  const GlyphMetrics& glyph) {
    const float padding = 1.0f;
    const float left = glyph.bounds.left - padding;
    const float top = glyph.bounds.top - padding;
    const float right = glyph.bounds.left + glyph.bounds.width + padding;
    const float bottom = glyph.bounds.top + glyph.bounds.height + padding;
    // The texture rectangle grows by the same pixel as the box, which keeps one texel to one
    // pixel. A box 8 wide becomes 10 wide on both sides of the mapping.
    const float u1 = static_cast<float>(glyph.textureRect.left) - padding;
    const float v1 = static_cast<float>(glyph.textureRect.top) - padding;
    const float u2 = static_cast<float>(glyph.textureRect.left + glyph.textureRect.width) + padding;
    const float v2 = static_cast<float>(glyph.textureRect.top + glyph.textureRect.height) + padding;
    // Both triangles share the edge from bottom left to top right and wind the same way.
    vertices.emplace_back(sf::Vector2f(position.x + left, position.y + top), colour, sf::Vector2f(u1, v1));
    vertices.emplace_back(sf::Vector2f(position.x + right, position.y + top), colour, sf::Vector2f(u2, v1));
    vertices.emplace_back(sf::Vector2f(position.x + left, position.y + bottom), colour, sf::Vector2f(u1, v2));
    vertices.emplace_back(sf::Vector2f(position.x + left, position.y + bottom), colour, sf::Vector2f(u1, v2));
    vertices.emplace_back(sf::Vector2f(position.x + right, position.y + top), colour, sf::Vector2f(u2, v1));
    vertices.emplace_back(sf::Vector2f(position.x + right, position.y + bottom), colour, sf::Vector2f(u2, v2));
}

// sf::Text's layout; vertices may be null when only the bounds are wanted.
sf::FloatRect Layout(GlyphSource& font, const std::u32string& text, unsigned int characterSize,
                     const sf::Color& colour, std::vector<sf::Vertex>* vertices) {
    // Cleared before the empty test, so that an empty string does not keep the triangles of the
    // previous one.
    if (vertices) vertices->clear();
    if (text.empty()) return sf::FloatRect();
    if (vertices) vertices->reserve(text.size() * 6);

    const float whitespaceWidth = font.Glyph(U' ', characterSize).advance;
    const float lineSpacing = font.LineSpacing(characterSize);
    float x = 0.0f;
    // The pen starts on the first base line, one character size down, which puts the top of the
    // line near y 0. "AB" in FixedAdvanceGlyphs at size 20 spans x 0 to 18 and y 6 to 20, so the
    // result is (0, 6, 18, 14).
    float y = static_cast<float>(characterSize);
    float minX = static_cast<float>(characterSize);
    float minY = static_cast<float>(characterSize);
    float maxX = 0.0f;
    float maxY = 0.0f;
    uint32_t previous = 0;
    for (char32_t c : text) {
        const uint32_t current = static_cast<uint32_t>(c);
        // Skipped before previous is set, so the characters on either side of a carriage return
        // are kerned as neighbours.
        if (current == U'\r') continue;
        // Kerning moves the pen before the glyph is placed. The first character is paired with 0,
        // as it has no left neighbour.
        x += font.Kerning(previous, current, characterSize);
        previous = current;
        if (current == U' ' || current == U'\n' || current == U'\t') {
            // Blanks draw nothing but still count in the bounds: the minima take the pen before
            // the move, the maxima after it. At size 20 in FixedAdvanceGlyphs, "A" is 8 wide but
            // "A " is 20, and "A\n" reaches down to y 44.
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            if (current == U' ')
                x += whitespaceWidth;
            else if (current == U'\t')
                x += whitespaceWidth * 4;
            else {
                y += lineSpacing;
                x = 0;
            }
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            continue;
        }
        const GlyphMetrics glyph = font.Glyph(current, characterSize);
        if (vertices) AddGlyphQuad(*vertices, sf::Vector2f(x, y), colour, glyph);
        // Measured from the glyph's own box, without the padding that AddGlyphQuad adds, and
        // before the pen advances.
        minX = std::min(minX, x + glyph.bounds.left);
        maxX = std::max(maxX, x + glyph.bounds.left + glyph.bounds.width);
        minY = std::min(minY, y + glyph.bounds.top);
        maxY = std::max(maxY, y + glyph.bounds.top + glyph.bounds.height);
        x += glyph.advance;
    }
    return sf::FloatRect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

// The font is not owned and must outlive its use here. Pointers are compared, not contents, so
// changing a font in place does not trigger a new layout.
void TextLayout::SetFont(GlyphSource* font) {
    if (m_Font == font) return;
    m_Font = font;
    m_NeedsUpdate = true;
}

void TextLayout::SetCharacterSize(unsigned int size) {
    if (m_CharacterSize == size) return;
    m_CharacterSize = size;
    m_NeedsUpdate = true;
}

void TextLayout::SetString(const std::u32string& text) {
    if (m_String == text) return;
    m_String = text;
    m_NeedsUpdate = true;
}

void TextLayout::SetFillColor(const sf::Color& colour) {
    if (m_FillColor == colour) return;
    // Stored as well as applied below: if a rebuild is pending, it discards the present vertices
    // and takes the colour from here.
    m_FillColor = colour;
    // Only the colours change; SFML too recolours without a new layout.
    for (sf::Vertex& vertex : m_Vertices) vertex.color = colour;
}

void TextLayout::SetOutlineColor(const sf::Color& colour) { m_OutlineColor = colour; }

// Rebuilds even when nothing is stale. Without a font the old geometry is dropped, so the getters
// return no vertices and an empty rectangle.
void TextLayout::Update() const {
    m_NeedsUpdate = false;
    if (!m_Font) {
        m_Vertices.clear();
        m_Bounds = sf::FloatRect();
        return;
    }
    m_Bounds = Layout(*m_Font, m_String, m_CharacterSize, m_FillColor, &m_Vertices);
}

// The reference is to the cache itself, so a later rebuild or colour change alters what the caller
// sees.
const std::vector<sf::Vertex>& TextLayout::Vertices() const {
    if (m_NeedsUpdate) Update();
    return m_Vertices;
}

sf::FloatRect TextLayout::LocalBounds() const {
    if (m_NeedsUpdate) Update();
    return m_Bounds;
}

sf::Vector2f TextLayout::CharacterPosition(size_t index) const {
    sf::Vector2f position;
    if (!m_Font) return position;
    // Clamping makes any index past the end give the pen position after the last character. For
    // "A\nB" in FixedAdvanceGlyphs at size 20, index 2 gives (0, 24), and index 3 or more gives
    // (10, 24).
    index = std::min(index, m_String.size());
    const float whitespaceWidth = m_Font->Glyph(U' ', m_CharacterSize).advance;
    const float lineSpacing = m_Font->LineSpacing(m_CharacterSize);
    uint32_t previous = 0;
    // Kerning between the characters just before and at the index is not included, as the loop
    // stops short of that pair.
    for (size_t i = 0; i < index; ++i) {
        const uint32_t current = static_cast<uint32_t>(m_String[i]);
        position.x += m_Font->Kerning(previous, current, m_CharacterSize);
        previous = current;
        if (current == U' ') {
            position.x += whitespaceWidth;
        } else if (current == U'\t') {
            position.x += whitespaceWidth * 4;
        } else if (current == U'\n') {
            position.y += lineSpacing;
            position.x = 0;
        } else {
            position.x += m_Font->Glyph(current, m_CharacterSize).advance;
        }
    }
    return position;
}

sf::FloatRect MeasureText(GlyphSource& font, const std::u32string& text, unsigned int characterSize) {
    // The colour is a mere placeholder, since no vertices are built.
    return Layout(font, text, characterSize, sf::Color::White, nullptr);
}

std::u32string BytesToCodePoints(const std::string& bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    // The unsigned loop variable matters: byte 0xE9 becomes U+00E9, where a signed char would be
    // extended to a huge value.
    for (unsigned char byte : bytes) out.push_back(static_cast<char32_t>(byte));
    return out;
}

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    auto byteAt = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    while (i < size) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte gives the length and the top bits; each later byte adds six. E2 82 AC
        // starts at 0x2, becomes 0x82, then 0x20AC.
        int length = 0;
        uint32_t codePoint = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            // A stray continuation byte, C0, C1 or anything above F4 cannot start a sequence, so
            // each such byte is replaced by itself.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t next = i + 1;
        bool valid = true;
        for (int k = 1; k < length; ++k, ++next) {
            if (next >= size) {
                valid = false;
                break;
            }
            const unsigned char byte = byteAt(next);
            // Only the second byte has a narrowed range; the later ones may be any continuation
            // byte.
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (byte < min || byte > max) {
                valid = false;
                break;
            }
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        // A broken sequence is replaced once; its valid prefix goes with it.
        out.push_back(valid ? static_cast<char32_t>(codePoint) : U'\xFFFD');
        // After a failure next is still at the offending byte, which is then read as a new lead:
        // E2 82 41 gives U+FFFD and "A". At a cut-off end it equals size and the loop stops.
        i = next;
    }
    return out;
}

}  // namespace platform
