// The start-up loading screen and the song loading screen without a window:
// presses, the hand-over to the title screen (and its faults), the loading
// thread's order and narration, and the song loading screen's rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "library/Course.h"
#include "library/LibraryTestSupport.h"
#include "library/ProductManager.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "support/LogCapture.h"
#include "ui/LoadingScreen.h"
#include "ui/RecordingNarrator.h"
#include "ui/SongLoadingScreen.h"
#include "ui/UiTestSupport.h"

namespace {

using testsupport::LogCapture;

// Presses and releases share the mouseButton member of the event, so one helper builds both and
// only the type differs.
sf::Event LoadingMouseButton(sf::Mouse::Button button, bool pressed) {
    sf::Event e{};
    e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    e.mouseButton.button = button;
    return e;
}

// A loading screen made current without its set-up (no thread): the test sets
// its done flag.
class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a running audio thread the screen does not wait for the title music, so the
        // tests of that wait need this flag.
        game->m_AudioRunning = true;
        game->m_CurrentScreen = std::make_unique<LoadingScreen>();
        // Borrowed pointer: game->m_CurrentScreen owns the screen. Use m_Screen only up to the
        // step that hands over to the title screen; after that ask Current().
        m_Screen = static_cast<LoadingScreen*>(game->m_CurrentScreen.get());
    }
    // Runs before the members are destroyed. music is declared after ui and so dies first;
    // clearing m_Current here keeps the game from holding a pointer to a dead instrument during
    // its own teardown.
    void TearDown() override {
        // A stand-in instrument is not the player's to retire.
        game->m_TitleMusicPlayer.m_Current = nullptr;
        game->m_TitleMusicPlayer.m_WantedPath.clear();
    }
    // One frame: both event lists are replaced, not added to, so a Step() without arguments is a
    // frame with no input and an earlier press cannot be delivered twice.
    void Step(std::vector<sf::Event> events = {}, std::vector<ControllerEvent> pads = {}) {
        game->m_FrameEvents = std::move(events);
        game->m_FrameControllerEvents = std::move(pads);
        game->m_CurrentScreen->Update();
    }
    std::string Current() const { return game->m_CurrentScreen ? game->m_CurrentScreen->GetName() : "null"; }
    // The title music counts as asked for and still on its way.
    void MusicOnItsWay() {
        game->m_TitleMusicPlayer.m_WantedPath = "Sounds\\TitleTrack.wav";
        game->m_TitleMusicPlayer.m_Request = 1;
    }

    // The order of these members matters: clockGuard holds the clock's address, so clock must
    // outlive it, and the fake time is installed before ui is built.
    platform::FakeClock clock{1000000};
    platform::ScopedClockSource clockGuard{&clock};
    UiFixture ui;
    ScopedGame& game = ui.game;
    LoadingScreen* m_Screen = nullptr;
    Instrument music{"TitleTrack", "", nullptr, true};
};

}  // namespace

// The dots follow from the time within a 2000 ms cycle, one more for every 500 ms: 4750 is 750 ms
// into the third cycle, so one dot. A negative time wraps backwards: -1 counts as 1999 and gives
// three dots.
TEST(LoadingLine, CyclesThroughNoneToThreeDotsEvery2000MsAtElevenCharacters) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "LOADING    "},    {499, "LOADING    "}, {500, "LOADING.   "},  {999, "LOADING.   "},
        {1000, "LOADING..  "}, {1499, "LOADING..  "}, {1500, "LOADING... "}, {1999, "LOADING... "},
        {2000, "LOADING    "}, {4750, "LOADING.   "}, {-1, "LOADING... "},
    };
    for (const auto& [ms, text] : cases) {
        const std::string line = LoadingScreen::LoadingLine(ms);
        // The comparison below looks only at as many characters as the expected text has and would
        // accept a longer line, so the length is checked on its own.
        EXPECT_EQ(line.size(), 11u) << ms;
        EXPECT_EQ(line.substr(0, std::string(text).size()), text) << ms;
    }
}

