/*
 * Checks the state a new Game starts in and the way it is taken apart. The defaults tests compare
 * settings, bindings, colours and the campaign with tables of expected values. The shutdown tests
 * run real threads that wait for g_QuitInputThread or raise m_AudioThreadFinished, and so show in
 * what order the steps happen; ShutdownGame deletes the Game it is given, so those games are made
 * with new and not touched afterwards. The quit flag and the main thread's watchdog outlive each
 * test, so a test that shuts a game down puts them back.
 */
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/GameMain.h"
#include "core/LoopWatchdog.h"
#include "core/MainLoop.h"
#include "platform/Time.h"
#include "render/Particle.h"

namespace {
// Gives the tables a Game that has been through both construction and Initialize. The clock and
// transform tests use a bare Game instead, as they check what construction alone provides.
std::unique_ptr<Game> MakeInitializedGame() {
    auto game = std::make_unique<Game>();
    game->Initialize(nullptr);
    return game;
}
}  // namespace

TEST(GameDefaults, SettingsValues) {
    auto g = MakeInitializedGame();
    EXPECT_EQ(g->m_AssetFolder, ".\\");
    // The tables below hold only when no settings file has supplied other values.
    EXPECT_FALSE(g->m_SettingsFileFound);
    struct IntCase {
        const char* key;
        int actual;
        int expected;
    };
    const IntCase ints[] = {
        {"timingDifficulty", g->m_TimingDifficulty, 1},
        {"drawTimingAdjustmentMS", g->m_DrawTimingAdjustmentMS, 0},
        {"buttonTimingAdjustmentMS", g->m_ButtonTimingAdjustmentMS, 0},
        {"sampleRateConversionQuality", g->m_SampleRateConversionQuality, 1},
        {"audioMode", g->m_AudioMode, 1},
        {"drawDistance", g->m_DrawDistance, 3},
        {"triggerSensitivity", g->m_TriggerSensitivity, 3},
        {"thumbstickSensitivity", g->m_ThumbstickSensitivity, 3},
        {"SteeringSensitivity", g->m_SteeringSensitivity, 3},
        {"sortMethod", g->m_SortMethod, 2},
        {"DirectInputDeviceIndex", g->m_DirectInputDeviceIndex, 0},
        {"narration", g->m_Narration, 2},
        {"narrationSpeed", g->m_NarrationSpeed, 2},
        {"narrationVolume", g->m_NarrationVolume, 6},
        {"cnrSectionSize", g->m_CnrSectionSize, 0},
        {"audioCuesGap", g->m_AudioCuesGap, 0},
        {"NumberOfRhythmInputs", g->m_NumberOfRhythmInputs, 0},
        {"onNoteVibrations", g->m_OnNoteVibrations, 0},
        {"onBeatVibrations", g->m_OnBeatVibrations, 0},
        {"gameMode", g->m_GameMode, 0},
        {"scoreModeScrollSpeed", g->m_ScoreModeScrollSpeed, -5},
        {"race mode", g->m_RaceMode, 0},
    };
    for (const auto& c : ints) EXPECT_EQ(c.actual, c.expected) << c.key;

    struct BoolCase {
        const char* key;
        bool actual;
        bool expected;
    };
    const BoolCase bools[] = {
        {"m_AskedIfPlayerWantsToUseLooseTiming", g->m_AskedIfPlayerWantsToUseLooseTiming, false},
        {"fullscreen", g->m_Fullscreen, false},
        {"verticalsync", g->m_VerticalSync, true},
        {"bloom", g->m_Bloom, true},
        {"motionBlur", g->m_MotionBlur, false},
        {"maximized", g->m_Maximized, false},
        {"EditorAutosave", g->m_EditorAutosave, true},
        {"showLeaderboardGhosts", g->m_ShowLeaderboardGhosts, true},
        {"EnableMouseDirectionalInput", g->m_EnableMouseDirectionalInput, false},
        {"EnableDirectInputAxes", g->m_EnableDirectInputAxes, false},
        {"EnableDirectInputButtons", g->m_EnableDirectInputButtons, false},
        {"clipboardNarration", g->m_ClipboardNarration, false},
        {"playConfirmationCues", g->m_PlayConfirmationCues, true},
        {"PlayJudgementSounds", g->m_PlayJudgementSounds, false},
        {"PanZigZagAudioCues", g->m_PanZigZagAudioCues, false},
        {"highContrast", g->m_HighContrast, false},
        {"lessFlashing", g->m_LessFlashing, false},
        {"slowerScrollSpeed", g->m_SlowerScrollSpeed, false},
        {"holdsDisabled", g->m_HoldsDisabled, false},
        {"disableSimultaneousNotes", g->m_DisableSimultaneousNotes, false},
        {"accessibleTimingMode", g->m_AccessibleTimingMode, false},
        {"reducedNoteFrequency", g->m_ReducedNoteFrequency, false},
        {"helperClapEnabled", g->m_HelperClapEnabled, false},
        {"metronomeEnabled", g->m_MetronomeEnabled, false},
        {"FlatTrackEnabled", g->m_FlatTrackEnabled, false},
        {"returnCursorOnPause", g->m_ReturnCursorOnPause, false},
        {"audioScrubbingEnabled", g->m_AudioScrubbingEnabled, true},
        {"tapToBoostEnabled", g->m_TapToBoostEnabled, false},
        {"steeringAssistEnabled", g->m_SteeringAssistEnabled, false},
        {"vibrateWhenUsingKeyboard", g->m_VibrateWhenUsingKeyboard, false},
        {"player2UsesVisibleCues", g->m_Player2UsesVisibleCues, false},
        {"MenuAnnouncer set", g->m_MenuAnnouncerSet, false},
        {"GameAnnouncer set", g->m_GameAnnouncerSet, false},
    };
    for (const auto& c : bools) EXPECT_EQ(c.actual, c.expected) << c.key;

    struct FloatCase {
        const char* key;
        double actual;
        double expected;
    };
    // 0.78 has no exact binary form, so the expected master volume is written 0.78f: a plain 0.78
    // is a different double, too far off for EXPECT_DOUBLE_EQ, which allows 4 units in the last
    // place.
    const FloatCase floats[] = {
        {"drawDistanceFPSTarget", g->m_DrawDistanceFPSTarget, 60.0},
        {"masterVolume", g->m_MasterVolume, 0.78f},
        {"musicVolume", g->m_MusicVolume, 1.0},
        {"audioCuesVolume", g->m_AudioCuesVolume, 1.0},
        {"AnnouncerVolume", g->m_AnnouncerVolume, 1.0},
        {"sfxVolume", g->m_SfxVolume, 1.0},
        {"screenWidth", g->m_ScreenWidth, 0.0},
        {"screenHeight", g->m_ScreenHeight, 0.0},
        {"windowx", g->m_WindowX, 0.0},
        {"windowy", g->m_WindowY, 0.0},
        {"windoww", g->m_WindowW, 0.0},
        {"windowh", g->m_WindowH, 0.0},
        {"directionalMouseSensitivity2", g->m_DirectionalMouseSensitivity, 1.0},
        {"gameSpeed", g->m_GameSpeed, 1.0},
        {"fixed scroll speed", g->m_FixedScrollSpeed, 0.0},
    };
    for (const auto& c : floats) EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.key;

    const int noteColors[7] = {0, 2, 4, 1, 13, 9, 6};
    const int cues[20] = {0, 1, 2, 3, 4, 8, 7, 5, 6, 9, -5, -4, 4, 5, 0, -5, -5, 5, 5, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g->m_NoteColor[i], noteColors[i]) << "noteColor" << i;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g->m_AudioCueSettings[i], cues[i]) << "audio cue " << i;
}

