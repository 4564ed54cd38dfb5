/*
 * Checks what PlanRaceOverlays makes of a game's state and clock: a plan of alphas, positions,
 * labels and text that is compared as plain values, with no pixels read. A test sets state through
 * OverlayRig, moves the rig's fake clock to a moment counted from the song's start or end, and
 * compares the returned plan. The mission, autoplay and frame rate switches live outside the game
 * object, so what a case sets has to be put back before the next one. The last test plans on a
 * second thread while the first keeps switching practice mode.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/CoreTestSupport.h"
#include "core/Game.h"
#include "editors/SongEditor.h"
#include "library/Course.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "render/RaceOverlayPlan.h"
#include "render/RenderThread.h"
#include "song/SongCommand.h"
#include "support/TestSupport.h"

namespace {

using Result = RaceOverlayPlan::Result;

// A game on a clock the test moves; the song began at `start` ms and, when
// ended, ended at `end` ms.
struct OverlayRig {
    // The guard puts the fake clock in place before the game is made, so game time counts from
    // 10,000,000 us. The step of 5000 ms then makes the song start at 5000 and not at 0.
    OverlayRig() : guard(&clock) {
        game = std::make_unique<ScopedGame>();
        clock.AdvanceMs(5000);
        (*game)->m_SongStartMs = (*game)->GetClockMilliseconds();
    }
    // Both switches are globals that outlive the rig; left on, they would show up in the plans of
    // the next case.
    ~OverlayRig() {
        g_AutoPlay = false;
        g_ShowFps = false;
    }
    Game& G() { return **game; }
    int32_t Start() { return G().m_SongStartMs; }
    // Takes the present clock reading as the end, so the clock must be moved to the wanted end
    // before the call.
    void EndSongNow() {
        G().m_SongFinished = true;
        G().m_SongFinishedMs = G().GetClockMilliseconds();
    }
    // Plans at `ms` after `from`.
    RaceOverlayPlan At(int32_t from, int32_t ms) {
        // The time is set, not added to, so earlier moves of the clock don't count: 750 ms after a
        // start at 5000 gives 10,000,000 + 5750 * 1000 = 15,750,000 us.
        clock.SetNowUs(base + static_cast<uint64_t>(from + ms) * 1000ull);
        return G().PlanRaceOverlays();
    }

    // The order of these members matters: the guard holds the clock's address, and since members
    // are destroyed in reverse, the game goes while the fake clock is still in place.
    platform::FakeClock clock{10'000'000};
    platform::ScopedClockSource guard;
    std::unique_ptr<ScopedGame> game;
    // The clock reading at game-clock 0.
    const uint64_t base = 10'000'000;
};

}  // namespace

TEST(RaceOverlays, FadeInAndTheSongCard) {
    struct Case {
        const char* name;
        bool mission;
        int32_t ms;  // after the song's start
        int fadeIn;
        bool card;
        float cardAlpha;
    };
    // The fade falls from 255 to 0 over two seconds and is cut to a whole number: at 750 ms, 255 *
    // (1 - 0.375) = 159.375 gives 159. The card stays full to 500 ms and then fades over the next
    // 500, so 750 ms gives 0.5.
    const Case cases[] = {
        {"start", false, 0, 255, true, 1.0f},
        {"one second", false, 1000, 127, false, 0.0f},
        {"card full to 500 ms", false, 500, 191, true, 1.0f},
        {"card half way", false, 750, 159, true, 0.5f},
        {"card gone from 1000 ms", false, 1000, 127, false, 0.0f},
        {"no fade from two seconds", false, 2000, 0, false, 0.0f},
        {"never a card in a mission", true, 0, 255, false, 0.0f},
    };
    for (const Case& c : cases) {
        OverlayRig rig;
        MissionNode mission;
        t_CurrentMission = c.mission ? &mission : nullptr;
        const RaceOverlayPlan plan = rig.At(rig.Start(), c.ms);
        // The mission is a local of this pass, so the global pointer is cleared before it goes out
        // of scope.
        t_CurrentMission = nullptr;
        EXPECT_EQ(plan.fadeInAlpha, c.fadeIn) << c.name;
        EXPECT_EQ(plan.songCard, c.card) << c.name;
        EXPECT_NEAR(plan.songCardAlpha, c.cardAlpha, 1e-4f) << c.name;
    }
}

TEST(RaceOverlays, TheResultAtTheEndOfTheSong) {
    struct Case {
        const char* name;
        std::function<void(Game&, Course&, MissionNode&)> setUp;
        int32_t ms;  // after the end
        Result result;
        float x;
        float alpha;
        bool courseGoesOn;
        int fadeOut;
    };
    auto wrecked = [](Game& g, Course&, MissionNode&) { g.m_PlayerCars[0].m_Wrecked = true; };
    auto arcade = [](Game&, Course&, MissionNode&) {};
    // Index 1 of three songs leaves one to come, so no result is shown and the course goes on.
    // Index 2, below, is the last song and does get a result.
    auto middle = [](Game& g, Course& course, MissionNode&) {
        course.m_Songs.resize(3);
        g.m_CurrentCourse = &course;
        g.m_CourseSongIndex = 1;
    };
    auto last = [](Game& g, Course& course, MissionNode&) {
        course.m_Songs.resize(3);
        g.m_CurrentCourse = &course;
        g.m_CourseSongIndex = 2;
    };
    // With a mission set, the outcome follows m_RaceResult: -2 gives Failure, and 2 in the next
    // set-up gives Success.
    auto missionFailed = [](Game& g, Course&, MissionNode& m) {
        t_CurrentMission = &m;
        g.m_RaceResult = -2;
    };
    auto missionGold = [](Game& g, Course&, MissionNode& m) {
        t_CurrentMission = &m;
        g.m_RaceResult = 2;
    };
    // The result fades in over 250 ms, so 125 ms gives 0.5. It holds its place up to 2500 ms and
    // then slides left: for Failure, half of -0.2475 is -0.12375 at 2750. The black rises over the
    // third second: 2750 ms gives 255 * 0.75 = 191.25, cut to 191.
    const Case cases[] = {
        {"wrecked: failed, fading in", wrecked, 0, Result::Failure, 0.0f, 0.0f, false, 0},
        {"wrecked: half in at 125 ms", wrecked, 125, Result::Failure, 0.0f, 0.5f, false, 0},
        {"wrecked: still at 2500", wrecked, 2500, Result::Failure, 0.0f, 1.0f, false, 127},
        {"wrecked: half way out", wrecked, 2750, Result::Failure, -0.12375f, 1.0f, false, 191},
        {"wrecked: out at 3000", wrecked, 3000, Result::Failure, -0.2475f, 1.0f, false, 255},
        {"arcade without wrecks", arcade, 3000, Result::Success, -0.213f, 1.0f, false, 255},
        {"a course's middle song", middle, 3000, Result::None, 0.0f, 1.0f, true, 255},
        {"a course's middle song, dark half way", middle, 2500, Result::None, 0.0f, 1.0f, true, 127},
        {"a course's last song", last, 3000, Result::Success, -0.213f, 1.0f, false, 255},
        {"a failed mission", missionFailed, 3000, Result::Failure, -0.2475f, 1.0f, false, 255},
        {"a gold mission", missionGold, 3000, Result::Success, -0.213f, 1.0f, false, 255},
    };
    for (const Case& c : cases) {
        OverlayRig rig;
        Course course;
        MissionNode mission;
        c.setUp(rig.G(), course, mission);
        // Puts the end a minute after the start, long past the two seconds of fade-in.
        rig.clock.AdvanceMs(60000);
        rig.EndSongNow();
        const RaceOverlayPlan plan = rig.At(rig.G().m_SongFinishedMs.load(), c.ms);
        t_CurrentMission = nullptr;
        EXPECT_EQ(plan.result, c.result) << c.name;
        EXPECT_NEAR(plan.resultX, c.x, 1e-4f) << c.name;
        EXPECT_NEAR(plan.resultAlpha, c.alpha, 1e-4f) << c.name;
        EXPECT_EQ(plan.courseGoesOn, c.courseGoesOn) << c.name;
        EXPECT_EQ(plan.fadeOutAlpha, c.fadeOut) << c.name;
    }
}

TEST(RaceOverlays, LabelsPauseMenuAndFrameRate) {
    struct Case {
        const char* name;
        bool autoplay, editor, practice, paused;
        int players;
        bool autoplayLabel, practiceLabel, pauseMenu;
        float panel;
    };
    // An editor hides both the autoplay label and the pause menu. The panel height depends on
    // practice mode alone: it is 0.426 even while the race is running and no menu is shown.
    const Case cases[] = {
        {"autoplay", true, false, false, false, 1, true, false, false, 0.29f},
        {"autoplay in an editor", true, true, false, true, 1, false, false, false, 0.29f},
        {"paused", false, false, false, true, 1, false, false, true, 0.29f},
        {"paused, two players", false, false, false, true, 2, false, false, true, 0.29f},
        {"paused in practice", false, false, true, true, 1, false, true, true, 0.426f},
        {"practice, running", false, false, true, false, 1, false, true, false, 0.426f},
    };
    for (const Case& c : cases) {
        OverlayRig rig;
        Game& g = rig.G();
        g_AutoPlay = c.autoplay;
        SongEditor editor;
        if (c.editor) g.m_CurrentEditor = &editor;
        g.m_PracticeMode = c.practice;
        g.m_Paused = c.paused;
        g.m_NumPlayers = c.players;
        const RaceOverlayPlan plan = g.PlanRaceOverlays();
        // The editor is declared after the rig and so destroyed before it; the game must not be
        // left pointing at it.
        g.m_CurrentEditor = nullptr;
        EXPECT_EQ(plan.autoplayLabel, c.autoplayLabel) << c.name;
        EXPECT_EQ(plan.practiceLabel, c.practiceLabel) << c.name;
        EXPECT_EQ(plan.pauseMenu, c.pauseMenu) << c.name;
        EXPECT_FLOAT_EQ(plan.pausePanelHeight, c.panel) << c.name;
        EXPECT_EQ(plan.practiceTimeline, c.pauseMenu && c.practice) << c.name;
    }
    OverlayRig rig;
    // The rate is set while the switch is still off, so the first check shows that a known rate
    // alone brings up no text. The text keeps one decimal: 59.94 becomes 59.9.
    g_FramesPerSecond = 59.94f;
    EXPECT_EQ(rig.G().PlanRaceOverlays().fpsText, "");
    g_ShowFps = true;
    EXPECT_EQ(rig.G().PlanRaceOverlays().fpsText, "59.9 FPS");
    EXPECT_EQ(FramesPerSecondText(60.0f), "60.0 FPS");
}

// The pause menu's practice row switches the flag on the main thread while the
// render thread plans the overlays and picks the visible notes from it; the
// thread sanitizer reports a plain read or write on either side.
TEST(RaceOverlays, ThePracticeRowSwitchesTheFlagTheRenderThreadReads) {
    OverlayRig rig;
    Game& g = rig.G();
    // The practice timeline needs both the pause menu and practice mode. With the game paused
    // throughout, it follows the practice flag alone.
    g.m_Paused = true;
    Car& car = g.m_PlayerRigs[0];
    SongCommand command;
    command.m_Notes.emplace_back();
    std::atomic<bool> stop{false};
    // Frames the render thread drew out of and in practice mode.
    std::atomic<int> frames[2] = {0, 0};
    std::thread render([&] {
        while (!stop.load()) {
            float alpha = 1.0f;
            const bool shown = g.IsCommandVisible(0, car, command, alpha);
            // The flag may be switched between the two calls, so a frame counts as a practice one
            // only when both agree; a mixed frame lands in the first counter.
            frames[g.PlanRaceOverlays().practiceTimeline && shown ? 1 : 0].fetch_add(1);
        }
    });
    // Until the render thread has drawn both ways; a bound, not a wait.
    const auto start = std::chrono::steady_clock::now();
    while ((frames[0].load() < 20 || frames[1].load() < 20) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(testsupport::SlowedMs(10))) {
        g.m_PausePracticeMode.m_Command();
        std::this_thread::yield();
    }
    // The thread loops until it sees this, so it has to come before the join; the thread also uses
    // locals of this test by reference and must be finished before they go.
    stop = true;
    render.join();
    EXPECT_GE(frames[0].load(), 20);
    EXPECT_GE(frames[1].load(), 20) << "the render thread never saw practice mode";
    g.m_PauseRestartRequested = false;
}
