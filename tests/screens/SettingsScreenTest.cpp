// The options screen: its rows, what acts at once and what waits for APPLY or
// the way out, the resolution labels, announcers, resets and the settings save.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/Mixer.h"
#include "campaign/Campaign.h"
#include "screens/ScreensTestSupport.h"
#include "screens/SettingsScreen.h"
#include "story/LoadoutItem.h"
#include "support/LogCapture.h"

namespace {

// Drives the options screen with key presses on the headless game and compares the rows, the
// game's fields, settings.json and the queued messages. A test sets the game fields and modes it
// needs, calls Open, then uses On to select a row and run one frame with a key. The screen's two
// static hooks are replaced while a test lives, so mode lists come from the fixture and video
// changes are just counted. Going to another page and back builds a new screen, so references into
// the old one must be fetched again through ScreenAs.
class SettingsScreenTest : public ::testing::Test, public FrontEndFixture {
protected:
    SettingsScreenTest() {
        savedModes = SettingsScreen::s_FullscreenModesSource;
        savedChange = SettingsScreen::s_ChangeVideoSettings;
        // The lambda reads modes when the screen asks, not now, so a test can fill the list after
        // construction as long as it does so before Open.
        SettingsScreen::s_FullscreenModesSource = [this] { return modes; };
        SettingsScreen::s_ChangeVideoSettings = [this](Game&) { ++videoChanges; };
        game->m_Narration = 1;
    }
    // The screen must go while the hooks and modes still exist. The base destructor also drops the
    // screen, but it runs after this class's members are destroyed, and the hooks capture this.
    // The hooks are static, so leaving them in place would reach into later tests.
    ~SettingsScreenTest() override {
        game->GoToScreen(nullptr);
        game->m_ScreensToDelete.clear();
        SettingsScreen::s_FullscreenModesSource = savedModes;
        SettingsScreen::s_ChangeVideoSettings = savedChange;
    }

    // The game owns the new screen. The returned reference holds until another screen replaces
    // this one, because Frame empties the list of screens to delete at its end.
    SettingsScreen& Open(int returnItem = -1) {
        game->GoToScreen(std::make_unique<SettingsScreen>(returnItem));
        return ScreenAs<SettingsScreen>();
    }
    // Selects the row and presses a key on it.
    void On(MenuItem& item, sf::Keyboard::Key key) {
        // The index is applied to the menu of the current screen, so the item must belong to that
        // screen, and SettingsScreen must be the current one because the cast is unchecked.
        ScreenAs<SettingsScreen>().m_Menu.SetSelected(item.m_Index, false);
        Press(key);
    }
    // Empties the queue as it reads, so a call whose result is ignored discards older messages and
    // the next call returns just what came after it.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        std::unique_ptr<ScreenMessage> message;
        while (game->m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
        return texts;
    }

    std::vector<sf::VideoMode> modes;
    int videoChanges = 0;
    std::function<std::vector<sf::VideoMode>()> savedModes;
    std::function<void(Game&)> savedChange;
};

}  // namespace

TEST_F(SettingsScreenTest, AnnouncesTwentyNineRowsAndComesBackToTheRowThatLeft) {
    // Earlier narration is dropped so that the last request checked below must come from opening
    // the screen.
    ui.narrator.requests.clear();
    SettingsScreen& screen = Open();
    ASSERT_EQ(screen.m_Menu.m_Items.size(), 29u);
    ASSERT_FALSE(ui.narrator.requests.empty());
    // rfind with start position 0 can match just at the beginning, so a result of 0 means the text
    // starts with this prefix. What follows "selected" is left open.
    EXPECT_EQ(ui.narrator.requests.back().text.rfind("Options, vertical menu with 29 items, selected ", 0), 0u)
        << ui.narrator.requests.back().text;
    EXPECT_EQ(screen.m_Menu.GetSelectedItem(), &screen.m_AccessibilityCommand);
    EXPECT_EQ(screen.m_BackCommand.m_Index, 28);

    struct Case {
        // A pointer to member names a row without tying it to one screen object, which lets the
        // loop look the same row up on the new screen after each return.
        MenuCommand SettingsScreen::*row;
        const char* page;
    };
    const Case cases[] = {
        {&SettingsScreen::m_KeyboardCommand, "ButtonMappingScreen"},
        {&SettingsScreen::m_GamepadCommand, "ButtonMappingScreen"},
        {&SettingsScreen::m_ArcadeControllersCommand, "MouseScreen"},
        {&SettingsScreen::m_AccessibilityCommand, "AccessibilityScreen"},
    };
    for (const Case& c : cases) {
        SettingsScreen& options = ScreenAs<SettingsScreen>();
        MenuItem& row = options.*c.row;
        SCOPED_TRACE(row.m_Text);
        // Copied before the key press, since the row goes away with its screen once the other page
        // opens.
        const int index = row.m_Index;
        On(row, sf::Keyboard::Return);
        ASSERT_EQ(Current(), c.page);
        Press(sf::Keyboard::Escape);
        ASSERT_EQ(Current(), "SettingsScreen");
        EXPECT_EQ(ScreenAs<SettingsScreen>().m_Menu.m_SelectedIndex.load(), index);
    }
}