TEST_F(LoadingScreenTest, KeysLeftClicksAndPadPressesCountRightClicksAndReleasesDoNot) {
    struct Case {
        const char* what;
        std::vector<sf::Event> events;
        std::vector<ControllerEvent> pads;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"any key", {UiFixture::Key(sf::Keyboard::Q)}, {}, true},
        {"left button", {LoadingMouseButton(sf::Mouse::Left, true)}, {}, true},
        {"right button", {LoadingMouseButton(sf::Mouse::Right, true)}, {}, false},
        {"left release", {LoadingMouseButton(sf::Mouse::Left, false)}, {}, false},
        {"key release", {UiFixture::Key(sf::Keyboard::Q, false)}, {}, false},
        {"pad press", {}, {ControllerEvent{0, 0, 5}}, true},
        {"pad release", {}, {ControllerEvent{0, 1, 5}}, false},
    };
    for (const Case& c : cases) {
        // The flag stays set once a press has counted, so without this reset the right click would
        // inherit the result of the left click before it.
        m_Screen->m_KeyPressed = false;
        Step(c.events, c.pads);
        EXPECT_EQ(m_Screen->m_KeyPressed, c.counts) << c.what;
    }
}

// Follows one press through the hand-over: it is stored while loading, still counts in the later
// frames that carry no input, and takes effect once m_Current is filled.
TEST_F(LoadingScreenTest, APressDuringLoadingIsKeptAndTheTitleFollowsOnceTheMusicPlays) {
    Step({UiFixture::Key(sf::Keyboard::Space)});
    EXPECT_TRUE(game->m_TitleMusicPlayer.m_WantedPath.empty()) << "no music while loading";
    m_Screen->m_DoneLoading = true;
    MusicOnItsWay();
    Step();
    Step();
    EXPECT_EQ(Current(), "LoadingScreen") << "the screen stays until the music plays";
    EXPECT_FALSE(game->m_SpecialEventsEnabled);
    game->m_TitleMusicPlayer.m_Current = &music;
    LogCapture log;
    Step();
    EXPECT_EQ(Current(), "TitleScreen");
    EXPECT_TRUE(game->m_SpecialEventsEnabled);
    EXPECT_NE(log.Text().find("SetCurrentScreen: TitleScreen"), std::string::npos);
}

TEST_F(LoadingScreenTest, WithoutAPressTheDoneScreenWaits) {
    m_Screen->m_DoneLoading = true;
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(Current(), "LoadingScreen");
    EXPECT_TRUE(game->m_TitleMusicPlayer.m_WantedPath.empty());
}

// Mended: the screen no longer waits for ever for music that cannot play.
TEST_F(LoadingScreenTest, AFailedTitleMusicLoadGoesOnWithOneLogLine) {
    m_Screen->m_DoneLoading = true;
    // The working folder has no Sounds\TitleTrack.wav: the loader fails.
    Step({UiFixture::Key(sf::Keyboard::Space)});
    // The test calls Update() itself until the finished loader is cleared away. No Step() runs
    // meanwhile, so the screen first learns of the failure in the captured step below.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        game->m_TitleMusicPlayer.Update();
        return game->m_TitleMusicPlayer.m_Loaders.empty();
    }));
    LogCapture log;
    Step();
    EXPECT_EQ(Current(), "TitleScreen");
    const std::string text = log.Text();
    EXPECT_EQ(testsupport::CountOf(text, "going on without title music: the title music could not be loaded"), 1)
        << text;
}

TEST_F(LoadingScreenTest, WithoutAnAudioThreadItGoesOnAtOnce) {
    game->m_AudioRunning = false;
    m_Screen->m_DoneLoading = true;
    // With audio running, this pending request would hold the screen back. Without it, the frame
    // that brings the press already goes on, with no time allowed to pass.
    MusicOnItsWay();
    LogCapture log;
    Step({UiFixture::Key(sf::Keyboard::Space)});
    EXPECT_EQ(Current(), "TitleScreen");
    EXPECT_NE(log.Text().find("going on without title music: the audio thread is not running"), std::string::npos);
}