TEST(GameDefaults, KeyControllerAndMouseBindings) {
    auto g = MakeInitializedGame();
    using K = sf::Keyboard;
    struct KeyCase {
        int slot;
        int key;
    };
    // A key of -1 is a slot with no key. Keys may repeat between slots, as E does for button 5 and
    // MoveLeft0, so a rule that each key is bound once would reject the defaults.
    const KeyCase keys[] = {
        {KeySlot::Button0, K::D},         {KeySlot::Button0 + 1, K::F},     {KeySlot::Button0 + 2, K::J},
        {KeySlot::Button0 + 3, K::K},     {KeySlot::Button0 + 4, K::Space}, {KeySlot::Button0 + 5, K::E},
        {KeySlot::Button0 + 6, K::R},     {KeySlot::Button0 + 7, K::U},     {KeySlot::Button0 + 8, K::I},
        {KeySlot::ButtonAlternate0 + 4, K::V}, {KeySlot::ButtonAlternate0, -1},
        {KeySlot::Editor0, K::A},         {KeySlot::Editor0 + 9, K::G},     {KeySlot::MoveLeft0, K::E},
        {KeySlot::MoveLeft1, K::U},       {KeySlot::MoveRight0, K::R},      {KeySlot::MoveRight1, K::I},
        {KeySlot::Boost0, K::H},          {KeySlot::Boost1, -1},            {KeySlot::DedicatedHyper0, K::G},
        {KeySlot::DedicatedHyper1, -1},   {KeySlot::ItemHyper0, K::Return}, {KeySlot::ItemHyper1, K::Tab},
        {KeySlot::Pause, K::Escape},      {KeySlot::NarrateHelp, K::F1},
    };
    for (const auto& c : keys) {
        EXPECT_EQ(g->m_KeyBindings[c.slot].key, c.key) << "slot " << c.slot;
        EXPECT_FALSE(g->m_KeyBindings[c.slot].shift || g->m_KeyBindings[c.slot].ctrl ||
                     g->m_KeyBindings[c.slot].alt);
    }
    // The button and draw timing shortcuts share Up and Down, so only the modifier tells them
    // apart: the second flag for button timing, the first for draw timing.
    EXPECT_EQ(g->m_ButtonTimingUpMapping, (KeyBinding{K::Up, false, true, false}));
    EXPECT_EQ(g->m_ButtonTimingDownMapping, (KeyBinding{K::Down, false, true, false}));
    EXPECT_EQ(g->m_DrawTimingUpMapping, (KeyBinding{K::Up, true, false, false}));
    EXPECT_EQ(g->m_DrawTimingDownMapping, (KeyBinding{K::Down, true, false, false}));
    EXPECT_EQ(g->m_ScrollSpeedUpMapping.key, -1);
    EXPECT_EQ(g->m_ScrollSpeedDownMapping.key, -1);

    // The array is sized by ControllerSlot::Count, so a list too long fails to compile, while a
    // slot added without a value here is expected to be 0.
    const int pads[ControllerSlot::Count] = {12, 6,  7,  13, 2,  16, 17, 20, 21,  // primary
                                             24, 24, 24, 24, 9,  24, 24, 24, 24,  // alternate
                                             16, 20, 17, 21, 3,  24, 4,  24, 5,  8, 1, 23};
    for (int i = 0; i < ControllerSlot::Count; ++i) EXPECT_EQ(g->m_ControllerBindings[i], pads[i]) << "pad slot " << i;

    const int directions[MouseSlot::Count] = {4, 4, 4, 4, 4, 2, 3, 0, 1, 2, 3, 0, 1, 4, 4, 4};
    for (int i = 0; i < MouseSlot::Count; ++i) {
        EXPECT_EQ(g->m_MouseBindings[i].direction, directions[i]) << "mouse slot " << i;
        EXPECT_EQ(g->m_MouseBindings[i].mouseButton, -1);
    }
}

