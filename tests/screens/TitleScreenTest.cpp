// The title screen on the main thread: narration, the choices and their fade,
// the global keys, mission mode's campaign choice and the crash start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "core/Logger.h"
#include "core/GameMain.h"
#include "platform/SystemInfo.h"
#include "screens/ScreensTestSupport.h"
#include "screens/TitleScreen.h"
#include "support/LogCapture.h"

namespace {

// Runs a TitleScreen inside the shared front-end fixture, with key and pad presses, frames and the
// clock all driven by hand. Narration, announcer events, launched folders and clipboard text end
// in recorders that the tests read back.
class TitleTest : public ::testing::Test, public FrontEndFixture {
protected:
    // These globals outlive a screen, so each test sets them anew; a cursor or a spent welcome
    // left by the test before would change what the next title does.
    void SetUp() override {
        g_TitleMenuIndex = 0;
        g_FirstTitleAnnouncement = true;
        g_CrashDetected = false;
    }
    // The crash test sets this flag, and later tests in the same process must not open with the
    // crash notice.
    void TearDown() override { g_CrashDetected = false; }
    // Puts a new TitleScreen in place of the current screen. Take references to the title from
    // this call or a fresh ScreenAs, not from before it.
    TitleScreen& Open() {
        game->GoToScreen(std::make_unique<TitleScreen>());
        return ScreenAs<TitleScreen>();
    }
    // Moves the cursor to a menu row and chooses it.
    void Choose(int row) {
        // The title must be the current screen and its own menu must receive the keys: the loops
        // end only when the presses bring the cursor to the row. The walk starts from wherever the
        // cursor stands and also works while the title is leaving.
        TitleScreen& title = ScreenAs<TitleScreen>();
        while (title.m_Menu.m_SelectedIndex.load() < row) Press(sf::Keyboard::Down);
        while (title.m_Menu.m_SelectedIndex.load() > row) Press(sf::Keyboard::Up);
        Press(sf::Keyboard::Enter);
    }
    std::vector<std::string> Spoken() const { return ui.Spoken(); }
};

// The values are the rows' indexes in the title menu, so they must follow its order from top to
// bottom.
enum Row { kMission = 0, kArcade = 1, kOptions = 2, kCredits = 3, kQuit = 4 };

}  // namespace