TEST_F(LoadingScreenTest, MusicThatNeverStartsIsGivenUpAfter3000Ms) {
    m_Screen->m_DoneLoading = true;
    MusicOnItsWay();
    Step({UiFixture::Key(sf::Keyboard::Space)});
    // The clock has not moved so far, so the wait starts at this instant. At 2999 ms the screen
    // still holds; one more makes exactly 3000 and it gives up.
    clock.AdvanceMs(2999);
    Step();
    EXPECT_EQ(Current(), "LoadingScreen");
    LogCapture log;
    clock.AdvanceMs(1);
    Step();
    EXPECT_EQ(Current(), "TitleScreen");
    EXPECT_NE(log.Text().find("did not start within 3000 ms"), std::string::npos);
}

// ---- The loading thread over an empty folder ----

class LoadingThreadTest : public LibraryTest {
protected:
    void Run(int narration) {
        m_Game->m_Narration = narration;
        // This flag and s_LoadingDone outlive a single screen. Left over from an earlier run they
        // would let the checks below pass without this run having done anything.
        ProductManager::Get().m_Populated = false;
        LoadingScreen::s_LoadingDone = false;
        {
            LoadingScreen screen;
            screen.SetUp();
            // A failed ASSERT leaves only Run(), not the calling test, and the screen's destructor
            // still joins the thread on the way out.
            ASSERT_TRUE(testsupport::WaitFor([&] { return screen.IsDoneLoading(); }));
            EXPECT_TRUE(ProductManager::Get().IsPopulated()) << "the records are filled before the done flag";
        }  // joins the thread
        EXPECT_TRUE(LoadingScreen::s_LoadingDone.load());
    }
    RecordingNarrator narrator;
};

TEST_F(LoadingThreadTest, ElevenStepsInOrderThenDoneAndTheReadyNarrationWhileUndecided) {
    LogCapture log;
    Run(2);
    const std::string text = log.Text();
    const char* steps[] = {"dig up dlc list\n",       "dig up particles\n",    "dig up announcers\n",
                           "load bitmaps and fonts\n", "dig up song data\n",    "dig up campaigns\n",
                           "dig up items\n",          "load courses\n",        "dig up mission nodes\n",
                           "load dialog\n",           "load sound effects\n",  "loading thread done\n"};
    size_t at = 0;
    // Each search starts at the previous hit, so a step logged only before its predecessor is not
    // found and fails the test. Other log lines in between do no harm.
    for (const char* step : steps) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << text;
        at = found;
    }
    ASSERT_EQ(narrator.requests.size(), 1u);
    // Narration is not on: only a forced text gets through.
    EXPECT_EQ(narrator.requests[0].text, "done loading, press any button");
}

TEST_F(LoadingThreadTest, WithNarrationOnItSaysLoadingAtSetUpAndDoneUnforced) {
    Run(1);
    ASSERT_EQ(narrator.requests.size(), 2u);
    EXPECT_EQ(narrator.requests[0].text, "loading");
    EXPECT_EQ(narrator.requests[1].text, "done loading, press any button");
}

// ---- The song loading screen's rules (no thread: the test sets done) ----

namespace {

class SongLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        entry.m_Key = "Velkaron";
        entry.m_Name = "Velkaron";
        ui.game->m_PlayerCars[0].m_Judgements.m_Sync = 7;
    }
    // Both pointers outlive the fixture. t_CurrentMission may still hold the address of a
    // MissionNode local to the test body that has just ended, so it must not reach the next test.
    void TearDown() override {
        t_CurrentMission = nullptr;
        g_LoadedSong = nullptr;
    }
    // Mind the order: Make() takes the index before the difficulty, the constructor the difficulty
    // before the index. Make(nullptr, 0, 4) is song index 0 at difficulty 4. Only the constructor
    // runs, not the set-up.
    std::unique_ptr<SongLoadingScreen> Make(Course* course = nullptr, int index = 0, int difficulty = 0) {
        return std::make_unique<SongLoadingScreen>(&entry, course, difficulty, index);
    }
    void Step(SongLoadingScreen& screen, std::vector<sf::Event> events = {}, std::vector<ControllerEvent> pads = {}) {
        ui.game->m_FrameEvents = std::move(events);
        ui.game->m_FrameControllerEvents = std::move(pads);
        screen.Update();
    }

    UiFixture ui;
    SongData entry;
};

}  // namespace