TEST(GameDefaults, ColoursPalettesCampaignRigsAndWatchdog) {
    auto g = MakeInitializedGame();
    const sf::Color lanes[14] = {{142, 255, 250}, {162, 147, 255}, {255, 87, 150}, {255, 189, 125},
                                 {255, 255, 105}, {217, 255, 181}, {22, 136, 255}, {185, 20, 255},
                                 {255, 43, 0},    {255, 169, 47},  {245, 248, 0},  {67, 237, 0},
                                 {250, 242, 238}, {179, 172, 168}};
    const char* names[14] = {"Light Blue", "Light Purple", "Pink",   "Peach",  "Light Yellow",
                             "Light Green", "Blue",        "Purple", "Red",    "Orange",
                             "Yellow",      "Green",       "White",  "Gray"};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(g->m_LaneColors[i], lanes[i]) << i;
        EXPECT_STREQ(g->m_LaneColorNames[i], names[i]);
    }
    const sf::Color accents[7] = {{166, 232, 232}, {150, 180, 225}, {239, 75, 181}, {226, 158, 62},
                                  {83, 211, 146},  {187, 90, 249},  {247, 247, 134}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(g->m_AccentColors[i], accents[i]);
        // The table holds the addresses of this game's own accent colours, not copies, so a colour
        // changed there is seen through the table, and the pointers last only as long as the Game.
        EXPECT_EQ(g->m_AccentColorTable[i], &g->m_AccentColors[i]);
    }
    const sf::Color difficulty[5] = {{255, 137, 169}, {0, 153, 0}, {135, 143, 19}, {239, 65, 54}, {182, 0, 167}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g->m_DifficultyColors[i], difficulty[i]);
    EXPECT_FLOAT_EQ(g->m_MedalColors[2].g, 0.8431f);

    ASSERT_NE(g->m_CurrentCampaign, nullptr);
    EXPECT_EQ(g->m_CurrentCampaign->m_Name, "Default");
    EXPECT_EQ(g->m_CurrentCampaign->m_Credits, 50);
    EXPECT_EQ(g->m_CurrentCampaign->m_MissionDifficulty, 1);
    EXPECT_EQ(g->m_CurrentCampaign->m_RigClass, -1);
    // The lookup has to return the very campaign in use, not an equal copy, and null for an
    // unknown name.
    EXPECT_EQ(g->FindCampaignByName("Default"), g->m_CurrentCampaign);
    EXPECT_EQ(g->FindCampaignByName("Nope"), nullptr);
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 7; ++r) {
            // Each player has a separate set of 7 rigs, and a rig carries its own index: entry
            // [1][3] has m_RigIndex 3.
            EXPECT_EQ(g->m_RigCustomization[p][r].m_RigIndex, r);
            EXPECT_EQ(g->m_RigCustomization[p][r].m_Enabled, 1);
        }
    EXPECT_EQ(g_AudioThreadWatchdog.timeoutMs.load(), 500u);
    // SlowStepsInTurnAreNotAStall relies on this limit: its steps of 2000 and 1500 ms fit one by
    // one but not added up.
    EXPECT_EQ(g_MainThreadWatchdog.timeoutMs.load(), 3000u);
    EXPECT_EQ(t_ThreadRole, 1);
    EXPECT_EQ(g->m_ContentRoots, std::vector<std::string>{""});
}

