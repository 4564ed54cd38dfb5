// The game settings pop-up over the mission screen and the arcade list: its
// choices, what it stores, what closes it and where ACCESSIBILITY... leads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/MissionScreen.h"
#include "library/SongSelectionScreen.h"
#include "screens/AccessibilityScreen.h"
#include "screens/GameSettingsMenu.h"
#include "screens/ScreensTestSupport.h"

namespace {

// Opens the pop-up over a host screen with the 1 key, changes its rows by key presses or directly
// on the items, closes it and compares the game's values. Opening copies the stored values into
// the rows and closing writes them back, so a test sets the game's values before it opens and
// reads most results only after closing. GAME MODE is the exception: it is applied at once. The
// constructor fixes speed 100% and mode 0, which gives the seven-row list that tests counting key
// presses rely on.
class GameSettingsMenuTest : public ::testing::Test, public FrontEndFixture {
protected:
    GameSettingsMenuTest() {
        game->m_GameSpeed = 1.0;
        game->m_GameMode = 0;
    }
    // The mission screen with its pop-up opened by the 1 key.
    GameSettingsMenu& OpenOverMissions() {
        // Each call makes a new mission screen, and the returned pop-up belongs to that one. Use
        // the latest reference after calling this again.
        game->GoToScreen(std::make_unique<MissionScreen>(false));
        Press(sf::Keyboard::Num1);
        return ScreenAs<MissionScreen>().m_GameSettingsMenu;
    }
    // Reads the rows listed at this moment, in order; the list grows and shrinks with the game
    // mode.
    std::vector<std::string> Labels(const GameSettingsMenu& menu) const {
        std::vector<std::string> labels;
        for (const MenuItem* item : menu.m_Items) labels.push_back(item->m_Text);
        return labels;
    }
};

}  // namespace

TEST_F(GameSettingsMenuTest, OpensOnItsListAndStoresTheChosenSpeed) {
    ui.narrator.requests.clear();
    GameSettingsMenu& menu = OpenOverMissions();
    ASSERT_TRUE(menu.IsOpen()) << "the press that opens it does not close it";
    // The placeholder of the back button is spelt out for the device in use.
    EXPECT_EQ(ui.Spoken().back().rfind("game settings menu vertical menu with 7 items, selected GAME SPEED selection, "
                                       "selected: 100%, press left and right to change . ",
                                       0),
              0u)
        << ui.Spoken().back();
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"GAME SPEED", "GAME MODE", "TIMING DIFFICULTY", "HELPER CLAP",
                                                      "SIMPLIFIED TRACK", "PLAYER 2 MODE", "ACCESSIBILITY..."}));
    const std::vector<SelectionChoice>& speeds = menu.m_GameSpeedItem.m_Choices;
    // From 10% to 200% in steps of 5%: 190 / 5 + 1 = 39 choices. Index i stands for 10 + 5 * i
    // percent, so 18 is 100%.
    ASSERT_EQ(speeds.size(), 39u);
    EXPECT_EQ(speeds.front().m_Text, "10%");
    EXPECT_EQ(speeds[18].m_Text, "100%");
    EXPECT_EQ(speeds[19].m_Text, "105%");
    EXPECT_EQ(speeds.back().m_Text, "200%");
    EXPECT_EQ(menu.m_DefaultGameSpeedIndex, 18);
    // The pop-up holds the modal focus while it is open and must give it up on closing, as checked
    // below.
    EXPECT_EQ(GetModalFocus(), &menu);

    // Ten steps of 5% from index 18 reach index 28, which is 150%.
    for (int i = 0; i < 10; ++i) Press(sf::Keyboard::Right);
    EXPECT_EQ(menu.m_GameSpeedItem.SelectedText(), "150%");
    EXPECT_DOUBLE_EQ(game->m_GameSpeed.load(), 1.0) << "values reach the game when it closes";
    Press(sf::Keyboard::Escape);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_DOUBLE_EQ(game->m_GameSpeed.load(), 1.5);
    EXPECT_EQ(GetModalFocus(), nullptr);
    EXPECT_EQ(Current(), "MissionScreen") << "the Escape that closes it is not the screen's";

    // Closed, it takes no input and draws nothing.
    Press(sf::Keyboard::Right);
    menu.Draw();
    EXPECT_DOUBLE_EQ(game->m_GameSpeed.load(), 1.5);
}

TEST_F(GameSettingsMenuTest, GameModeListsItsBeatItemAtOnce) {
    GameSettingsMenu& menu = OpenOverMissions();
    Press(sf::Keyboard::Down);
    struct Step {
        int mode;
        const char* third;  // the row after GAME MODE
        size_t count;
    };
    // Modes 1 and 2 each add one row of their own right after GAME MODE, making 8; mode 0 has
    // none, leaving 7. The third Right wraps from the last mode back to the first.
    const Step steps[] = {{1, "BEAT COUNT", 8}, {2, "BEAT DELAY", 8}, {0, "TIMING DIFFICULTY", 7}};
    for (const Step& s : steps) {
        Press(sf::Keyboard::Right);
        SCOPED_TRACE(s.mode);
        EXPECT_EQ(game->m_GameMode, s.mode) << "applied as soon as it changes";
        // Stops here on a wrong count, because the next line indexes into the list.
        ASSERT_EQ(menu.m_Items.size(), s.count);
        EXPECT_EQ(menu.m_Items[2]->m_Text, s.third);
        EXPECT_EQ(menu.m_SelectedIndex.load(), 1) << "the selection stays on GAME MODE";
    }
}

