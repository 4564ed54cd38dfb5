/*
 * Draws text through the real GL path and judges it by the pixels read back, and compares the text
 * layout with SFML's own. The fixture loads three fonts on top of the GL setup, and its measuring
 * helper clears the window, draws one text on the render thread and returns the box and count of
 * lit pixels. Most expectations are relations between such boxes, with a few pixels of tolerance
 * for rasterising. The window is 200 pixels high, so a text size of 0.1 stands for 20 pixels. The
 * last tests read whole frames to check placement, overlap and blending.
 */
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Text.hpp>

#include "GraphicsGlFixture.h"
#include "graphics/RoundedRectangleShape.h"
#include "platform/TextLayout.h"
#include "support/LogCapture.h"

namespace {

class TextGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before any font is loaded.
        if (IsSkipped()) return;
        game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        game().m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
        game().m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
        ASSERT_NE(game().m_FontVT323.Glyphs(), nullptr);
    }
    Lit DrawAndMeasure(RenderText& text, float x, float y, float height = 1.0f, int heightMode = 0) {
        // Clearing before each draw keeps the box from taking in pixels of an earlier text.
        gl().Clear();
        gl().Run([&] { text.Draw(x, y, 1.0f, height, heightMode); });
        return LitPixels();
    }
};

}  // namespace

TEST_F(TextGlTest, OurLayoutMatchesSfmlTextBounds) {
    sf::Font font;
    ASSERT_TRUE(font.loadFromFile("Fonts/Rajdhani-Regular.ttf"));
    platform::SfmlFontGlyphs glyphs;
    ASSERT_TRUE(glyphs.LoadFromFile("Fonts/Rajdhani-Regular.ttf"));
    // The strings cover kerning pairs (AVATAR, WAVE), a tab, a line break and a leading space,
    // each of which moves the bounds in its own way.
    const char* strings[] = {"Hello, World!", "AVATAR Tokyo\tgo", "two\nlines here", " leading", "WAVE"};
    // SFML rasterises glyphs into a texture while it measures, so this runs where a GL context is
    // current.
    gl().Run([&] {
        for (const char* s : strings) {
            sf::Text text(s, font, 37);
            sf::FloatRect want = text.getLocalBounds();
            sf::FloatRect got = platform::MeasureText(glyphs, platform::BytesToCodePoints(s), 37);
            EXPECT_FLOAT_EQ(got.left, want.left) << s;
            EXPECT_FLOAT_EQ(got.top, want.top) << s;
            EXPECT_FLOAT_EQ(got.width, want.width) << s;
            EXPECT_FLOAT_EQ(got.height, want.height) << s;
        }
    });
}

TEST_F(TextGlTest, CapitalsOfEqualHeightInTwoFontsFromGlyphPagesThatSample) {
    RenderText a(&game().m_FontVT323, 0.2f, 0);
    RenderText b(&game().m_FontRajdhaniBold, 0.2f, 0);
    a.SetString(kFontReferenceWord);
    b.SetString(kFontReferenceWord);
    Lit litA = DrawAndMeasure(a, 10, 50);
    Lit litB = DrawAndMeasure(b, 10, 50);
    EXPECT_NEAR(litA.Height(), litB.Height(), 1) << litA.Height() << " " << litB.Height();
    // The size is a share of the window height that the capitals fill, whatever the font: 0.2 *
    // 200 = 40.
    EXPECT_NEAR(litA.Height(), 40, 2);
    // The glyph page SFML filled in its own context samples here: glyphs, not boxes.
    EXPECT_GT(litB.count, 100);
    EXPECT_LT(litB.count, litB.Width() * litB.Height() * 9 / 10);
    // The capitals' top sits on the line the text was placed at.
    EXPECT_NEAR(litB.top, 50, 1);
    EXPECT_EQ(b.GetPixelHeight() > 0, true);
}

TEST_F(TextGlTest, WindowSizeChangeRelaysEveryTextAtItsNextDraw) {
    RenderText text(&game().m_FontRajdhaniBold, 0.1f, 0);
    text.SetString("RESIZE");
    Lit small = DrawAndMeasure(text, 5, 5);
    gl().SetWindowSize(480, 300);
    // SetString is not called again, so the draw itself has to notice the new window height. 300
    // against 200 gives the factor 1.5, and the character size becomes 0.1 * 300 = 30.
    Lit large = DrawAndMeasure(text, 5, 5);
    EXPECT_NEAR(large.Height(), small.Height() * 1.5, 2);
    EXPECT_EQ(text.m_CharacterSize, 30);
}