TEST(GameClock, FollowsThePlatformClock) {
    // The clock starts far from zero to show that Game counts from its own start and not from the
    // platform's zero. The fake source is installed before the Game is built, so that no reading
    // comes from the real clock. Advancing 1,500,250 microseconds then reads as 1500 ms, with the
    // remainder cut off.
    platform::FakeClock clock(77'000'000);
    platform::ScopedClockSource scoped(&clock);
    Game g;
    EXPECT_EQ(g.GetClockMicroseconds(), 0);
    clock.AdvanceUs(1'500'250);
    EXPECT_EQ(g.GetClockMicroseconds(), 1'500'250);
    EXPECT_EQ(g.GetClockMilliseconds(), 1500);
}

namespace {
// Records whether the input thread had ended when the game was deleted.
std::atomic<bool> g_ThreadEnded{false};
std::atomic<bool> g_EndedBeforeDelete{false};
// A derived destructor runs before Game's own, so the flag is copied as deletion begins, while the
// Game's members still exist. Deleting through a Game pointer gets here because the destructor is
// virtual.
struct WatchedGame : Game {
    ~WatchedGame() override { g_EndedBeforeDelete = g_ThreadEnded.load(); }
};
}  // namespace

TEST(GameShutdown, JoinsTheInputThreadBeforeDeletingTheGame) {
    g_QuitInputThread = false;
    g_ThreadEnded = false;
    auto* game = new WatchedGame();
    game->m_InputPollingThread = std::thread([] {
        while (!g_QuitInputThread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // These 50 ms hold open the gap between the quit request and the thread's end. A shutdown
        // that did not join would delete the game within it, and g_EndedBeforeDelete would be
        // false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_ThreadEnded = true;
    });
    // The audio thread writes into the game, so it too has to be done before the delete. The flag
    // is cleared before the thread starts and set as its last touch of the game.
    game->m_AudioThreadFinished = false;
    game->m_AudioOutputThread = std::thread([game] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        game->m_AudioThreadFinished = true;
    });
    ShutdownGame(game, true);
    EXPECT_TRUE(g_EndedBeforeDelete);
    g_QuitInputThread = false;
    g_MainThreadWatchdog.Reset();
}

