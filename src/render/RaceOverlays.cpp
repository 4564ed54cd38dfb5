/*
 * Works out what lies over the race picture at one moment, then paints it. The planning half only
 * reads game state and the clock and returns plain values; the drawing half asks for one plan per
 * call and follows it. With the depth test off, painting order alone decides what covers what:
 * editor info, messages and the pause menu come first, then the black veils, then the sliding
 * result, the song card and the editor panels. The drawing half needs the render thread's GL
 * context and its HUD resources.
 */
#include <GL/glew.h>
#include <SFML/Graphics/CircleShape.hpp>

#include <algorithm>
#include <cstdio>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/LoopWatchdog.h"
#include "core/RelaxedAccess.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "graphics/Draw2D.h"
#include "library/Course.h"
#include "library/PlayableCard.h"
#include "library/SongMenuItem.h"
#include "race/Car.h"
#include "render/RaceOverlayPlan.h"
#include "render/RenderThread.h"
#include "render/RenderThreadResources.h"
#include "song/Song.h"
#include "ui/MenuBar.h"

std::string FramesPerSecondText(float fps) {
    // The largest float prints 39 digits before the point, so with a sign, one decimal, " FPS" and
    // the terminator the text needs 47 bytes at most.
    char text[48];
    std::snprintf(text, sizeof text, "%.1f FPS", static_cast<double>(fps));
    return text;
}

// Without a marked car among the computer cars the answer is false and PaceCarBeatPlayers is not
// asked, so a race with no such rival cannot be lost this way. Null entries in the list are
// skipped.
bool Game::PaceCarWon() const {
    const bool hasPaceCar =
        std::any_of(m_ComputerCars.begin(), m_ComputerCars.end(), [](const Car* c) { return c && c->m_IsPaceCar; });
    return hasPaceCar && PaceCarBeatPlayers();
}

namespace {

inline void OverlayStep(const char* label) { g_RenderThreadWatchdog.SetState(label); }

}  // namespace

RaceOverlayPlan Game::PlanRaceOverlays() const {
    RaceOverlayPlan plan;
    const bool editing = m_CurrentEditor.load() != nullptr;
    const bool practice = RelaxedLoad(m_PracticeMode);
    plan.autoplayLabel = g_AutoPlay.load() && !editing;
    plan.practiceLabel = practice && !editing;
    // A playing scrub snippet counts as paused here, so the menu stays up while it sounds.
    plan.pauseMenu = (m_Paused.load() || m_ScrubPlaying) && !editing;
    plan.pausePanelHeight = practice ? 0.426f : 0.29f;
    plan.practiceTimeline = plan.pauseMenu && practice;

    const auto fadeStart = static_cast<uint32_t>(RelaxedLoad(m_SongStartMs));
    const float f = TweenLinear(1.0f, 0.0f, fadeStart, 2.0f, 1.0f);
    plan.fadeInAlpha = f != 0.0f ? static_cast<int>(f * 255.0f) : 0;

    if (m_SongFinished.load()) {
        const int32_t end = m_SongFinishedMs.load();
        const auto endMs = static_cast<uint32_t>(end);
        plan.resultAlpha = TweenLinear(0.0f, 1.0f, endMs, 0.25f, 1.0f);
        bool allWrecked = true;
        // The clamp keeps the index within two player cars and makes the loop run at least once;
        // with no pass at all, allWrecked would stay true and the race would show as failed.
        const int players = std::clamp(RelaxedLoad(m_NumPlayers), 1, 2);
        for (int i = 0; i < players; ++i) allWrecked = allWrecked && RelaxedLoad(m_PlayerCars[i].m_Wrecked);
        const MissionNode* mission = t_CurrentMission;
        const bool medal = RelaxedLoad(m_RaceResult) >= 0;
        const Course* course = RelaxedLoad(m_CurrentCourse);
        // The size is made signed before 1 is taken off: three songs make index 2 the last, and an
        // empty course gives -1 instead of wrapping to a huge number. A race outside a course
        // counts as its own last song.
        const bool lastSong =
            !course || RelaxedLoad(m_CourseSongIndex) >= static_cast<int32_t>(course->m_Songs.size()) - 1;
        // A race is lost to the marked rival only when the pace car finished first.
        const bool lostToPaceCar = PaceCarWon();
        // This case excludes both results below, so at most one of the three texts is planned.
        if (!lostToPaceCar && !allWrecked && (!mission || medal) && course && !lastSong) plan.courseGoesOn = true;
        // Stays 0 until 2000 ms after the finish, then rises: at 2500 ms it is 0.5, an alpha of
        // 127, and from 3000 ms on it is 1, full black.
        const float g = 1.0f - std::clamp(static_cast<float>(end + 3000 - GetClockMilliseconds()) / 1000.0f, 0.0f, 1.0f);
        plan.fadeOutAlpha = g != 0.0f ? static_cast<int>(g * 255.0f) : 0;
        // The result text starts to move when the fade to black is half done.
        const auto slideStart = static_cast<uint32_t>(end + 2500);
        // Failure is tested before the last song, so a lost final race never shows as a success.
        if (allWrecked || (mission && !medal) || lostToPaceCar) {
            plan.result = RaceOverlayPlan::Result::Failure;
            plan.resultX = TweenLinear(0.0f, -0.2475f, slideStart, 0.5f, 1.0f);
        } else if (lastSong) {
            plan.result = RaceOverlayPlan::Result::Success;
            plan.resultX = TweenLinear(0.0f, -0.213f, slideStart, 0.5f, 1.0f);
        }
    }

    if (!t_CurrentMission) {
        const float a = TweenLinear(1.0f, 0.0f, fadeStart + 500u, 0.5f, 1.0f);
        plan.songCard = a != 0.0f;
        plan.songCardAlpha = a;
    }
    // IsEditingOrCustomTrack as the render thread may ask it.
    plan.editorBar = m_EditorMenuBar && !m_HasCurrentScreen.load() &&
                     (editing || (m_Paused.load() && IsCurrentSongEditable()));
    if (g_ShowFps.load(std::memory_order_relaxed)) plan.fpsText = FramesPerSecondText(g_FramesPerSecond.load());
    return plan;
}

