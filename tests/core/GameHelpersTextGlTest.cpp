// The text helpers lay texts out by drawing them, so they run on the test render
// thread.
#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "core/GameHelpers.h"

namespace {

class TextHelpersGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip inside the base SetUp leaves just that function, so without this check the font
        // loading below would run on in a skipped test.
        if (IsSkipped()) return;
        game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        game().m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
        ASSERT_NE(game().m_FontVT323.Glyphs(), nullptr);
    }
    // The pixel width is read after a draw, so the text is drawn far outside the window at -1000,
    // -1000. The draw runs as a task on the render thread, which is why this must not be called
    // from inside another gl().Run.
    int WidthOf(const std::string& text) {
        RenderText probe(&game().m_FontVT323, 0.1f, 0);
        probe.SetString(text);
        int width = 0;
        gl().Run([&] {
            probe.Draw(-1000.0f, -1000.0f, 1.0f);
            width = probe.GetPixelWidth();
        });
        return width;
    }
    // Puts one space between lines. The result equals the source text only if no word was lost,
    // repeated or moved and no line kept a space at either end.
    static std::string Joined(const std::vector<std::unique_ptr<RenderText>>& lines) {
        std::string all;
        for (const auto& line : lines) all += (all.empty() ? "" : " ") + line->m_String;
        return all;
    }
};

}  // namespace

TEST_F(TextHelpersGlTest, WrappedLinesFitAndKeepEveryWordInOrder) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    // With a third of the full width per line, two lines cannot hold the text, which is why at
    // least three are demanded below.
    const int width = WidthOf(text) / 3;
    std::vector<std::unique_ptr<RenderText>> lines;
    gl().Run([&] { WrapTextToLines(&game().m_FontVT323, 0.1f, 0, text, lines, width); });
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Joined(lines), text);
    for (const auto& line : lines) {
        EXPECT_EQ(line->m_Font, &game().m_FontVT323);
        EXPECT_EQ(line->m_ScreenMode, 0);
        EXPECT_FALSE(line->m_String.empty());
        // Measures the finished string again with a fresh RenderText, so the check does not rely
        // on a width the wrapping itself worked out.
        EXPECT_LE(WidthOf(line->m_String), width) << line->m_String;
    }
    // Text that fits stays one line.
    std::vector<std::unique_ptr<RenderText>> one;
    gl().Run([&] { WrapTextToLines(&game().m_FontVT323, 0.1f, 0, "fox", one, width); });
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->m_String, "fox");
}

TEST_F(TextHelpersGlTest, AWordWiderThanTheLineKeepsALineOfItsOwn) {
    RenderText line(&game().m_FontVT323, 0.1f, 0);
    RenderText next(&game().m_FontVT323, 0.1f, 0);
    line.SetString("unbreakableword");
    bool moved = true;
    // A limit of 5 pixels is too narrow for the word, but moving the only word would just leave
    // the line empty. The flag starts as true, so the false checked below must come from the call.
    gl().Run([&] { moved = MoveOverflowWords(line, next, 5); });
    EXPECT_FALSE(moved);
    EXPECT_EQ(line.m_String, "unbreakableword");
    EXPECT_EQ(next.m_String, "");

    const std::string text = "a unbreakableword b";
    // Wide enough for both short words together but too narrow for the long one. The long word
    // must therefore stand alone, and neither neighbour may share its line.
    const int width = WidthOf("a b");  // not inside a task: it runs one itself
    std::vector<std::unique_ptr<RenderText>> lines;
    gl().Run([&] { WrapTextToLines(&game().m_FontVT323, 0.1f, 0, text, lines, width); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->m_String, "a");
    EXPECT_EQ(lines[1]->m_String, "unbreakableword");
    EXPECT_EQ(lines[2]->m_String, "b");
}

TEST_F(TextHelpersGlTest, SmallFontAndInterfaceText) {
    RenderText text;
    UseSmallFont(text);
    EXPECT_EQ(text.m_Font, &game().m_FontRobotoMonoLight);
    EXPECT_FLOAT_EQ(text.m_SizeFactor, 0.012f);
    EXPECT_EQ(text.m_ScreenMode, 2);

    // 0.01 of the window height: a tall window, so the letters have pixels.
    gl().SetWindowSize(400, 1200);
    gl().Clear();
    gl().Run([&] { DrawUiText(40, 60, "HUD 12"); });
    // The window was cleared just before drawing, so the lit pixels belong to this text and their
    // left and top edges show where it was placed.
    const Lit lit = LitPixels();
    EXPECT_GT(lit.count, 10);
    EXPECT_NEAR(lit.left, 40, 3);
    EXPECT_NEAR(lit.top, 60, 3);
}