TEST_F(SettingsScreenTest, ImmediateRowsActAtOnceVideoRowsWaitForApply) {
    // The stored number is the position of the choice: 2 shows FAST, and one step left gives 1,
    // GOOD.
    game->m_SampleRateConversionQuality = 2;
    game->m_Bloom = true;
    game->m_MotionBlur = false;
    game->m_DrawDistance = 0;
    game->m_DrawDistanceFPSTarget = 60.0f;
    game->m_Fullscreen = false;
    game->m_VerticalSync = true;
    game->m_AntiAliasing = true;
    game->m_ScreenWidth = 1920.0f;
    game->m_ScreenHeight = 1080.0f;
    modes = {sf::VideoMode(1920, 1080, 32), sf::VideoMode(1920, 1080, 16), sf::VideoMode(1280, 1024, 32)};
    SettingsScreen& s = Open();

    EXPECT_EQ(s.m_SampleRateItem.SelectedText(), "FAST");
    On(s.m_SampleRateItem, sf::Keyboard::Left);
    EXPECT_EQ(s.m_SampleRateItem.SelectedText(), "GOOD");
    EXPECT_EQ(game->m_SampleRateConversionQuality, 1);

    On(s.m_MasterVolumeItem, sf::Keyboard::Left);
    // The row counts in percent, so 0.77 is a row value of 77. The test sets no master volume
    // first, so this depends on the value the game starts with.
    EXPECT_FLOAT_EQ(game->m_MasterVolume, 0.77f);

    On(s.m_BloomItem, sf::Keyboard::Return);
    On(s.m_MotionBlurItem, sf::Keyboard::Return);
    On(s.m_DrawDistanceItem, sf::Keyboard::Right);
    On(s.m_FpsTargetItem, sf::Keyboard::Right);
    EXPECT_FALSE(game->m_Bloom);
    EXPECT_TRUE(game->m_MotionBlur);
    EXPECT_EQ(game->m_DrawDistance, 1);
    EXPECT_FLOAT_EQ(game->m_DrawDistanceFPSTarget, 61.0f);
    // None of the rows changed so far may call the video hook, not even the ones about graphics.
    EXPECT_EQ(videoChanges, 0);

    // Two sizes: the same size at another colour depth is one choice.
    ASSERT_EQ(s.m_ResolutionItem.m_Choices.size(), 2u);
    ASSERT_EQ(g_FullscreenModes.size(), 2u);
    EXPECT_EQ(s.m_ResolutionItem.SelectedText(), "1: 1920x1080 [16:9]");
    EXPECT_EQ(s.m_ResolutionItem.m_Choices[1].m_Text, "2: 1280x1024 [5:4]");

    // APPLY starts dimmed because no video row has been changed yet. Dimming does not keep it from
    // being selected, and it clears once the rows below are changed.
    EXPECT_TRUE(s.m_ApplyVideoCommand.m_Dimmed.load());
    s.m_Menu.SetSelected(s.m_ApplyVideoCommand.m_Index, false);
    EXPECT_EQ(s.m_Menu.GetSelectedItem(), &s.m_ApplyVideoCommand) << "dimmed, yet selectable";
    On(s.m_FullscreenItem, sf::Keyboard::Return);
    On(s.m_VerticalSyncItem, sf::Keyboard::Return);
    On(s.m_ResolutionItem, sf::Keyboard::Right);
    EXPECT_FALSE(s.m_ApplyVideoCommand.m_Dimmed.load());
    // The changed video rows hold their new values themselves; until APPLY the game keeps windowed
    // mode, vertical sync and the 1920 width.
    EXPECT_FALSE(game->m_Fullscreen);
    EXPECT_TRUE(game->m_VerticalSync);
    EXPECT_FLOAT_EQ(game->m_ScreenWidth, 1920.0f);
    On(s.m_ApplyVideoCommand, sf::Keyboard::Return);
    EXPECT_EQ(videoChanges, 1);
    EXPECT_TRUE(game->m_Fullscreen);
    EXPECT_FALSE(game->m_VerticalSync);
    EXPECT_FALSE(game->m_AntiAliasing);
    // One step right moved the row from the first choice, 1920x1080, to the second, 1280x1024, and
    // APPLY stores that size.
    EXPECT_FLOAT_EQ(game->m_ScreenWidth, 1280.0f);
    EXPECT_FLOAT_EQ(game->m_ScreenHeight, 1024.0f);
}

