/*
 * Loads a font and measures text with it, correcting for fonts whose capitals differ in height at
 * the same nominal size. Load keeps the path and scale, which lets CreateGpu load the font again
 * after ReleaseGpu. The first measurement works out a height factor from a reference word, and
 * later character sizes are multiplied by it. Text widths and top offsets both depend on the
 * Game's current window size.
 */
#include "graphics/FontInfo.h"

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "platform/Paths.h"
#include "platform/TextLayout.h"
#include "platform/X11Connection.h"

const char* const kFontReferenceWord = "HOGSBEXD";

// The factor that makes the reference word 100 pixels high at size 100: a measured height of 80
// gives 1.25. A height of zero, as from a font without glyphs, gives 1 instead of a division by
// zero.
float MeasureHeightNormaliser(platform::GlyphSource& glyphs) {
    sf::FloatRect bounds = platform::MeasureText(glyphs, platform::BytesToCodePoints(kFontReferenceWord), 100);
    if (!(bounds.height > 0.0f)) return 1.0f;
    return 100.0f / bounds.height;
}

FontInfo::FontInfo() { Register(); }

FontInfo::~FontInfo() { Unregister(); }

void FontInfo::ReleaseGpu() {
    m_Font.reset();
    m_NormaliserKnown.store(false, std::memory_order_release);
}

void FontInfo::CreateGpu() {
    // A copy, because Load assigns m_Path from the pointer it is given.
    std::string path = m_Path;
    Load(path.c_str(), m_Scale);
}

void FontInfo::Load(const char* name, float scale) {
    // Set before the early return, so calling Load on a loaded font still changes the scale but
    // not the path or glyphs.
    m_Scale = scale;
    if (m_Font) return;
    m_Path = name ? name : "";
    // SFML opens its own GL context for glyphs and aborts when no display opens.
    if (!platform::HasDisplay()) {
        Logger::Get() << "FontInfo::Load: no display, font not loaded: " << m_Path << "\n";
        return;
    }
    Game* game = Game::Get();
    std::string folder = game ? game->m_AssetFolder : std::string();
    std::string file = folder + FileSystem::ResolvePath(m_Path, nullptr, "");
    auto glyphs = std::make_unique<platform::SfmlFontGlyphs>();
    // A failed read leaves a font without glyphs; SFML writes its own complaint.
    glyphs->LoadFromFile(platform::NativePath(file));
    m_NormaliserKnown.store(false, std::memory_order_release);
    m_HeightNormaliser = 1.0f;
    m_Font = std::move(glyphs);
}

void FontInfo::SetGlyphSourceForTests(std::unique_ptr<platform::GlyphSource> glyphs, const std::string& path) {
    m_Path = path;
    m_Font = std::move(glyphs);
    m_NormaliserKnown.store(false, std::memory_order_release);
    HeightNormaliser();
}

// The factor is measured once per font. The flag is raised with release order after the value is
// written, so a caller that sees it raised reads the finished value without the lock. With no font
// the flag stays down, and a later call measures once there is one.
float FontInfo::HeightNormaliser() {
    if (m_NormaliserKnown.load(std::memory_order_acquire)) return m_HeightNormaliser;
    std::lock_guard<std::mutex> lock(m_NormaliserMutex);
    if (!m_NormaliserKnown.load(std::memory_order_relaxed)) {
        if (!m_Font) return m_HeightNormaliser;
        m_HeightNormaliser = MeasureHeightNormaliser(*m_Font);
        m_NormaliserKnown.store(true, std::memory_order_release);
    }
    return m_HeightNormaliser;
}

unsigned int FontInfo::ScaledCharacterSize(int characterSize) {
    float size = static_cast<float>(characterSize) * HeightNormaliser();
    // The fraction is cut off: size 250 with factor 1.25 is 312.5 and becomes 312.
    return size > 0.0f ? static_cast<unsigned int>(size) : 0u;
}

float FontInfo::GetTopOffset(float sizeFactor) {
    Game* game = Game::Get();
    int generation = game ? game->m_WindowSizeGeneration.load(std::memory_order_relaxed) : 0;
    // Cached offsets are in pixels for one window height, so a new window size generation empties
    // the cache.
    if (generation != m_WindowSizeGeneration) {
        m_WindowSizeGeneration = generation;
        m_TopOffsetCache.clear();
    }
    auto cached = m_TopOffsetCache.find(sizeFactor);
    if (cached != m_TopOffsetCache.end()) return cached->second;
    // Returned without being cached, so the offset is still measured once a font is loaded.
    if (!m_Font) return 0.0f;
    int height = game ? game->m_windowHeight.load(std::memory_order_relaxed) : 0;
    unsigned int size = ScaledCharacterSize(static_cast<int>(static_cast<float>(height) * sizeFactor));
    float top = platform::MeasureText(*m_Font, U"X", size).top;
    m_TopOffsetCache[sizeFactor] = top;
    return top;
}

float FontInfo::GetTextWidth(const std::string& text, float sizeFactor, int unit) {
    if (unit < 0 || unit > 3) return 0.0f;
    if (!m_Font) return 0.0f;
    Game* game = Game::Get();
    const float H = game ? static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed)) : 0.0f;
    const float W = game ? static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed)) : 0.0f;
    unsigned int size = ScaledCharacterSize(static_cast<int>(H * sizeFactor));
    float width = platform::MeasureText(*m_Font, platform::BytesToCodePoints(text), size).width;
    // Unit 0 is pixels, 1 is 1.6 window heights, 2 is window heights and 3 is window widths. In a
    // 1920 x 1080 window, 864 pixels come to 0.5, 0.8 and 0.45 in units 1 to 3, before m_Scale.
    switch (unit) {
        case 0: break;
        // A window of no size has no widths to measure in.
        case 1: width = H > 0.0f ? width / H / 1.6f : 0.0f; break;
        case 2: width = H > 0.0f ? width / H : 0.0f; break;
        default: width = W > 0.0f ? width / W : 0.0f; break;
    }
    return width * m_Scale;
}