TEST_F(SongLoadingTest, ACoursesFirstSongEmptiesTheResultsItsNthKeepsNEntries) {
    Course course;
    SongData second;
    second.m_Key = "Second";
    course.m_Songs = {{&entry, 1}, {&second, 3}, {&entry, 4}};
    ui.game->m_PlayerCars[0].m_PerSongResults.resize(5);
    auto first = Make(&course, 0);
    EXPECT_TRUE(ui.game->m_PlayerCars[0].m_PerSongResults.empty());
    EXPECT_EQ(ui.game->m_CurrentCourse, &course);
    // The first screen has emptied the list, so index 2 makes it grow from none to two entries.
    // Entry 1 is filled with the current counts, hence the 7 from SetUp().
    auto third = std::make_unique<SongLoadingScreen>(nullptr, &course, 0, 2);
    EXPECT_EQ(ui.game->m_PlayerCars[0].m_PerSongResults.size(), 2u);
    EXPECT_EQ(ui.game->m_PlayerCars[0].m_PerSongResults[1].m_Counts.m_Sync, 7) << "the last entry is the current counts";
    EXPECT_EQ(third->m_SongEntry, &entry) << "without an entry the course's song at the index";
    EXPECT_EQ(ui.game->m_CourseSongIndex, 2);
    // A ranked course fixes the difficulty of every player.
    course.m_Ranking = true;
    // The difficulty argument 0 loses against the level 3 that the course gives its second song,
    // for both players.
    auto ranked = std::make_unique<SongLoadingScreen>(nullptr, &course, 0, 1);
    EXPECT_EQ(ranked->m_SongEntry, &second);
    EXPECT_EQ(ui.game->m_PlayerCars[0].m_RigLevel, 3);
    EXPECT_EQ(ui.game->m_PlayerCars[1].m_RigLevel, 3);
}

TEST_F(SongLoadingTest, TheControlsTutorialOnlyAtStandardDifficultyAndLinesOnlyWithFullInputs) {
    struct Case {
        int missionDifficulty;
        int buttonTutorial;
        int rhythmInputs;
        int scheme;
    };
    // At difficulty 1 the scheme is the mission's tutorial number, but tutorial 2 falls back to 0
    // when m_NumberOfRhythmInputs is 1: {1, 2, 1} gives 0 while {1, 1, 1} keeps 1. At difficulties
    // 2 and 3 it is 0.
    const Case cases[] = {{1, 1, 0, 1}, {1, 2, 0, 2}, {1, 2, 1, 0}, {1, 1, 1, 1}, {2, 1, 0, 0}, {3, 2, 0, 0}};
    MissionNode mission;
    for (const Case& c : cases) {
        *ui.game->CurrentMissionDifficulty() = c.missionDifficulty;
        mission.m_ButtonTutorial = c.buttonTutorial;
        ui.game->m_NumberOfRhythmInputs = c.rhythmInputs;
        t_CurrentMission = &mission;
        // A new screen for each case, since the scheme is worked out in the constructor from the
        // values set just above.
        EXPECT_EQ(Make()->m_ControlScheme, c.scheme)
            << c.missionDifficulty << " " << c.buttonTutorial << " " << c.rhythmInputs;
    }
    t_CurrentMission = nullptr;
    *ui.game->CurrentMissionDifficulty() = 1;
    EXPECT_EQ(Make()->m_ControlScheme, 0) << "arcade play has no tutorial";
}

TEST_F(SongLoadingTest, ArcadeAnnouncesTheSongAndStartsAtTheFirstUpdateAfterDone) {
    auto screen = Make(nullptr, 0, 4);
    EXPECT_EQ(screen->AnnouncementText(), "Loading Velkaron " + DifficultyNameExtreme(4));
    ui.game->m_PracticeMode = true;
    EXPECT_EQ(screen->AnnouncementText(), "Loading Velkaron " + DifficultyNameExtreme(4) + " practice mode. ");
    ui.game->m_PracticeMode = false;
    screen->m_ConfirmRequested = true;  // as its set-up does in arcade play
    // Escape while loading is ignored; nothing happens until done.
    Step(*screen, {UiFixture::Key(sf::Keyboard::Escape)});
    EXPECT_FALSE(screen->m_BackRequested);
    LogCapture log;
    screen->m_DoneLoading = true;
    Step(*screen);
    const std::string text = log.Text();
    EXPECT_NE(text.find("StartSong()"), std::string::npos) << text;
    EXPECT_NE(text.find("SetCurrentScreen: null"), std::string::npos) << text;
}

