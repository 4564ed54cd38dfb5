#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../core/CoreTestSupport.h"
#include "graphics/FontInfo.h"
#include "graphics/RenderText.h"
#include "graphics/TextPlacement.h"
#include "platform/TextLayout.h"

// Without a display texts measure through a stand-in with fixed advances.

namespace {

// A 1280 x 720 window laid out 1152 wide, and a font of fixed advances.
struct GameWindowWithFixedFont {
    ScopedGame game;
    FontInfo font;
    GameWindowWithFixedFont() {
        game->m_windowWidth = 1280;
        game->m_windowHeight = 720;
        game->m_LayoutWidth = 1152;
        font.SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
    }
};

}  // namespace

TEST(Utf8, DecodeTable) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    const Case cases[] = {
        {"AB", U"AB"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x8E\xB5", U"\U0001F3B5"},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"A\xFF" "B", U"A\uFFFDB"},                 // never a lead byte
        {"\x80", U"\uFFFD"},                        // stray continuation
        {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong lead, then a stray byte
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", U"\uFFFD"},                    // cut at the end of the string
        {"\xE2\x82" "A", U"\uFFFDA"},               // broken by a plain character
        {"\xF0\x9F\x8E", U"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::DecodeUtf8(c.in), c.out) << c.in;
    // Nothing past the string: a view of a longer buffer ends where it says.
    std::string buffer = "\xE2\x82\xAC";
    EXPECT_EQ(platform::DecodeUtf8(buffer.substr(0, 2)), U"\uFFFD");
}

TEST(TextLayout, FixedAdvanceGeometryAndBounds) {
    platform::FixedAdvanceGlyphs glyphs(0.5f, 0.7f);
    platform::TextLayout layout;
    layout.SetFont(&glyphs);
    layout.SetCharacterSize(100);
    layout.SetString(U"AB C");
    // Three visible glyphs, six vertices each.
    EXPECT_EQ(layout.Vertices().size(), 18u);
    sf::FloatRect bounds = layout.LocalBounds();
    EXPECT_FLOAT_EQ(bounds.left, 0.0f);
    EXPECT_FLOAT_EQ(bounds.top, 30.0f);  // base line at the character size, caps 70 tall
    EXPECT_FLOAT_EQ(bounds.height, 70.0f);
    EXPECT_FLOAT_EQ(bounds.width, 150.0f + 40.0f);
    // Rotation as sf::Transformable keeps it.
    layout.setRotation(-90);
    EXPECT_FLOAT_EQ(layout.getRotation(), 270.0f);
    EXPECT_EQ(platform::MeasureText(glyphs, U"", 100).width, 0.0f);
}

TEST(FontInfo, NormaliserAndWidthsInEveryUnit) {
    ScopedGame game;
    game->m_windowWidth = 1000;
    game->m_windowHeight = 500;
    FontInfo font;
    font.SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>(0.5f, 0.5f));
    // Reference capitals 50 tall at size 100: the normaliser doubles sizes.
    EXPECT_FLOAT_EQ(font.m_HeightNormaliser, 2.0f);
    // size factor 0.1: trunc(500 x 0.1) = 50, x 2 = 100; "ABCD" 4 x 50 wide minus the last glyph's gap.
    const float pixels = font.GetTextWidth("ABCD", 0.1f, 0);
    EXPECT_FLOAT_EQ(pixels, 150.0f + 40.0f);
    EXPECT_FLOAT_EQ(font.GetTextWidth("ABCD", 0.1f, 1), pixels / 500.0f / 1.6f);
    EXPECT_FLOAT_EQ(font.GetTextWidth("ABCD", 0.1f, 2), pixels / 500.0f);
    EXPECT_FLOAT_EQ(font.GetTextWidth("ABCD", 0.1f, 3), pixels / 1000.0f);
    EXPECT_EQ(font.GetTextWidth("ABCD", 0.1f, 4), 0.0f);
    font.m_Scale = 0.75f;
    EXPECT_FLOAT_EQ(font.GetTextWidth("ABCD", 0.1f, 0), pixels * 0.75f);
    EXPECT_LT(font.GetTopOffset(0.1f), 0.0f + 100.0f);
}

TEST(FontInfo, ZeroHeightReferenceWordGivesNormaliserOne) {
    platform::FixedAdvanceGlyphs flat(0.5f, 0.0f);
    EXPECT_EQ(MeasureHeightNormaliser(flat), 1.0f);
    FontInfo unloaded;
    EXPECT_EQ(unloaded.m_HeightNormaliser, 1.0f);
    EXPECT_EQ(unloaded.GetTextWidth("ABC", 0.1f, 0), 0.0f);
}

TEST(RenderText, ChangesThatKeepATextClean) {
    ScopedGame game;
    game->m_windowHeight = 720;
    FontInfo font;
    font.SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
    RenderText text(&font, 0.05f, 1);
    EXPECT_TRUE(text.m_Dirty);
    EXPECT_EQ(text.m_CharacterSize, 36);
    text.SetString("HELLO");
    text.m_Dirty = false;
    text.SetString("HELLO");
    EXPECT_FALSE(text.m_Dirty);
    text.SetColors(sf::Color::White, sf::Color::White);
    EXPECT_FALSE(text.m_Dirty);
    text.SetColors(sf::Color::Red, sf::Color::White);
    EXPECT_TRUE(text.m_Dirty);

    // Rotation compares with the kept value in 0..360.
    text.m_Dirty = false;
    text.SetRotation(-90);
    EXPECT_TRUE(text.m_Dirty);
    text.m_Dirty = false;
    text.SetRotation(-90);
    EXPECT_TRUE(text.m_Dirty);
    text.m_Dirty = false;
    text.SetRotation(270);
    EXPECT_FALSE(text.m_Dirty);
}

TEST(RenderText, NeverDrawnMeasuresZeroWhileTheFontMeasures) {
    GameWindowWithFixedFont window;
    FontInfo& font = window.font;
    RenderText text(&font, 0.05f, 1);
    text.SetString("SCORE");
    for (int mode = 0; mode < 5; ++mode) EXPECT_EQ(text.GetWidthInMode(mode), 0.0f) << mode;
    EXPECT_GT(font.GetTextWidth("SCORE", 0.05f, 1), 0.0f);

    RenderText noFont;
    EXPECT_EQ(noFont.m_ScreenMode, 1);
    EXPECT_FALSE(noFont.m_Dirty);
    noFont.SetString("SCORE");
    EXPECT_EQ(noFont.GetPixelWidth(), 0);
    EXPECT_EQ(noFont.GetPixelHeight(), 0);
}

TEST(RenderText, CopyTakesTheSettingsButNotTheTagsAndIsDirty) {
    ScopedGame game;
    game->m_windowHeight = 720;
    FontInfo font;
    font.SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
    RenderText source(&font, 0.05f, 2);
    source.SetString("GO");
    source.SetColors(sf::Color::Green, sf::Color::Black);
    source.m_Centered = true;
    source.m_DoBloom = true;
    source.AddTags({"permanent"});
    RenderText copy(source);
    EXPECT_EQ(copy.m_Font, &font);
    EXPECT_EQ(copy.m_String, "GO");
    EXPECT_EQ(copy.m_ScreenMode, 2);
    EXPECT_EQ(copy.m_FillColor, sf::Color::Green);
    EXPECT_EQ(copy.m_Text.FillColor(), sf::Color::Green);
    EXPECT_TRUE(copy.m_Centered && copy.m_DoBloom && copy.m_Dirty);
    EXPECT_EQ(copy.m_WindowSizeGeneration, INT_MAX);
    EXPECT_TRUE(copy.Tags().empty());
    EXPECT_NE(copy.m_Quad.get(), source.m_Quad.get());
    // The older field names reach the same values.
    copy.m_Height = 0.1f;
    EXPECT_EQ(copy.m_SizeFactor, 0.1f);
    EXPECT_EQ(copy.m_Mode, 2);
    EXPECT_TRUE(copy.m_Bloom);
}

TEST(RenderText, TheRenderThreadLaysOutWhileTheOwnerSetsTheString) {
    // A HUD or menu text: its owner sets a new string on the main thread while
    // the render thread lays it out for its frame and measures it. Each layout
    // is of one whole string, never of part of one and part of the other.
    GameWindowWithFixedFont window;
    FontInfo& font = window.font;
    RenderText text(&font, 0.05f, 1);
    const std::string strings[2] = {"AB", "ABCDEFGHIJKLMNOP"};
    int widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        text.SetString(strings[i]);
        ASSERT_TRUE(PlaceRenderText(text, 0.1f, 0.1f).drawable);
        widths[i] = text.GetPixelWidth();
    }
    ASSERT_LT(widths[0], widths[1]);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::atomic<int> torn{0};
    std::thread render([&] {
        while (!stop.load() || frames.load() < 20) {
            const TextPlacement placed = PlaceRenderText(text, 0.1f, 0.1f);
            const int width = text.GetPixelWidth();
            if (!placed.drawable || (width != widths[0] && width != widths[1])) torn.fetch_add(1);
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i) text.SetString(strings[i % 2]);
    stop = true;
    render.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(text.GetString(), strings[1]);
}