TEST_F(GameSettingsMenuTest, StoredValuesShowAndGoBack) {
    struct Case {
        const char* name;
        double speed;
        int mode, sectionSize, gap;
        bool p2Visible;
        // Set on the open pop-up before it closes (-1: left alone).
        int delayChoice, p2Choice;
        // What it shows, then what it stores.
        const char* speedText;
        const char* delayText;
        double storedSpeed;
        int storedGap;
        bool storedP2Visible;
    };
    // The delay labels are not the stored numbers: label 1 stands for a stored 0, and the first
    // choice stores -3. For 1.03 the distance to 1.05 is 0.02 and to 1.00 is 0.03, so 105% is
    // shown, and closing untouched then stores 1.05.
    const Case cases[] = {
        {"stored 2 selects 2", 1.0, 2, 0, 2, true, -1, -1, "100%", "2", 1.0, 2, true},
        {"delay 1 stores 0", 1.0, 2, 0, 2, true, 3, -1, "100%", "2", 1.0, 0, true},
        {"delay 0 stores -3", 1.0, 2, 0, 2, true, 0, -1, "100%", "2", 1.0, -3, true},
        {"visible cues stores true", 1.0, 0, 0, 0, false, -1, 0, "100%", "1", 1.0, 0, true},
        {"same as p1 stores false", 1.0, 0, 0, 0, true, -1, 1, "100%", "1", 1.0, 0, false},
        // A hand-edited speed between two choices shows the nearest, not 10%.
        {"1.03 shows 105%", 1.03, 0, 0, 0, true, -1, -1, "105%", "1", 1.05, 0, true},
        {"0.1 stays", 0.1, 0, 0, 0, true, -1, -1, "10%", "1", 0.1, 0, true},
        {"2.0 stays", 2.0, 0, 0, 0, true, -1, -1, "200%", "1", 2.0, 0, true},
        // Out of their choices: nothing shown, nothing read past a list, written back unchanged.
        {"bad mode, size and gap", 1.0, 5, 3, 4, true, -1, -1, "100%", "", 1.0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->m_GameSpeed = c.speed;
        game->m_GameMode = c.mode;
        game->m_CnrSectionSize = c.sectionSize;
        game->m_AudioCuesGap = c.gap;
        game->m_Player2UsesVisibleCues = c.p2Visible;
        // The rows take their values from the game at this opening, so all five assignments have
        // to come before it.
        GameSettingsMenu& menu = OpenOverMissions();
        EXPECT_EQ(menu.m_GameSpeedItem.SelectedText(), c.speedText);
        EXPECT_EQ(menu.m_BeatDelayItem.SelectedText(), c.delayText);
        // Choice 0 is visible cues (true) and choice 1 is same as player 1 (false).
        EXPECT_EQ(menu.m_Player2ModeItem.m_SelectedIndex, c.p2Visible ? 0 : 1);
        // Sets the item directly instead of by key presses, so the case does not depend on which
        // row it sits in. The game gets the value only at the Escape below.
        if (c.delayChoice >= 0) menu.m_BeatDelayItem.SetSelected(c.delayChoice, false);
        if (c.p2Choice >= 0) menu.m_Player2ModeItem.SetSelected(c.p2Choice, false);
        Press(sf::Keyboard::Escape);
        // Compared with a tolerance, since a speed such as 1.05 has no exact binary form.
        EXPECT_NEAR(game->m_GameSpeed.load(), c.storedSpeed, 1e-9);
        EXPECT_EQ(game->m_AudioCuesGap, c.storedGap);
        EXPECT_EQ(game->m_Player2UsesVisibleCues, c.storedP2Visible);
        // The mode and section size come back as they were, including the out-of-range 5 and 3 of
        // the last case.
        EXPECT_EQ(game->m_GameMode, c.mode);
        EXPECT_EQ(game->m_CnrSectionSize, c.sectionSize);
    }
}

TEST_F(GameSettingsMenuTest, EveryClosingInputClosesAndEachOneCloses) {
    struct Case {
        const char* name;
        std::vector<sf::Event> keys;
        std::vector<ControllerEvent> pads;
        // Places the pointer in every case. The key and pad cases leave it outside the panel
        // without a mouse event, so its position alone must not count as a click.
        bool pointerInside;
        bool closes;
    };
    // The two pad B rows differ only in the second number, 0 for the press and 1 for the release;
    // only the press closes. A mouse click closes only when the pointer is outside the panel.
    const Case cases[] = {
        {"1", {UiFixture::Key(sf::Keyboard::Num1)}, {}, false, true},
        {"tilde", {UiFixture::Key(sf::Keyboard::Tilde)}, {}, false, true},
        {"Escape", {UiFixture::Key(sf::Keyboard::Escape)}, {}, false, true},
        {"pad B", {}, {ControllerEvent{0, 0, 3}}, false, true},
        {"left shoulder", {}, {ControllerEvent{0, 0, 6}}, false, true},
        {"release outside the panel", {UiFixture::Mouse(true), UiFixture::Mouse(false)}, {}, false, true},
        {"click inside the panel", {UiFixture::Mouse(true), UiFixture::Mouse(false)}, {}, true, false},
        {"pad B released", {}, {ControllerEvent{0, 1, 3}}, false, false},
    };
    game->m_WindowHasFocus = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.mouse.available = true;
        game->m_MouseActive = true;
        // 1280 x 720: the panel spans x 0.45..1.15 H right of the area's left edge (64 px), y 0.08..0.92 H.
        ui.mouse.x = c.pointerInside ? 64 + static_cast<int>(0.5f * 720) : 64 + static_cast<int>(1.3f * 720);
        // In pixels the panel covers x 388 to 892 and y about 58 to 661. The inside point is (424,
        // 612); the outside one is (1000, 360), level with the panel but to its right.
        ui.mouse.y = c.pointerInside ? static_cast<int>(0.85f * 720) : 360;
        GameSettingsMenu& menu = OpenOverMissions();
        // Counted after opening, so the difference below holds only the sounds of the closing
        // frame.
        const int sounds = ui.MenuSelections();
        Frame(c.keys, c.pads);
        EXPECT_EQ(menu.IsOpen(), !c.closes);
        EXPECT_EQ(ui.MenuSelections() - sounds, c.closes ? 1 : 0);
        // The two cases that must not close leave the pop-up open, so it is closed here before the
        // next round.
        if (menu.IsOpen()) Press(sf::Keyboard::Escape);
    }

    // Two closing inputs in one frame close twice: applied, re-announced and sounded each time.
    GameSettingsMenu& menu = OpenOverMissions();
    const int sounds = ui.MenuSelections();
    // Index 20 is 10 + 20 * 5 = 110%, the 1.1 expected at the end.
    menu.m_GameSpeedItem.SetSelected(20, false);
    Frame({UiFixture::Key(sf::Keyboard::Escape), UiFixture::Key(sf::Keyboard::Num1)}, {ControllerEvent{0, 0, 3}});
    EXPECT_FALSE(menu.IsOpen());
    // One sound for each of Escape, 1 and pad B: the later inputs of the frame are still handled
    // after the first has closed the pop-up.
    EXPECT_EQ(ui.MenuSelections() - sounds, 3);
    EXPECT_DOUBLE_EQ(game->m_GameSpeed.load(), 1.1);
}