TEST_F(TextGlTest, CentredPlacementHeightModesAndHalfWidth) {
    const float U = static_cast<float>(game().m_LayoutWidth.load());
    RenderText text(&game().m_FontRajdhaniBold, 0.1f, 1);
    text.SetString("MIDDLE");
    text.m_Centered = true;
    Lit centred = DrawAndMeasure(text, 0.1f, 0.5f);
    // The right edge is the last lit pixel, hence the + 1: a box from 10 to 19 has its middle at
    // 15.
    const float middle = (centred.left + centred.right + 1) / 2.0f;
    // For a centred text in mode 1, x is an offset from the middle of the window, in layout
    // widths.
    EXPECT_NEAR(middle, kWidth / 2 + U * 0.1f, 2.5);

    text.m_Centered = false;
    Lit natural = DrawAndMeasure(text, 0.1f, 0.3f);
    Lit doubled = DrawAndMeasure(text, 0.1f, 0.3f, 2.0f, 0);
    Lit grown = DrawAndMeasure(text, 0.1f, 0.3f, 2.0f, 1);
    // In height mode 2 the height is a share of the window and replaces the text's own: 0.05 gives
    // about 10 pixels where the natural height is about 20. In modes 0 and 1 it is a factor.
    Lit fixed = DrawAndMeasure(text, 0.1f, 0.3f, 0.05f, 2);
    EXPECT_NEAR(doubled.Height(), natural.Height() * 2, 2);
    EXPECT_NEAR(grown.Height(), natural.Height() * 2, 2);
    // Mode 1 grows downwards; mode 0 starts half the natural height higher. (The
    // scale works about the layout origin, so both sit lower by the capitals' top
    // offset times the extra scale.)
    EXPECT_GE(grown.top, natural.top);
    EXPECT_GT(grown.bottom, natural.bottom + natural.Height() / 2);
    EXPECT_NEAR(grown.top - doubled.top, natural.Height() / 2.0, 2);
    EXPECT_NEAR(fixed.Height(), kHeight * 0.05, 2);

    // The flag alone doubles the width; string, size and position stay the same, so it takes
    // effect at the draw.
    game().m_HalfWidthViewport = true;
    Lit wide = DrawAndMeasure(text, 0.1f, 0.3f);
    game().m_HalfWidthViewport = false;
    EXPECT_NEAR(wide.Width(), natural.Width() * 2, 3);
}

TEST_F(TextGlTest, CopyDrawsLikeItsSource) {
    RenderText source(&game().m_FontRobotoMonoLight, 0.08f, 0);
    source.SetString("copy me");
    source.SetColors(sf::Color(255, 200, 0), sf::Color::Black);
    DrawAndMeasure(source, 20, 20);
    // The pixels are copied out before the second draw, which clears the window.
    auto first = gl().ReadAll(0);
    RenderText copy(source);
    DrawAndMeasure(copy, 20, 20);
    auto second = gl().ReadAll(0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin(), [](auto& a, auto& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }));
    EXPECT_GT(copy.GetPixelWidth(), 0);
}

TEST_F(TextGlTest, TextsWithoutGlyphsDrawNothing) {
    FontInfo unreadable;
    unreadable.Load("Fonts/NoSuchFont.ttf", 1.0f);
    RenderText text(&unreadable, 0.1f, 0);
    text.SetString("NOTHING");
    EXPECT_EQ(DrawAndMeasure(text, 10, 10).count, 0);
    EXPECT_EQ(text.GetPixelWidth(), 0);
    RenderText noFont;
    noFont.SetString("NOTHING");
    EXPECT_EQ(DrawAndMeasure(noFont, 10, 10).count, 0);
    RenderText broken(&game().m_FontVT323, 0.1f, 0);
    // 0xFF never occurs in UTF-8, and 0xE2 0x82 is a three-byte sequence cut short. The bad bytes
    // must not stop the valid A from being drawn.
    broken.SetString("A\xFF\xE2\x82");
    EXPECT_GT(DrawAndMeasure(broken, 10, 10).count, 0);
}