void Game::DrawRaceOverlays(RenderThreadResources& hud) {
    SetSingleViewport();
    glDisable(GL_DEPTH_TEST);
    SetPackedColor(255, 255, 255, 255);
    const RaceOverlayPlan plan = PlanRaceOverlays();
    Song* song = t_CurrentSong;
    const int64_t songTime = GetSongTimeSamples();
    // Loaded once, so the three comparisons below agree on one editor. The null test matters: with
    // no editor open, a null pointer would equal an editor that was never made.
    Editor* editor = m_CurrentEditor.load();

    OverlayStep("draw even more editor stuff");
    // While a scrub snippet plays the editor shows where it started.
    if (editor && editor == m_SongEditor.get())
        m_SongEditor->DrawInfo(m_ScrubPlaying.load() ? RelaxedLoad(m_ScrubStartSample) : songTime);
    if (editor && editor == m_WorldEditor.get()) m_WorldEditor->DrawInterface(songTime);
    if (editor && editor == m_TrackEditor.get()) m_TrackEditor->DrawManipulatorHud();

    OverlayStep("draw message spew");
    DrawScreenMessages();
    if (plan.autoplayLabel) hud.m_AutoplayOn.Draw(0.0f, 0.01f, 1.0f);
    if (plan.practiceLabel) hud.m_PracticeMode.Draw(0.0f, 0.9f, 1.0f);

    OverlayStep("draw pause menu");
    if (plan.pauseMenu) {
        SetPackedColor(0, 0, 0, 136);
        DrawFilledScreenRect(*this, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
        // The flag tells what was painted, not what was asked for; the next frame planned without
        // the menu clears it.
        m_PauseMenuShown.store(true, std::memory_order_relaxed);
        DrawFilledScreenRect(*this, {0.517f, 0.35f, 0.517f, plan.pausePanelHeight}, 2);
        SetPackedColor(255, 255, 255, 255);
        m_PauseMenu.DrawAt(0.527f, 0.36f);
        m_ButtonPrompts[0].Draw(m_PauseRestart.IsSelected() ? 1.0f : 0.6f);
        if (plan.practiceTimeline) {
            ButtonPrompt& second = m_ButtonPrompts[1];
            ScreenRect rect = second.GetRect();
            // The second prompt sits just right of its label, so its x is worked out again from
            // the label's width each frame; the rest of its layout is passed back unchanged.
            rect.x = m_PauseSetRestartPoint.GetLabelWidth() + 0.531f + 0.025f;
            second.SetLayout(rect, second.GetControllerButton(), second.GetKeyBinding(), second.GetMouseSlot(), 2);
            second.Draw(m_PauseSetRestartPoint.IsSelected() ? 1.0f : 0.6f);
            SetPackedColor(255, 255, 255, 255);
            const ScreenRect line = MakeScreenRect(2, 1.062f, 0.35f, 0.02f, 0.426f);
            DrawLineOnWindow(*this, line.x, line.y, line.x, line.y + line.h, 1.0f, false, nullptr);
            DrawLineOnWindow(*this, line.x, line.y, line.x + line.w, line.y, 1.0f, false, nullptr);
            const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
            // At least 1, so a song without a length does not divide by zero. Doubles are used
            // because a float holds whole sample counts exactly only up to 16,777,216.
            const double length = static_cast<double>(std::max<int64_t>(1, m_SongEndSample));
            const double position = static_cast<double>(m_SongSamplePosition.load());
            // The song runs upwards, its start at the bottom. A quarter of the way in, with H at
            // 1000, the ring is set 0.75 * 410 = 307.5 below the line's top.
            hud.m_PracticeRing.setPosition(
                line.x + 0.004f * H, line.y + static_cast<float>(1.0 - position / length) * 0.41f * H);
            DrawShape(hud.m_PracticeRing, 1.0f, false, nullptr);
            if (m_RestartPointSet && song) {
                const double restart = static_cast<double>(song->PositionToSamples(m_RestartPoint.value));
                // Set 0.002 of the height further right and down than the ring, so the two marks
                // nest when the restart point is the current position.
                hud.m_RestartDot.setPosition(line.x + 0.006f * H,
                                             line.y + static_cast<float>(1.0 - restart / length) * 0.41f * H + 0.002f * H);
                DrawShape(hud.m_RestartDot, 1.0f, false, nullptr);
            }
            for (int i = 2; i < 6; ++i) m_ButtonPrompts[i].Draw(1.0f);
        }
    } else {
        m_PauseMenuShown.store(false, std::memory_order_relaxed);
    }

    OverlayStep("draw fade in");
    if (plan.fadeInAlpha != 0) {
        SetPackedColor(0, 0, 0, static_cast<uint8_t>(plan.fadeInAlpha));
        DrawFilledScreenRect(*this, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
    }
    // Read again after the plan was made: if the song finished in between, the plan still holds no
    // text and no fade, and nothing is drawn here.
    if (m_SongFinished.load()) {
        if (plan.courseGoesOn) m_SuccessText.Draw(0.0f, 0.275f, plan.resultAlpha);
        if (plan.fadeOutAlpha != 0) {
            // The veil goes over the mid-course "SUCCESS", which darkens with the race, while the
            // sliding result is painted after it and stays readable on black.
            SetPackedColor(0, 0, 0, static_cast<uint8_t>(plan.fadeOutAlpha));
            DrawFilledScreenRect(*this, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
        }
    }
    SetPackedColor(255, 255, 255, 255);

    OverlayStep("draw success or failure");
    if (plan.result == RaceOverlayPlan::Result::Failure) m_FailedText.Draw(plan.resultX, 0.275f, plan.resultAlpha);
    if (plan.result == RaceOverlayPlan::Result::Success) m_SuccessText.Draw(plan.resultX, 0.275f, plan.resultAlpha);

    OverlayStep("draw song info box");
    if (plan.songCard)
        DrawPlayableCard(0.29f, 0.473f, plan.songCardAlpha, 1.0f, RelaxedLoad(PlayerDifficulty(0)),
                         song ? song->m_SongData : nullptr, RelaxedLoad(m_CurrentCourse), true);

    OverlayStep("draw render editor ui");
    for (UIBase& panel : m_RenderEditorPanels) panel.Draw();
    // The plan sets editorBar only when the menu bar exists, so the pointer needs no test here.
    if (plan.editorBar) m_EditorMenuBar->Draw();
}