TEST_F(GameSettingsMenuTest, AccessibilityAppliesAndRemembersWhereItWasOpened) {
    struct Case {
        const char* host;
        int target;
    };
    // The number is what the accessibility screen keeps in m_ReturnTo: 2 leads back to the mission
    // screen, 1 to the arcade list.
    for (const Case c : {Case{"MissionScreen", 2}, Case{"SongSelectionScreen", 1}}) {
        SCOPED_TRACE(c.host);
        // The first round leaves 1.05 stored; without this reset the Right below would reach 110%
        // in the second.
        game->m_GameSpeed = 1.0;
        if (c.target == 2)
            game->GoToScreen(std::make_unique<MissionScreen>(false));
        else
            game->GoToScreen(std::make_unique<SongSelectionScreen>(false));
        Press(sf::Keyboard::Num1);
        Press(sf::Keyboard::Right);  // 105%
        // Six steps from GAME SPEED reach ACCESSIBILITY... only in the seven-row list of mode 0.
        // With a beat row listed they would stop on PLAYER 2 MODE.
        for (int i = 0; i < 6; ++i) Press(sf::Keyboard::Down);
        Press(sf::Keyboard::Enter);
        ASSERT_EQ(Current(), "AccessibilityScreen");
        EXPECT_EQ(ScreenAs<AccessibilityScreen>().m_ReturnTo, c.target);
        EXPECT_DOUBLE_EQ(game->m_GameSpeed.load(), 1.05) << "applied before the accessibility screen opens";
        EXPECT_EQ(ScreenAs<AccessibilityScreen>().m_GameSpeedItem.SelectedText(), "105%");
        EXPECT_EQ(GetModalFocus(), nullptr);
        // Taken before leaving, so that a higher number afterwards shows a new request made on the
        // way back to the list.
        const uint64_t requests = game->m_TitleMusicPlayer.m_Request;
        Press(sf::Keyboard::Escape);
        EXPECT_EQ(Current(), c.host);
        if (c.target == 1) {
            // The list clears every voice after asking for the title music: it must
            // ask afresh, not find it "already playing" and stay silent.
            EXPECT_GT(game->m_TitleMusicPlayer.m_Request, requests);
            EXPECT_EQ(game->m_TitleMusicPlayer.m_WantedPath, "Sounds\\TitleTrack.wav");
        }
    }
}