TEST_F(SongLoadingTest, AConfirmDuringLoadingActsOnlyOnceDone) {
    MissionNode mission;
    t_CurrentMission = &mission;
    auto screen = Make();
    Step(*screen, {UiFixture::Key(sf::Keyboard::Enter)});
    EXPECT_TRUE(screen->m_ConfirmRequested);
    {
        LogCapture log;
        Step(*screen);
        EXPECT_EQ(log.Text().find("StartSong()"), std::string::npos);
    }
    screen->m_DoneLoading = true;
    LogCapture log;
    Step(*screen);
    EXPECT_NE(log.Text().find("StartSong()"), std::string::npos);
}

TEST_F(SongLoadingTest, InATutorialAPressFromTheOtherDeviceOnlyAnnouncesAgain) {
    MissionNode mission;
    mission.m_ButtonTutorial = 1;
    *ui.game->CurrentMissionDifficulty() = 1;
    t_CurrentMission = &mission;
    auto screen = Make();
    screen->m_Mission = &mission;
    screen->m_DoneLoading = true;
    // The pad was in use before this press: the key names the keyboard controls.
    ui.game->m_LastInputDevice = 1;
    // A frame without input lets the screen note device 1 as the one in use. m_LastInputDevice
    // alone cannot tell, because it already reads 0 when Enter is handled.
    Step(*screen);
    ui.game->m_LastInputDevice = 0;  // the input thread switched at once
    const size_t before = ui.narrator.requests.size();
    Step(*screen, {UiFixture::Key(sf::Keyboard::Enter)});
    EXPECT_FALSE(screen->m_ConfirmRequested);
    ASSERT_EQ(ui.narrator.requests.size(), before + 1);
    EXPECT_NE(ui.narrator.requests.back().text.find("This tutorial uses these keys: "), std::string::npos)
        << ui.narrator.requests.back().text;
    // Now the keyboard was the device before the press: Enter confirms.
    LogCapture log;
    Step(*screen, {UiFixture::Key(sf::Keyboard::Enter)});
    EXPECT_NE(log.Text().find("StartSong()"), std::string::npos);
}

TEST_F(SongLoadingTest, BackOnceDoneReturnsToTheMenusWithTheSongCurrent) {
    MissionNode mission;
    t_CurrentMission = &mission;
    ui.game->m_MissionMode = false;
    auto screen = Make();
    screen->m_Mission = &mission;
    Step(*screen, {}, {ControllerEvent{0, 0, 3}});
    // Unlike a confirm, a back press during loading is dropped, so B has to be pressed again
    // below.
    EXPECT_FALSE(screen->m_BackRequested) << "B counts only once done";
    screen->m_DoneLoading = true;
    LogCapture log;
    Step(*screen, {}, {ControllerEvent{0, 0, 3}});
    const std::string text = log.Text();
    EXPECT_NE(text.find("SETTING CURRENT SONG TO"), std::string::npos) << text;
    EXPECT_NE(text.find("SetCurrentScreen: SongSelectionScreen"), std::string::npos) << text;
    EXPECT_EQ(text.find("StartSong()"), std::string::npos) << text;
    // Takes down the song selection screen made current by the step, while the fixture and the
    // mission still exist.
    ui.game->GoToScreen(nullptr);
}

TEST_F(SongLoadingTest, F1NarratesThePreRaceInformationOnlyInAMission) {
    auto arcade = Make();
    const size_t before = ui.narrator.requests.size();
    Step(*arcade, {UiFixture::Key(sf::Keyboard::F1)});
    EXPECT_EQ(ui.narrator.requests.size(), before);
    MissionNode mission;
    arcade->m_Mission = &mission;
    // Pad button 23 does the work of F1. m_DoneLoading was never set, so the information can be
    // asked for while the song still loads.
    Step(*arcade, {}, {ControllerEvent{0, 0, 23}});
    EXPECT_EQ(ui.narrator.requests.size(), before + 1);
}