// A stall in the shutdown is reported with the step it is in (here the join of an
// input thread that is slow to end), and the steps come in the shutdown's order.
TEST(GameShutdown, AStallNamesTheShutdownStepItIsIn) {
    g_QuitInputThread = false;
    // The shutdown follows a main loop that has run.
    g_MainThreadWatchdog.Reset();
    g_MainThreadWatchdog.Tick();
    std::vector<const char*> steps;
    // While this pointer is set, the steps the shutdown enters are added to the local vector. It
    // is cleared after the call so that no later step is written to a vector that is gone.
    g_MainLoopStepRecord = &steps;
    std::string report;
    auto* game = new Game();
    game->m_InputPollingThread = std::thread([&report] {
        while (!g_QuitInputThread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken on the input thread while the main thread waits to join it, which fixes the step
        // the report must name. Adding 60,000 ms to the tick count imitates a minute's stall, well
        // past the 3000 ms limit, without waiting for it. The join also means the text is complete
        // when it is read below.
        report = StuckLoopReport(g_MainThreadWatchdog, platform::TickCount32() + 60'000);
    });
    ShutdownGame(game, true);
    g_MainLoopStepRecord = nullptr;
    EXPECT_NE(report.find("Loop seems stuck: main thread"), std::string::npos) << report;
    EXPECT_NE(report.find(": shutdown: joining the input thread\n"), std::string::npos) << report;
    const std::vector<std::string> expected = {
        "shutdown: clearing particles",         "shutdown: leaving the current screen",
        "shutdown: joining the input thread",   "shutdown: stopping the title music",
        "shutdown: deleting queued screens",    "shutdown: background images",
        "shutdown: killing the renderer",       "shutdown: tearing down audio",
        "shutdown: deleting retired instruments", "shutdown: saving settings",
        "shutdown: waiting for the audio thread", "shutdown: announcer clips"};
    // The recorded pointers become strings first, since comparing const char* would compare
    // addresses. Order counts as well as content, so a step added, dropped or moved in the
    // shutdown needs the same change in the list above.
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.end()), expected);
    g_QuitInputThread = false;
    g_MainThreadWatchdog.Reset();
}

