// The credits on a settable clock: the roll of lines one after another, the
// blank rows, the end of the list, leaving, and a second visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "screens/CreditsScreen.h"
#include "screens/ScreensTestSupport.h"
#include "story/TerminalText.h"

namespace {

class CreditsTest : public ::testing::Test, public FrontEndFixture {
protected:
    CreditsScreen& Open() {
        game->GoToScreen(std::make_unique<CreditsScreen>());
        return ScreenAs<CreditsScreen>();
    }
    // What the render thread does for the roll each frame, ms apart.
    void DrawFrames(CreditsScreen& screen, int frames, int ms = 16) {
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMs(static_cast<uint64_t>(ms));
            screen.TypeNextLine();
            game->UpdateTerminalTexts();
        }
    }
    size_t Entries() {
        std::lock_guard<std::mutex> lock(game->m_TerminalTextMutex);
        return game->m_TerminalTexts.size();
    }
};

}  // namespace

TEST_F(CreditsTest, LinesRollOneAfterAnotherPastEveryEmptyLine) {
    const auto lines = CreditsScreen::CreditLines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), 8);

    CreditsScreen& screen = Open();
    DrawFrames(screen, 1);
    ASSERT_EQ(Entries(), 1u);
    // 60 characters a second: half a second shows 30 of the first line.
    DrawFrames(screen, 1, 500);
    EXPECT_EQ(game->m_TerminalTexts.front()->m_Teletype.Revealed(), 30);
    EXPECT_EQ(Entries(), 1u) << "the next line waits for this one";
    const int firstLength = static_cast<int>(lines[0].size());
    DrawFrames(screen, (firstLength + 1 - 30) * 1000 / 60 / 16 + 2);
    EXPECT_EQ(Entries(), 2u);

    // The whole roll: empty lines finish at the update after their first, so
    // the list goes on past all eight.
    DrawFrames(screen, 3000);
    EXPECT_EQ(screen.m_NextLine.load(), 25);
    ASSERT_EQ(Entries(), 25u);
    // Newest lowest, each entry (blank rows too) 0.04 high.
    for (size_t i = 0; i < 25; ++i) {
        const TerminalText& entry = *game->m_TerminalTexts[i];
        EXPECT_EQ(entry.m_String, lines[24 - i]);
        EXPECT_NEAR(entry.m_Y, 1.0f - 0.04f * static_cast<float>(i + 1), 1e-5f);
        EXPECT_TRUE(entry.IsFinished()) << i;
    }
    DrawFrames(screen, 100);
    EXPECT_EQ(Entries(), 25u) << "nothing after line 25";
}

TEST_F(CreditsTest, LeavingAndStayingOpen) {
    CreditsScreen& screen = Open();
    // Input in the first 500 ms is ignored.
    clock.AdvanceMs(500);
    Press(sf::Keyboard::Space);
    EXPECT_EQ(screen.m_ExitTime.load(), -1);
    // Without input the credits stay.
    Wait(10000);
    EXPECT_EQ(Current(), "CreditsScreen");

    struct Case {
        std::vector<sf::Event> keys;
        std::vector<ControllerEvent> pads;
        bool leaves;
    };
    const Case cases[] = {
        {{UiFixture::Key(sf::Keyboard::Space)}, {}, true},   {{UiFixture::Key(sf::Keyboard::Enter)}, {}, true},
        {{UiFixture::Key(sf::Keyboard::Escape)}, {}, true},  {{UiFixture::Mouse(true)}, {}, true},
        {{}, {ControllerEvent{0, 0, 2}}, true},             {{}, {ControllerEvent{0, 0, 3}}, true},
        {{}, {ControllerEvent{0, 1, 2}}, false},            {{UiFixture::Key(sf::Keyboard::A)}, {}, false},
        {{UiFixture::Key(sf::Keyboard::Space, false)}, {}, false},
    };
    for (const Case& c : cases) {
        CreditsScreen& credits = Open();
        clock.AdvanceMs(501);
        ui.MenuSelections();
        const int before = ui.MenuSelections();
        Frame(c.keys, c.pads);
        EXPECT_EQ(credits.m_ExitTime.load() != -1, c.leaves);
        if (!c.leaves) continue;
        Frame(c.keys, c.pads);
        Press(sf::Keyboard::Escape);
        EXPECT_EQ(ui.MenuSelections(), before + 1) << "one sound however many presses";
        clock.AdvanceMs(500);
        Frame();
        EXPECT_EQ(Current(), "CreditsScreen") << "not at 500 ms";
        clock.AdvanceMs(1);
        Frame();
        EXPECT_EQ(Current(), "TitleScreen");
    }
}

TEST_F(CreditsTest, ASecondVisitStartsOnAClearedListAndTheAnnouncement) {
    game->m_Narration = 1;
    ui.narrator.requests.clear();
    CreditsScreen& first = Open();
    const auto spoken = ui.Spoken();
    ASSERT_EQ(spoken.size(), 1u);
    std::string expected = "credits.  press ";
    EXPECT_EQ(spoken[0].rfind(expected, 0), 0u);
    EXPECT_NE(spoken[0].find(" to go back. Mira Solberg - game design and programming. Tobias Renk"),
              std::string::npos)
        << spoken[0];
    EXPECT_NE(spoken[0].find("Music credits:. . "), std::string::npos) << "an empty line gives \". \" alone";
    DrawFrames(first, 200);
    EXPECT_GT(Entries(), 1u);
    CreditsScreen& second = Open();
    EXPECT_EQ(Entries(), 0u);
    DrawFrames(second, 1);
    ASSERT_EQ(Entries(), 1u);
    EXPECT_EQ(game->m_TerminalTexts.front()->m_String, CreditsScreen::CreditLines()[0]);
}