// With modes left empty the resolution row has no choices. A key on it must do no harm, and APPLY
// still calls the video hook once but logs the missing choice and leaves 1600x900 alone.
TEST_F(SettingsScreenTest, WithoutFullscreenModesApplyKeepsTheStoredResolution) {
    game->m_ScreenWidth = 1600.0f;
    game->m_ScreenHeight = 900.0f;
    SettingsScreen& s = Open();
    EXPECT_TRUE(s.m_ResolutionItem.m_Choices.empty());
    EXPECT_TRUE(g_FullscreenModes.empty());
    On(s.m_ResolutionItem, sf::Keyboard::Right);
    testsupport::LogCapture log;
    On(s.m_ApplyVideoCommand, sf::Keyboard::Return);
    EXPECT_EQ(videoChanges, 1);
    EXPECT_FLOAT_EQ(game->m_ScreenWidth, 1600.0f);
    EXPECT_FLOAT_EQ(game->m_ScreenHeight, 900.0f);
    EXPECT_NE(log.Text().find("no fullscreen mode chosen"), std::string::npos);
}

TEST_F(SettingsScreenTest, AspectLabels) {
    struct Case {
        unsigned w, h;
        const char* label;
    };
    // Near matches count: 1366 / 768 is 1.7786 against 1.7778 for 16:9. Sizes that fit no known
    // ratio are expected over 96: 2560 / 1080 * 96 is 227.6, giving 228:96, and 1000 / 997 * 96 is
    // 96.3, giving 96:96 rather than 1:1.
    const Case cases[] = {
        {1680, 1050, "16:10"}, {1920, 1080, "16:9"}, {1280, 1024, "5:4"}, {1024, 768, "4:3"},
        {1366, 768, "16:9"},   {1920, 1200, "16:10"}, {800, 800, "1:1"},   {2560, 1080, "228:96"},
        {1000, 997, "96:96"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsScreen::AspectRatioText(c.w, c.h), c.label) << c.w << "x" << c.h;
    EXPECT_EQ(SettingsScreen::ModeLabel(1, 1680, 1050), "1: 1680x1050 [16:10]");
}

// Follows one value through three stages: the row changes first, the game field follows when the
// screen is left, and the file is written when Escape leaves the options for the title.
TEST_F(SettingsScreenTest, GamePlayRowsReachTheGameWhenLeftButOnlyBackWritesTheFile) {
    game->m_TimingDifficulty = 1;
    SettingsScreen& s = Open();
    On(s.m_TimingDifficultyItem, sf::Keyboard::Right);
    EXPECT_EQ(game->m_TimingDifficulty, 1) << "written back when the screen goes";
    On(ScreenAs<SettingsScreen>().m_KeyboardCommand, sf::Keyboard::Return);
    ASSERT_EQ(Current(), "ButtonMappingScreen");
    EXPECT_EQ(game->m_TimingDifficulty, 2);
    // The working folder is fresh for this test, so a missing file shows that going to a sub-page
    // saved nothing.
    EXPECT_FALSE(std::filesystem::exists("settings.json"));
    Press(sf::Keyboard::Escape);
    ASSERT_EQ(Current(), "SettingsScreen");
    // The new screen reads its row from the game, where the old screen left 2, the LOOSE choice.
    EXPECT_EQ(ScreenAs<SettingsScreen>().m_TimingDifficultyItem.SelectedText(), "LOOSE");

    testsupport::LogCapture log;
    Press(sf::Keyboard::Escape);
    EXPECT_EQ(Current(), "TitleScreen");
    EXPECT_NE(log.Text().find("saving settings\n"), std::string::npos);
    const auto saved = nlohmann::json::parse(testsupport::ReadFile("settings.json"));
    EXPECT_EQ(saved["timingDifficulty"], 2);
}

TEST_F(SettingsScreenTest, StoredValuesOutsideTheChoicesShowNoneAndStay) {
    game->m_DrawDistance = 7;
    game->m_TimingDifficulty = 5;
    game->m_MasterVolume = 1.5f;
    SettingsScreen& s = Open();
    // Empty text means that no choice is selected. The screen must not replace such a stored value
    // with a valid one, neither when rows are applied nor when it is left.
    EXPECT_EQ(s.m_DrawDistanceItem.SelectedText(), "");
    EXPECT_EQ(s.m_TimingDifficultyItem.SelectedText(), "");
    EXPECT_EQ(s.m_MasterVolumeItem.m_Value, 150);
    On(s.m_BloomItem, sf::Keyboard::Return);  // the immediate rows are applied again
    EXPECT_EQ(game->m_DrawDistance, 7);
    Press(sf::Keyboard::Escape);
    EXPECT_EQ(game->m_TimingDifficulty, 5);
    EXPECT_FLOAT_EQ(game->m_MasterVolume, 1.5f);
    const auto saved = nlohmann::json::parse(testsupport::ReadFile("settings.json"));
    EXPECT_EQ(saved["drawDistance"], 7);
    EXPECT_EQ(saved["timingDifficulty"], 5);
    // A step from outside the range lands inside it.
    SettingsScreen& again = Open();
    On(again.m_MasterVolumeItem, sf::Keyboard::Left);
    // The row held 150. A plain step down would give 149, still above the top, so the value is
    // limited to 100 and stored as 1.0.
    EXPECT_FLOAT_EQ(game->m_MasterVolume, 1.0f);
}

TEST_F(SettingsScreenTest, AnnouncersAndTimingHelps) {
    // Added out of alphabetical order on purpose of the check below, which expects None first and
    // the pack names sorted after it.
    g_Announcers["Zed"] = std::make_unique<Announcer>("Zed");
    g_Announcers["Alto"] = std::make_unique<Announcer>("Alto");
    game->m_GameAnnouncerSet = false;
    // The default timing keys.
    game->m_ButtonTimingUpMapping = KeyBinding{sf::Keyboard::Up, false, true};
    // The help texts checked at the end show the order of the flags: the second field is Shift and
    // the third is Ctrl.
    game->m_ButtonTimingDownMapping = KeyBinding{sf::Keyboard::Down, false, true};
    game->m_DrawTimingUpMapping = KeyBinding{sf::Keyboard::Up, true, false};
    game->m_DrawTimingDownMapping = KeyBinding{sf::Keyboard::Down, true, false};
    SettingsScreen& s = Open();
    std::vector<std::string> names;
    for (const SelectionChoice& choice : s.m_MenuAnnouncerItem.m_Choices) names.push_back(choice.m_Text);
    EXPECT_EQ(names, (std::vector<std::string>{"None", "Alto", "FrontEnd", "Zed"}));
    EXPECT_EQ(s.m_MenuAnnouncerItem.SelectedText(), "FrontEnd");
    EXPECT_EQ(s.m_GameAnnouncerItem.SelectedText(), "None");

    announcer->events.clear();
    On(s.m_AnnouncerVolumeItem, sf::Keyboard::Left);
    On(s.m_AnnouncerVolumeItem, sf::Keyboard::Left);
    // Each volume step plays a sample through the menu announcer. The recorder notes forced events
    // alone, so this also proves that the sample is forced.
    EXPECT_EQ(announcer->events, (std::vector<std::string>{"TitleScreen", "TitleScreen"}));
    EXPECT_FLOAT_EQ(game->m_AnnouncerVolume, 0.98f);

    // None is the first choice and Zed the last, so Left wraps round to the end and the following
    // Right wraps back.
    On(s.m_GameAnnouncerItem, sf::Keyboard::Left);
    EXPECT_EQ(game->m_GameAnnouncer, "Zed");
    On(s.m_GameAnnouncerItem, sf::Keyboard::Right);
    EXPECT_EQ(game->m_GameAnnouncer, "None");
    EXPECT_TRUE(game->m_GameAnnouncerSet);

    EXPECT_NE(s.m_JudgementOffsetItem.m_Help.find("Use [Ctrl+Up] and [Ctrl+Down] to adjust this\nduring gameplay"),
              std::string::npos)
        << s.m_JudgementOffsetItem.m_Help;
    EXPECT_NE(s.m_DisplayOffsetItem.m_Help.find("Use [Shift+Up] and [Shift+Down]"), std::string::npos)
        << s.m_DisplayOffsetItem.m_Help;
    // The pack table is global and the fixture removes just its own FrontEnd entry, so packs added
    // by a test have to be taken out here.
    g_Announcers.erase("Zed");
    g_Announcers.erase("Alto");
}

TEST_F(SettingsScreenTest, NoAnnouncerPacksOfferNoneOnly) {
    // Moving the pack out leaves a null entry under its key, which travels into saved with the
    // rest. The last line of the test fills it again. The pack object itself never moves, so the
    // fixture's raw announcer pointer stays valid.
    auto frontEnd = std::move(g_Announcers["FrontEnd"]);
    auto saved = std::move(g_Announcers);
    g_Announcers.clear();
    SettingsScreen& s = Open();
    ASSERT_EQ(s.m_MenuAnnouncerItem.m_Choices.size(), 1u);
    EXPECT_EQ(s.m_MenuAnnouncerItem.SelectedText(), "None");
    EXPECT_EQ(s.m_GameAnnouncerItem.m_Choices.size(), 1u);
    game->GoToScreen(nullptr);
    g_Announcers = std::move(saved);
    g_Announcers["FrontEnd"] = std::move(frontEnd);
}

TEST_F(SettingsScreenTest, AFailingSaveIsShownAndTheTitleFollows) {
    // A non-empty directory under the file's name makes the save fail, as it can be neither opened
    // for writing as a file nor replaced by one.
    std::filesystem::create_directories("settings.json/inside");
    Open();
    Messages();
    Press(sf::Keyboard::Escape);
    EXPECT_EQ(Current(), "TitleScreen");
    const std::vector<std::string> messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Save settings failed!"), messages.end());
    EXPECT_TRUE(std::filesystem::is_directory("settings.json/inside"));
}

TEST_F(SettingsScreenTest, ResetsChooseACampaignAskAndSaveWithABackup) {
    auto named = std::make_unique<Campaign>();
    named->m_Name = "Default";
    named->m_Title = "THE MAIN CAMPAIGN";
    auto plain = std::make_unique<Campaign>();
    plain->m_Name = "Side";
    // The raw pointers side and bought stay usable because the objects are handed over by
    // unique_ptr; they end when the campaigns are cleared at the bottom.
    Campaign* side = plain.get();
    // The campaigns go: the current one with them (a switch reads the one it leaves).
    game->m_CurrentCampaign = nullptr;
    game->m_Campaigns.clear();
    game->m_Campaigns.push_back(std::move(named));
    game->m_Campaigns.push_back(std::move(plain));
    auto item = std::make_unique<LoadoutItem>();
    item->m_Purchased = true;
    item->m_Level = 2;
    LoadoutItem* bought = item.get();
    side->m_Items.push_back(std::move(item));

    struct Case {
        MenuCommand SettingsScreen::*command;
        const char* question;
    };
    const Case cases[] = {
        {&SettingsScreen::m_ResetProgressCommand, "REALLY RESET MISSION PROGRESS?"},
        {&SettingsScreen::m_ResetUpgradesCommand, "REALLY RESET PURCHASES?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Restored for each command, since the YES part of the previous pass has reset the credits
        // and the purchase.
        side->m_Credits = 900;
        bought->m_Purchased = true;
        SettingsScreen& s = Open();
        MenuCommand& command = s.*c.command;

        // Cancel: nothing.
        On(command, sf::Keyboard::Return);
        ASSERT_TRUE(s.m_CampaignChoice.IsOpen());
        EXPECT_EQ(s.m_CampaignChoice.m_TitleText.m_String, "SELECT A CAMPAIGN");
        ASSERT_GE(s.m_CampaignChoice.m_Commands.size(), 3u);
        EXPECT_EQ(s.m_CampaignChoice.m_Commands[0]->m_Text, "THE MAIN CAMPAIGN");
        // This campaign was given no title, so the dialog falls back to its name.
        EXPECT_EQ(s.m_CampaignChoice.m_Commands[1]->m_Text, "Side");
        Press(sf::Keyboard::Escape);
        EXPECT_EQ(Current(), "SettingsScreen") << "Escape under a dialog stays";
        EXPECT_FALSE(s.m_CampaignChoice.IsOpen());
        EXPECT_EQ(side->m_Credits, 900);

        // NO (preselected): nothing.
        On(command, sf::Keyboard::Return);
        Press(sf::Keyboard::Down);
        Press(sf::Keyboard::Return);
        ASSERT_TRUE(s.m_ResetQuestion.IsOpen());
        EXPECT_EQ(s.m_ResetQuestion.m_QuestionText.m_String, c.question);
        EXPECT_EQ(s.m_ResetQuestion.m_Menu.GetSelectedItem(), &s.m_ResetQuestion.m_NoCommand);
        Press(sf::Keyboard::Escape);
        EXPECT_EQ(Current(), "SettingsScreen");
        // Accepts either behaviour of Escape: closing the question, or leaving it open, in which
        // case Return confirms the preselected NO. Nothing may be reset in both cases.
        if (s.m_ResetQuestion.IsOpen()) Press(sf::Keyboard::Return);
        EXPECT_FALSE(s.m_ResetQuestion.IsOpen());
        EXPECT_EQ(side->m_Credits, 900);
        EXPECT_TRUE(bought->m_Purchased);

        // YES: reset, saved with a backup.
        On(command, sf::Keyboard::Return);
        // Down moves from the first campaign to Side, Return opens the question, and Up moves from
        // the preselected NO to YES.
        Press(sf::Keyboard::Down);
        Press(sf::Keyboard::Return);
        Press(sf::Keyboard::Up);
        // Drops older messages so that the exact comparison below sees just those of the confirmed
        // reset.
        Messages();
        Press(sf::Keyboard::Return);
        EXPECT_FALSE(s.m_ResetQuestion.IsOpen());
        EXPECT_EQ(side->m_Credits, side->StartingCredits());
        EXPECT_FALSE(bought->m_Purchased);
        EXPECT_EQ(bought->m_Level, 0);
        // The reset also makes the chosen campaign the current one, which was null before the
        // first pass.
        EXPECT_EQ(game->m_CurrentCampaign, side);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"making save backup...", "done"}));
        EXPECT_TRUE(std::filesystem::exists("saves/progress.json"));
        EXPECT_EQ(Current(), "SettingsScreen");
    }
    // Cleared before the campaigns are destroyed, as it points at one of them.
    game->m_CurrentCampaign = nullptr;
    game->m_Campaigns.clear();
}