// Slow steps one after another are not a stall: a 2 s join of the input thread,
// then 1.5 s of the audio thread's ending, leave the watchdog quiet, since each
// step is under its 3 s.
TEST(GameShutdown, SlowStepsInTurnAreNotAStall) {
    platform::FakeClock clock(1'000'000);
    platform::ScopedClockSource scoped(&clock);
    g_QuitInputThread = false;
    g_MainThreadWatchdog.Reset();
    g_MainThreadWatchdog.Tick();
    auto* game = new Game();
    // Kept so that g_Game can be put back after the call, when the game made here has been
    // deleted.
    Game* previous = g_Game;
    g_Game = game;
    game->m_InputPollingThread = std::thread([&clock] {
        while (!g_QuitInputThread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.AdvanceMs(2000);
    });
    // Neither empty nor a real report, so the final check cannot pass unless the audio thread has
    // taken one.
    std::string report = "not taken";
    game->m_AudioSetUp = true;
    game->m_AudioThreadFinished = false;
    game->m_AudioOutputThread = std::thread([&clock, &report, game] {
        const std::string tearDown = "shutdown: tearing down audio";
        // Waits until the shutdown has reached its audio step, which comes after the join and so
        // after the 2000 ms. The label is tested for null before it is compared, and the
        // std::string on the other side makes the comparison one of text, not of addresses.
        for (;;) {
            const char* label = g_MainThreadWatchdog.states[0].load();
            if (label && label == tearDown) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        clock.AdvanceMs(1500);
        // The clock is now at least 3500 ms past the Tick, so the report stays empty only if
        // entering a new step restarts the count. It is taken before m_AudioThreadFinished is set,
        // because from then on the shutdown may go ahead and delete the game.
        report = StuckLoopReport(g_MainThreadWatchdog, platform::TickCount32());
        game->m_AudioThreadFinished = true;
    });
    ShutdownGame(game, true);
    g_Game = previous;
    EXPECT_EQ(report, "");
    g_QuitInputThread = false;
    g_MainThreadWatchdog.Reset();
}

TEST(GameShutdown, AudioThreadThatWillNotEndLeavesTheGameInPlace) {
    platform::FakeClock clock;
    platform::ScopedClockSource scoped(&clock);
    Game game;
    std::atomic<bool> release{false};
    game.m_AudioThreadFinished = false;
    game.m_AudioOutputThread = std::thread([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // The test itself never advances the fake clock, so the wait has to use up the 2000 ms on it.
    // The thread is still running when the wait gives up, and false tells the caller that the game
    // must stay, as the thread may still use it.
    EXPECT_FALSE(WaitForAudioThread(game, 2000));
    EXPECT_GE(clock.NowMicroseconds(), 2'000'000u);
    // The thread here never sets m_AudioThreadFinished itself, so the test ends its loop and then
    // sets the flag for it. The second wait can then join; a std::thread still joinable when the
    // Game is destroyed would end the program through std::terminate.
    release = true;
    game.m_AudioThreadFinished = true;
    EXPECT_TRUE(WaitForAudioThread(game, 2000));
    EXPECT_FALSE(game.m_AudioOutputThread.joinable());
}

// Made first in construction: two shared view transforms and the shared view
// object, each fresh (origin, unrotated, scale 1) and distinct.
TEST(GameDefaults, SharedViewTransformsExistFromConstruction) {
    auto game = std::make_unique<Game>();
    std::shared_ptr<Transform> all[3] = {game->m_ViewTransforms[0], game->m_ViewTransforms[1], game->m_SharedViewObject};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(all[i], nullptr) << i;
        EXPECT_EQ(all[i]->position, math::Vec3(0.0f)) << i;
        EXPECT_EQ(all[i]->rotation, math::IdentityQuat()) << i;
        EXPECT_EQ(all[i]->scale, math::Vec3(1.0f)) << i;
        // With j below i, the pairs 1-0, 2-0 and 2-1 are each compared once. Comparing shared_ptrs
        // compares addresses, so equal contents do not make two transforms the same.
        for (int j = 0; j < i; ++j) EXPECT_NE(all[i], all[j]) << i << " " << j;
    }
}

namespace {
// Counts its own deletions.
std::atomic<int> g_ParticlesDeleted{0};
// Counting in the destructor catches a double deletion as well as a leak: two particles have to
// give exactly 2.
struct CountedParticle : Particle {
    ~CountedParticle() override { g_ParticlesDeleted.fetch_add(1); }
    void Draw(int64_t, float) override {}
};
}  // namespace

// A windowless game has no render thread to take the particles the race adds
// (a wreck's or a hit's effects); deleting the game frees them.
TEST(GameShutdown, ParticlesNoRenderThreadTookGoWithTheGame) {
    g_ParticlesDeleted = 0;
    auto game = std::make_unique<Game>();
    // AddParticle takes over the raw pointer, so the test does not delete the particles itself.
    AddParticle(new CountedParticle());
    AddParticle(new CountedParticle());
    game.reset();
    EXPECT_EQ(g_ParticlesDeleted.load(), 2);
    // The lock is held while both containers are read. Each has to be empty, since an entry left
    // in either would point to a freed particle.
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    EXPECT_TRUE(g_Particles.empty());
    EXPECT_TRUE(g_ParticlesById.empty());
}