TEST_F(TextGlTest, AScreenOfTextsShapesAndABarLandsWhereTheRectanglesSay) {
    testsupport::LogCapture capture;
    game().m_FontPressStart2P.Load("Fonts/PressStart2P-Regular.ttf", 0.75f);
    RenderText title(&game().m_FontRajdhaniBold, 0.1f, 1);
    title.SetString("KORVANE");
    title.m_Centered = true;
    title.m_DoBloom = true;
    RenderText small(&game().m_FontPressStart2P, 0.05f, 2);
    small.SetString("PRESS START");
    HealthBarModel bar;
    bar.m_Shader = game().m_HealthBarShader.get();
    // Two triangles in clip space over the full width. From -1 to -0.9 is a twentieth of the
    // height, so the bar fills the lowest 10 rows, and the samples at kHeight - 3 fall inside it.
    const float quad[6][2] = {{-1, -1}, {1, -1}, {-1, -0.9f}, {-1, -0.9f}, {1, -1}, {1, -0.9f}};
    for (auto& p : quad) bar.m_Data.push_back({p[0], p[1], 0, 0, 0});
    bar.m_MinScreenX = 0;
    bar.m_MaxScreenX = kWidth;
    sf::RoundedRectangleShape rounded(sf::Vector2f(80, 40), 8, 5);
    rounded.setPosition(220, 60);
    rounded.setFillColor(sf::Color(0, 0, 255));

    gl().Clear();
    gl().Run([&] {
        title.Draw(0, 0.1f, 1.0f);
        small.Draw(0.05f, 0.7f, 1.0f);
        game().SetPackedColor(255, 0, 0, 255);
        DrawFilledScreenRect(game(), {0.1f, 0.4f, 0.2f, 0.1f}, 1);
        game().SetPackedColor(0, 255, 0, 255);
        // Row 175 has its pixel centres at y = 175.5, so a line one pixel thick placed there
        // lights just that row; 177 stays clear.
        DrawLineOnWindow(game(), 10, 175.5f, 100, 175.5f, 1.0f, false, nullptr);
        game().DrawShape(rounded, 1.0f, false, nullptr);
        bar.Draw(0.0f, 0.5f, {1, 1, 0, 1}, 1.0f);
    });
    auto pixels = gl().ReadAll(0);
    // Rows are stored from the top, one after the other, so y counts downwards as in the draw
    // calls.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; };
    ScreenRect filled = MakeScreenRect(1, 0.1f, 0.4f, 0.2f, 0.1f);
    auto inside = at(static_cast<int>(filled.x + filled.w / 2), static_cast<int>(filled.y + filled.h / 2));
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    EXPECT_EQ(at(static_cast<int>(filled.x) - 2, static_cast<int>(filled.y + 2)).a, 0);
    EXPECT_EQ(at(50, 175).g, 255);
    EXPECT_EQ(at(50, 177).a, 0);
    EXPECT_EQ(at(260, 80).b, 255);
    // The pixel centre lies 7.5 in and 7.5 down, about 10.6 from the arc's centre at (228, 68) and
    // so outside the radius of 8.
    EXPECT_EQ(at(220, 60).a, 0) << "rounded corner";
    // The bar is drawn half full, so a quarter across is lit and three quarters across is empty.
    // Full red arrives as 204, which is 0.8 of 255.
    EXPECT_EQ(at(kWidth / 4, kHeight - 3).r, 204) << "bloom setting on";
    EXPECT_EQ(at(kWidth * 3 / 4, kHeight - 3).a, 0);
    // The title is centred in the band of its row.
    int lit = 0, sum = 0;
    for (int y = 20; y < 45; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (at(x, y).a > 128) {
                ++lit;
                sum += x;
            }
    ASSERT_GT(lit, 50);
    // This is the mean x of the lit pixels. Letters carry uneven amounts of ink, so it may lie
    // some pixels off the true middle.
    EXPECT_NEAR(static_cast<float>(sum) / lit, kWidth / 2.0f, 12);
    // The small text starts at its mode-2 place.
    ScreenRect start = MakeScreenRect(2, 0.05f, 0.7f, 0, 0);
    int first = kWidth;
    // The text starts at row 0.7 * 200 = 140. The other items stay clear of these rows: the
    // rectangles end at 100 and the line is at 175.
    for (int y = 135; y < 148; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (at(x, y).a > 128) first = std::min(first, x);
    EXPECT_NEAR(first, start.x, 3);
    EXPECT_EQ(capture.Text().find("OPENGL ERROR"), std::string::npos);
}

// On the opaque black the frame starts from, a glyph's edges shade between black
// and full white and its lit pixels fill well under its box: glyphs, not blocks.
TEST_F(TextGlTest, GlyphEdgesBlendOverTheScene) {
    RenderText text(&game().m_FontRajdhaniBold, 0.2f, 0);
    text.SetString("OSW");
    gl().Run([&] {
        // The frame starts opaque, so that the alpha left by blending can be checked as well as
        // the colour.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        text.Draw(10, 50, 1.0f);
    });
    const std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
    int partial = 0, full = 0, lit = 0, seeThrough = 0;
    // The edges start beyond any pixel, so the first lit one sets all four.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    for (int y = 0; y < gl().Height(); ++y)
        for (int x = 0; x < gl().Width(); ++x) {
            const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl().Width() + x];
            if (p.a != 255) ++seeThrough;
            if (p.r > 0 && p.r < 255) ++partial;
            if (p.r == 255) ++full;
            if (p.r <= 128) continue;
            ++lit;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // Alpha must stay 255 under the soft edges. Blending it with the same source-alpha factors as
    // the colour would turn a half-covered pixel into 0.5 * 0.5 + 1 * 0.5 = 0.75, leaving the
    // window partly transparent there.
    EXPECT_EQ(seeThrough, 0);
    ASSERT_GT(lit, 100);
    EXPECT_GT(partial, 20);
    EXPECT_GT(full, 20);
    EXPECT_LT(lit, (right - left + 1) * (bottom - top + 1) * 7 / 10);
}