TEST_F(SettingsScreenTest, TheMixerReadsTheRowsValuesWhileTheyChangeAndTheScreenWritesThemBack) {
    // The mixer reads the volumes, the judgement offset and the game mode for
    // every block; under the thread sanitizer a plain write of any shows here.
    std::atomic<bool> stop{false};
    // Mixes block after block without pause, starting before the screen opens, so that building
    // the screen, changing rows and leaving it all overlap with the mixer's reads. The length is
    // passed in bytes, not in samples.
    std::thread mixer([&] {
        float block[256];
        while (!stop.load()) audio_callback<2>(nullptr, block, sizeof block, false);
    });
    SettingsScreen& s = Open();
    for (MenuItem* row : std::initializer_list<MenuItem*>{&s.m_MasterVolumeItem, &s.m_MusicVolumeItem,
                                                          &s.m_SfxVolumeItem, &s.m_JudgementOffsetItem,
                                                          &s.m_GameModeItem})
        On(*row, sf::Keyboard::Right);
    const float master = game->m_MasterVolume;
    On(ScreenAs<SettingsScreen>().m_KeyboardCommand, sf::Keyboard::Return);
    // The mixer stops after the screen has been left, which keeps the writing back inside the
    // overlap. The join comes before the next ASSERT because a failed ASSERT returns at once, and
    // destroying a thread that is still joinable ends the program.
    stop = true;
    mixer.join();
    ASSERT_EQ(Current(), "ButtonMappingScreen");
    EXPECT_GT(master, 0.0f);
    EXPECT_EQ(game->m_ButtonTimingAdjustmentMS, 1) << "written back when the screen went";
}
