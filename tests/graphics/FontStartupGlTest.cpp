/*
 * Runs the whole GameMain with a display and inspects the game from the callback passed to it,
 * once the fonts and banner texts are set up. The callback then asks the game to quit, so GameMain
 * returns and its result and log can be checked. The run happens in a temporary working folder
 * with the fonts linked in.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Game.h"
#include "core/GameMain.h"
#include "graphics/FontInfo.h"
#include "support/GlHarness.h"
#include "platform/X11Connection.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

TEST(FontStartupGl, WithADisplayTheSevenFontsLoadAndTheBannersAreSetUp) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::LogCapture capture;
    const char* argv[] = {"korvane"};
    // Set at the end of the callback; without it the test would pass even if the callback was
    // never called.
    bool checked = false;
    // The run saves settings.json: not into the folder the binary's other tests
    // share. The capture reads the log where it started, after the run.
    auto folder = std::make_unique<testsupport::ScopedWorkingFolder>();
    // The fonts have relative paths, so the links must exist in the new folder before GameMain
    // loads them.
    testsupport::LinkContentFonts();
    int result = GameMain(1, const_cast<char**>(argv), [&](Game& game) {
        FontInfo* fonts[] = {&game.m_FontVT323,          &game.m_FontRajdhaniBold,    &game.m_FontRajdhaniBold2,
                             &game.m_FontRajdhaniRegular, &game.m_FontRobotoMonoLight, &game.m_FontRobotoMonoLightItalic,
                             &game.m_FontPressStart2P};
        for (FontInfo* font : fonts) EXPECT_NE(font->Glyphs(), nullptr) << font->m_Path;
        EXPECT_EQ(game.m_FontPressStart2P.m_Scale, 0.75f);
        EXPECT_EQ(game.m_FontRajdhaniBold2.m_Path, "Fonts/Rajdhani-Bold.ttf");
        // The banners use a font object of their own, not a second name for the other bold one.
        EXPECT_NE(&game.m_FontRajdhaniBold2, &game.m_FontRajdhaniBold);
        RenderText* banners[] = {&game.m_SuccessText, &game.m_FailedText, &game.m_TryAgainText};
        const char* strings[] = {"SUCCESS", "FAILED", "TRY AGAIN"};
        // These settings are common to the three banners; their colours differ and are checked one
        // by one below.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(banners[i]->m_String, strings[i]);
            EXPECT_EQ(banners[i]->m_Font, &game.m_FontRajdhaniBold2);
            EXPECT_EQ(banners[i]->m_SizeFactor, 0.087f);
            EXPECT_EQ(banners[i]->m_ScreenMode, 1);
            EXPECT_TRUE(banners[i]->m_Centered && banners[i]->m_DoBloom);
        }
        EXPECT_EQ(game.m_FailedText.m_FillColor, sf::Color(255, 0, 0, 255));
        EXPECT_EQ(game.m_FailedText.m_OutlineColor, sf::Color(0, 0, 0, 0));
        EXPECT_EQ(game.m_TryAgainText.m_OutlineColor, sf::Color(0, 0, 0, 0));
        EXPECT_EQ(game.m_SuccessText.m_OutlineColor, sf::Color::White);
        checked = true;
        game.m_QuitGame = true;
    });
    // Has to come before capture.Text(), or the log would be looked for in the temporary folder.
    folder.reset();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(checked);
    std::string log = capture.Text();
    EXPECT_NE(log.find("Loading fonts\n"), std::string::npos);
    EXPECT_EQ(log.find("font not loaded"), std::string::npos);
}