// Narration is 0 for off, 1 for on and 2 for undecided; device 0 is the keyboard and 1 the
// gamepad. Cases without input check what opening says, the others what the press says.
TEST_F(TitleTest, NarrationPromptWelcomeAndHelp) {
    const std::string help = std::string("VERSION ") + VersionText() + ". BUILT ON " + platform::BuildDate() +
                             ". press F2 to copy contact information.  press f3 to open the logs folder. ";
    struct Case {
        const char* what;
        int narration;
        int device;
        std::vector<sf::Keyboard::Key> keys;
        std::vector<int> pads;
        bool welcomeDue;
        // Prefix of the text spoken last; with narration undecided it is heard
        // only because it is forced.
        std::string firstSpoken;
        int narrationAfter;
    };
    const std::vector<Case> cases = {
        {"undecided, keyboard", 2, 0, {}, {}, true, "Press F1 for narration. ", 2},
        {"undecided, gamepad", 2, 1, {}, {}, true, "Press the y button for narration. ", 2},
        {"F1 turns it on", 2, 0, {sf::Keyboard::F1}, {}, true,
         "Welcome to KORVANE, Main Menu, vertical menu with 5 items", 1},
        {"Y turns it on", 2, 1, {}, {5}, true, "Welcome to KORVANE, Main Menu, ", 1},
        {"F1 when on: help", 1, 0, {sf::Keyboard::F1}, {}, false, help, 1},
        {"right stick click: help", 1, 1, {}, {23}, false, help, 1},
        {"Y when on announces again", 1, 1, {}, {5}, false, "Main Menu, ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each case, so that no case depends on whether an earlier opening used up the
        // welcome.
        g_FirstTitleAnnouncement = c.welcomeDue;
        game->m_Narration = c.narration;
        game->m_LastInputDevice = c.device;
        ui.narrator.requests.clear();
        Open();
        if (c.keys.empty() && c.pads.empty()) {
            // Exactly one request, compared whole: an undecided player hears the prompt and
            // nothing of the menu.
            ASSERT_EQ(ui.narrator.requests.size(), 1u);
            EXPECT_EQ(ui.narrator.requests[0].text, c.firstSpoken);
            EXPECT_TRUE(ui.narrator.requests[0].interrupt);
        } else {
            // Drops what opening said, so the last request below can only come from the presses.
            ui.narrator.requests.clear();
            for (sf::Keyboard::Key key : c.keys) Press(key);
            for (int pad : c.pads) Pad(pad);
            ASSERT_FALSE(ui.narrator.requests.empty());
            const std::string& text = ui.narrator.requests.back().text;
            EXPECT_EQ(text.substr(0, c.firstSpoken.size()), c.firstSpoken) << text;
            // rfind with position 0 is a starts-with test: it picks out the cases that announce
            // the menu and leaves out the help text.
            if (c.firstSpoken.rfind("Welcome", 0) == 0 || c.firstSpoken.rfind("Main", 0) == 0) {
                // One text: welcome, the menu and the help hint together.
                EXPECT_NE(text.find(", selected MISSION MODE button"), std::string::npos) << text;
                EXPECT_EQ(text.find("[helpbutton]"), std::string::npos) << "the narrator expands it";
                const std::string end = " for more information. ";
                EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
            }
        }
        EXPECT_EQ(game->m_Narration, c.narrationAfter);
    }
    // Later arrivals have no welcome.
    game->m_Narration = 1;
    // The last case left the welcome flag false and nothing sets it again, so the text must start
    // with the menu itself.
    ui.narrator.requests.clear();
    Open();
    ASSERT_EQ(ui.narrator.requests.size(), 1u);
    EXPECT_EQ(ui.narrator.requests[0].text.rfind("Main Menu, ", 0), 0u) << ui.narrator.requests[0].text;
}

TEST_F(TitleTest, LeavingWithNarrationUndecidedSwitchesItOff) {
    game->m_Narration = 2;
    Open();
    // CREDITS has nothing to do with narration, so the change from 2 to 0 comes from leaving the
    // title undecided.
    Choose(kCredits);
    Wait(1001);
    EXPECT_EQ(Current(), "CreditsScreen");
    EXPECT_EQ(game->m_Narration, 0);
}

// For each row, checks the next screen, the title music, the announcer's event and the length of
// the fade, then that the cursor is restored.
TEST_F(TitleTest, EachChoiceLeavesAfterMoreThanOneSecond) {
    struct Case {
        Row row;
        const char* next;
        bool musicKept;
        const char* announcement;
        bool missionMode;
    };
    const Case cases[] = {
        {kMission, "TimingDifficultyScreen", false, "SelectedMissionMode", true},
        {kArcade, "SongSelectionScreen", false, "SelectedArcadeMode", false},
        {kOptions, "SettingsScreen", true, nullptr, false},
        {kCredits, "CreditsScreen", true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // Starts from the opposite value, so the check after the fade proves that the choice wrote
        // the mode.
        game->m_MissionMode = !c.missionMode;
        announcer->events.clear();
        Open();
        EXPECT_EQ(announcer->events, std::vector<std::string>{"TitleScreen"});
        EXPECT_EQ(game->m_TitleMusicPlayer.m_WantedPath, "Sounds\\TitleTrack.wav");
        Choose(c.row);
        EXPECT_TRUE(ScreenAs<TitleScreen>().m_Leaving);
        // An empty wanted path means the music was told to stop: the two play modes stop it at the
        // choice, options and credits let it run on.
        EXPECT_EQ(!game->m_TitleMusicPlayer.m_WantedPath.empty(), c.musicKept);
        if (c.announcement) EXPECT_EQ(announcer->events.back(), c.announcement);
        // A second choice during the fade changes nothing.
        const int other = c.row == kOptions ? kCredits : kOptions;
        // The cursor still moves during the fade, but the target stays. After MISSION MODE the
        // cursor goes from 0 to 2, yet TimingDifficultyScreen follows.
        Choose(other);
        // The limit is exclusive: at 1000 ms the title is still current, and one more millisecond
        // lets the next frame switch.
        clock.AdvanceMs(1000);
        Frame();
        EXPECT_EQ(Current(), "TitleScreen") << "not at 1000 ms";
        clock.AdvanceMs(1);
        Frame();
        EXPECT_EQ(Current(), c.next);
        if (c.row == kMission || c.row == kArcade) EXPECT_EQ(game->m_MissionMode, c.missionMode);
        // The cursor comes back where it was when the title left.
        EXPECT_EQ(g_TitleMenuIndex, other);
        game->GoToScreen(nullptr);
        // Seeds the index by hand, so the new title must read its starting row from it.
        g_TitleMenuIndex = static_cast<int>(c.row);
        EXPECT_EQ(Open().m_Menu.m_SelectedIndex.load(), static_cast<int>(c.row));
    }
}

TEST_F(TitleTest, QuitAtOnceEvenWhileLeavingAndTheQuitQuestion) {
    Open();
    Choose(kOptions);
    Choose(kQuit);
    EXPECT_TRUE(game->m_QuitGame) << "QUIT needs no fade";
    // Cleared so that the last check of this test can only be met by the answer to the quit
    // question.
    game->m_QuitGame = false;

    // Escape and F11 do nothing while leaving.
    testsupport::LogCapture log;
    const bool fullscreen = game->m_Fullscreen;
    Press(sf::Keyboard::Escape);
    Press(sf::Keyboard::F11);
    EXPECT_FALSE(ScreenAs<TitleScreen>().m_QuitQuestion.IsOpen());
    EXPECT_EQ(game->m_Fullscreen, fullscreen);
    EXPECT_EQ(log.Text().find("Changing video settings!"), std::string::npos);

    // A new title is not leaving, so here Escape does open the question.
    Open();
    Press(sf::Keyboard::Escape);
    TitleScreen& title = ScreenAs<TitleScreen>();
    ASSERT_TRUE(title.m_QuitQuestion.IsOpen());
    EXPECT_EQ(title.m_QuitQuestion.m_QuestionText.m_String, "REALLY QUIT?");
    EXPECT_EQ(title.m_QuitQuestion.m_Menu.m_SelectedIndex.load(), 0) << "YES selected";
    Press(sf::Keyboard::Enter);
    EXPECT_TRUE(game->m_QuitGame);
}

TEST_F(TitleTest, TwoPlayersBecomeOne) {
    // Set before opening, so the 1 below comes from the title's arrival and not from a choice.
    game->m_NumPlayers = 2;
    Open();
    EXPECT_EQ(game->m_NumPlayers, 1);
}

TEST_F(TitleTest, MissionModeCampaignChoiceAndSavedProgress) {
    // One campaign goes on at once, without progress to the first-run screens.
    Open();
    // The campaign has no progress yet, so the path is the first-run one; m_Started alone makes
    // the second pass go to MissionScreen.
    Choose(kMission);
    EXPECT_TRUE(ScreenAs<TitleScreen>().m_Leaving);
    EXPECT_FALSE(ScreenAs<TitleScreen>().m_CampaignChoice.IsOpen());
    Wait(1001);
    EXPECT_EQ(Current(), "TimingDifficultyScreen");

    // With saved progress straight to the mission screen.
    game->m_CurrentCampaign->m_Started = true;
    Open();
    Choose(kMission);
    Wait(1001);
    EXPECT_EQ(Current(), "MissionScreen");

    // Two campaigns: titles, else names, the current one preselected.
    Campaign* first = game->m_Campaigns.front().get();
    // The raw pointers to both campaigns stay good after the push: the list holds unique_ptrs, and
    // moving one does not move the campaign it owns.
    auto second = std::make_unique<Campaign>();
    second->m_Name = "Second";
    second->m_Title = "THE SECOND ONE";
    Campaign* secondPtr = second.get();
    game->m_Campaigns.push_back(std::move(second));
    game->SetCurrentCampaign(secondPtr);
    game->m_LastPlayedCampaign = "Second";
    Open();
    Choose(kMission);
    TitleScreen& title = ScreenAs<TitleScreen>();
    GetChoiceFromUser& choice = title.m_CampaignChoice;
    ASSERT_TRUE(choice.IsOpen());
    EXPECT_EQ(choice.m_TitleText.m_String, "SELECT A CAMPAIGN");
    // One entry more than there are campaigns. The first has no title of its own and shows its
    // name, the second shows its title instead of "Second".
    ASSERT_EQ(choice.m_Commands.size(), 3u);
    EXPECT_EQ(choice.m_Commands[0]->m_Text, "Default");
    EXPECT_EQ(choice.m_Commands[1]->m_Text, "THE SECOND ONE");
    EXPECT_EQ(choice.m_Menu.m_SelectedIndex.load(), 1);
    // With a question to answer, the fade must not begin until a campaign is picked.
    EXPECT_FALSE(title.m_Leaving);

    // Cancel changes nothing.
    Frame();  // the opening key is not also the answer
    Press(sf::Keyboard::Escape);
    EXPECT_FALSE(choice.IsOpen());
    EXPECT_FALSE(title.m_Leaving);
    EXPECT_EQ(game->m_CurrentCampaign, secondPtr);
    EXPECT_EQ(game->m_LastPlayedCampaign, "Second");

    // A choice becomes current and last played; it has no progress.
    Press(sf::Keyboard::Enter);
    // The title's cursor is still on MISSION MODE after the cancel, so Enter alone opens the
    // choice again.
    ASSERT_TRUE(choice.IsOpen());
    Frame();
    // From the preselected index 1 up to 0, the Default campaign.
    Press(sf::Keyboard::Up);
    Press(sf::Keyboard::Enter);
    EXPECT_EQ(game->m_CurrentCampaign, first);
    // The last played campaign is kept by name, not by the title shown in the list.
    EXPECT_EQ(game->m_LastPlayedCampaign, "Default");
    EXPECT_TRUE(title.m_Leaving);
    Wait(1001);
    EXPECT_EQ(Current(), "MissionScreen") << "Default has saved progress from above";
}

TEST_F(TitleTest, CrashStartNoticeLogsFolderClipboardAndCollisionLogging) {
    // Must be set before Open: the notice is part of the single text spoken on arrival.
    g_CrashDetected = true;
    game->m_Narration = 1;
    // Without this the welcome could stand between the contact address and "Main Menu, ", which
    // the check below expects side by side.
    g_FirstTitleAnnouncement = false;
    Open();
    ASSERT_EQ(ui.narrator.requests.size(), 1u);
    const std::string& spoken = ui.narrator.requests[0].text;
    EXPECT_EQ(spoken.rfind("A crash has been detected.  Press F3 to open the logs folder.", 0), 0u) << spoken;
    EXPECT_NE(spoken.find(std::string(TitleScreen::kContactAddress) + " (press F2 to copy the address) Main Menu, "),
              std::string::npos)
        << spoken;
    TitleScreen& title = ScreenAs<TitleScreen>();
    EXPECT_EQ(title.m_CrashNoticeText.m_FillColor, sf::Color(255, 136, 136, 255));

    Press(sf::Keyboard::F3);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (folder.Path() / "logs").string());
    Press(sf::Keyboard::F2);
    EXPECT_EQ(clipboard.text, TitleScreen::kContactAddress);

    // Clears the arrival's text and whatever the keys above said, so the search below covers only
    // the F5 presses.
    ui.narrator.requests.clear();
    Press(sf::Keyboard::F5);
    EXPECT_FALSE(game->m_ObjectCollisionLogging) << "F5 alone is nothing";
    // The same key with Press's second argument set; only this form switches the logging on.
    Press(sf::Keyboard::F5, true);
    EXPECT_TRUE(game->m_ObjectCollisionLogging);
    bool narrated = false;
    // Looks through all the requests, as the message need not be the last one, but it must stand
    // at the start of its text.
    for (const auto& r : ui.narrator.requests) narrated = narrated || r.text.find("object collision logging on") == 0;
    EXPECT_TRUE(narrated);
}

TEST_F(TitleTest, VersionLineDevicePictureAndAnAnnouncerNamingNoPack) {
    const std::string version = TitleScreen::VersionLine();
    // Unlike the spoken help, the line on screen has no full stop after the version.
    EXPECT_EQ(version, std::string("VERSION ") + VersionText() + " BUILT ON " + platform::BuildDate());
    EXPECT_EQ(Open().m_VersionText.m_String, version);
    EXPECT_EQ(ScreenAs<TitleScreen>().m_FullscreenHintText.m_String, "(F11) TOGGLE FULLSCREEN");
    EXPECT_EQ(ScreenAs<TitleScreen>().m_FullscreenHintText.m_FillColor, sf::Color(255, 255, 0, 255));

    // Keyboard, gamepad, arcade-style controller; nothing for other values.
    const std::pair<int, int> devices[] = {{0, 1}, {1, 0}, {2, 2}, {3, -1}, {-1, -1}, {1000, -1}};
    for (const auto& [device, picture] : devices) EXPECT_EQ(TitleScreen::DevicePictureIndex(device), picture) << device;

    game->m_MenuAnnouncer = "None";
    announcer->events.clear();
    Open();
    Choose(kArcade);
    // Opening and ARCADE would otherwise leave "TitleScreen" and "SelectedArcadeMode" here; with
    // "None" neither may arrive.
    EXPECT_TRUE(announcer->events.empty());
}
