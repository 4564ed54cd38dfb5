// The first-run screens of mission mode: what each choice sets, where it
// leads, BACK, and that nothing reacts once a choice is made.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "screens/GameModeScreen.h"
#include "screens/ScreensTestSupport.h"
#include "screens/TimingDifficultyScreen.h"
#include "support/LogCapture.h"

namespace {

// Drives the real front end through key presses, pad presses and frames, then reads the result
// straight from the game object and the current screen. A test stores its starting values first,
// opens a screen, picks a row and checks what was stored and which screen follows. Screens read
// the stored values when they open, so values must be set before Open.
class FirstRunTest : public ::testing::Test, public FrontEndFixture {
protected:
    template <class T>
    T& Open() {
        game->GoToScreen(std::make_unique<T>());
        return ScreenAs<T>();
    }
    // Steps one press at a time from whatever row is preselected until the index equals `row`,
    // then confirms. With row 1 preselected, row 0 takes one Up and row 2 one Down. A row the
    // selection can't reach would keep it looping.
    template <class T>
    void ChooseRow(int row) {
        T& screen = ScreenAs<T>();
        while (screen.m_Menu.m_SelectedIndex.load() < row) Press(sf::Keyboard::Down);
        while (screen.m_Menu.m_SelectedIndex.load() > row) Press(sf::Keyboard::Up);
        Press(sf::Keyboard::Enter);
    }
    int32_t MissionDifficulty() { return *game->CurrentMissionDifficulty(); }
    bool SettingsWritten() const { return std::filesystem::exists(folder.Path() / "settings.json"); }
};

}  // namespace

TEST_F(FirstRunTest, MissionDifficultyChoices) {
    struct Case {
        int row;
        int missionDifficulty;
        int timingDifficulty;
        int narration;
        const char* next;
    };
    // The mission difficulty is the row plus 1 and the timing difficulty 2 minus the row. Only the
    // third case has narration on, and it alone expects the game mode screen.
    const Case cases[] = {
        {0, 1, 2, 0, "MissionScreen"},   // STANDARD, LOOSE
        {1, 2, 1, 0, "MissionScreen"},   // CHALLENGE, MODERATE
        {2, 3, 0, 1, "GameModeScreen"},  // ULTRA, STRICT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        game->m_Narration = c.narration;
        game->m_GameMode = 0;
        *game->CurrentMissionDifficulty() = 2;
        TimingDifficultyScreen& screen = Open<TimingDifficultyScreen>();
        EXPECT_EQ(screen.m_Menu.m_SelectedIndex.load(), 1) << "the current difficulty - 1";
        ChooseRow<TimingDifficultyScreen>(c.row);
        EXPECT_EQ(MissionDifficulty(), c.missionDifficulty);
        EXPECT_EQ(game->m_TimingDifficulty, c.timingDifficulty);
        EXPECT_EQ(game->m_GameMode, 0);
        EXPECT_NE(screen.m_ChoiceTime.load(), INT32_MAX);
        // After a choice the menu, Escape and B do nothing.
        Press(sf::Keyboard::Up);
        // If the menu still reacted after ULTRA, the Up would move to row 1 and this Enter would
        // store 2 instead of 3.
        Press(sf::Keyboard::Enter);
        Press(sf::Keyboard::Escape);
        Pad(3);
        EXPECT_EQ(MissionDifficulty(), c.missionDifficulty);
        // Exactly 1000 ms after the choice the screen must still be there; the change comes at
        // 1001 ms.
        clock.AdvanceMs(1000);
        Frame();
        EXPECT_EQ(Current(), "TimingDifficultyScreen");
        clock.AdvanceMs(1);
        Frame();
        EXPECT_EQ(Current(), c.next);
        // m_GameMode is still 0 here, so the preselected row follows narration and not the stored
        // mode.
        if (Current() == std::string("GameModeScreen"))
            EXPECT_EQ(ScreenAs<GameModeScreen>().m_Menu.m_SelectedIndex.load(), 1) << "AUDIBLE CUES preselected";
    }
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(FirstRunTest, GameModeChoicesAndBothBacks) {
    const std::pair<int, int> modes[] = {{0, 0}, {1, 1}};  // VISIBLE CUES, AUDIBLE CUES
    for (const auto& [row, mode] : modes) {
        game->m_Narration = 0;
        // Starts from the opposite mode, so the check after the choice can't pass unless the row
        // really writes its value.
        game->m_GameMode = 1 - mode;
        GameModeScreen& screen = Open<GameModeScreen>();
        EXPECT_EQ(screen.m_Menu.m_SelectedIndex.load(), 0) << "VISIBLE CUES with narration off";
        ChooseRow<GameModeScreen>(row);
        EXPECT_EQ(game->m_GameMode, mode);
        Wait(1001);
        EXPECT_EQ(Current(), "MissionScreen");
    }
    // BACK leaves at once: the game mode screen to the mission difficulty
    // screen, that one to the title.
    Open<GameModeScreen>();
    ChooseRow<GameModeScreen>(2);
    EXPECT_EQ(Current(), "TimingDifficultyScreen");
    ChooseRow<TimingDifficultyScreen>(3);
    EXPECT_EQ(Current(), "TitleScreen");
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(FirstRunTest, AnnouncementsAndABadMissionDifficulty) {
    game->m_Narration = 1;
    ui.narrator.requests.clear();
    Open<TimingDifficultyScreen>();
    Open<GameModeScreen>();
    const auto spoken = ui.Spoken();
    ASSERT_EQ(spoken.size(), 2u);
    // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
    // the announcement is left open.
    EXPECT_EQ(spoken[0].rfind("select mission difficulty, this can be changed at any time, vertical menu with 4 items", 0),
              0u)
        << spoken[0];
    EXPECT_EQ(spoken[1].rfind("select game mode, this can be changed at any time in options, vertical menu with 3 items",
                              0),
              0u)
        << spoken[1];

    // Just outside 1 to 3, and far outside. Subtracting 1 from 4 would give 3, a valid index but
    // the BACK row, so checking against the item count alone would not be enough.
    for (int bad : {0, 4, -7, 1000}) {
        *game->CurrentMissionDifficulty() = bad;
        testsupport::LogCapture log;
        TimingDifficultyScreen& screen = Open<TimingDifficultyScreen>();
        EXPECT_EQ(screen.m_Menu.m_SelectedIndex.load(), 0) << bad;
        EXPECT_NE(log.Text().find("STANDARD selected"), std::string::npos) << bad;
    }
}
