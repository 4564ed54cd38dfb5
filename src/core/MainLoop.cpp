#include "core/MainLoop.h"

#include "song/Song.h"

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/MessageChannel.h"
#include "core/SeasonalEvent.h"
#include "platform/Clipboard.h"
#include "platform/QuitSignal.h"
#include "platform/Time.h"
#include "ui/Screen.h"
#include "ui/UIBase.h"

std::vector<const char*>* g_MainLoopStepRecord = nullptr;

namespace {

inline void Step(const char* label) {
    g_MainThreadWatchdog.SetState(label);
    if (g_MainLoopStepRecord) g_MainLoopStepRecord->push_back(label);
}

// The gameplay input, pause and editor steps come with their own subsystems;
// until then they only mark their place, so stuck and crash reports name them.
void InputStepLabels(Game& game, MainLoopState& state) {
    for (const char* label : {"handle input - controller events", "update pause"}) Step(label);
    Step("update editor ui");
    MaybeAutosave(game, state);
    for (const char* label : {"update mouse state for editors", "keyboard input", "respond to mouse gameplay input",
                              "pass events to editors", "more random editor shit", "audio scrubbing"})
        Step(label);
}

void ClearInputRecords(MainLoopState& state) {
    state.keyboardRecords.clear();
    state.controllerRecords.clear();
}

}  // namespace

void RunMissedNoteSteps(Game& game, const MainLoopState& state, int64_t t) {
    Step("check for missed notes");
    game.CheckMissedNotes(t, state.currentBeat);
    Step("check for missed holds");
    game.CheckMissedHolds(t, state.previousIterationSongTime);
    Step("check for missed lane things");
    game.CheckMissedLaneThings(t);
    Step("check that we completed the current lane");
    game.CheckCompletedLanes(t);
    Step("update cars m_CurrentBoostLane");
    game.UpdateCurrentBoostLanes(t);
    game.UpdateCallBeatFlags(t);
}

void RunRaceStep(Game& game, const MainLoopState& state, int64_t t) {
    Step("60hz updates");
    if (!game.IsPaused()) {
        game.CheckRaceFinish(t);
        game.PlaySteeringCues(state.currentBeat);
    }
    game.RefreshGameSpeed();
}

void MaybeAutosave(Game& game, MainLoopState& state) {
    if (!game.m_EditorAutosave || !t_CurrentSong || !game.IsCurrentSongEditable() || !game.m_CurrentEditor) return;
    const int32_t now = game.GetClockMilliseconds();
    if (now - state.lastAutosaveMs < 300000) return;
    state.lastAutosaveMs = now;
    GetScreenChannel() << "Autosaving...";
    t_CurrentSong->Save();
}

LoopIterationEnd RunMainLoopIteration(Game& game, MainLoopState& state) {
    g_MainThreadWatchdog.Tick();

    Step("before delete g_InstrumentsToDelete");
    DeleteRetiredInstruments();
    // SIGINT and SIGTERM ask for the same quit as the title screen's QUIT.
    if (platform::QuitSignalReceived()) game.m_QuitGame = true;
    if (game.m_QuitGame) return LoopIterationEnd::Quit;

    Step("update title music");
    game.m_TitleMusicPlayer.Update();
    // Clipboard texts other threads queued go to the desktop from this thread.
    platform::ApplyQueuedClipboardText();

    Step("update special events");
    if (game.m_SpecialEventsEnabled) {
        // By index: an update may append further events.
        for (size_t i = 0; i < game.m_SpecialEvents.size(); ++i) {
            auto event = game.m_SpecialEvents[i];
            if (event) event->Update();
        }
    }
    game.m_InputAccepted.store(game.m_WindowHasFocus.load(std::memory_order_relaxed),
                               std::memory_order_relaxed);
    // What else the input thread needs from this thread, handed over as values:
    // it never touches the screen itself, which this thread may delete.
    game.m_InputPollOnMenuScreen.store(game.m_CurrentScreen && game.m_CurrentScreen->m_FastInput == 0,
                                       std::memory_order_relaxed);
    game.m_Controller.triggerSensitivity.store(game.m_TriggerSensitivity, std::memory_order_relaxed);
    game.m_Controller.thumbstickSensitivity.store(game.m_ThumbstickSensitivity, std::memory_order_relaxed);

    Step("get controller events");
    game.m_FrameControllerEvents.clear();
    for (TimedControllerEvent record; game.m_ControllerEvents.try_dequeue(record);) {
        game.m_FrameControllerEvents.push_back(record.event);
        state.controllerRecords.push_back(record);
    }

    Step("sfml pollevent");
    ForgetPointerRead();
    game.m_FrameEvents.clear();
    game.PollWindowEventsStep();

    Step("gather keyboard events from input polling thread");
    for (TimedKeyEvent record; game.m_KeyboardEvents.try_dequeue(record);) {
        game.m_FrameEvents.push_back(record.event);
        state.keyboardRecords.push_back(record);
    }

    Step("handle some keys");
    Step("get mouse events");
    game.m_MouseEvents.clear();
    if (game.m_InputAccepted.load(std::memory_order_relaxed)) game.BuildMouseEvents(game.m_FrameEvents, game.m_MouseEvents);

    Step("before update modal control");
    // An open dialog takes the whole frame's input: nothing under it sees any.
    if (UIBase* modal = GetModalFocus()) {
        modal->HandleInput();
        game.m_FrameEvents.clear();
        game.m_FrameControllerEvents.clear();
    }

    Step("delete m_ScreensToDelete");
    DeleteQueuedScreens();

    Step("maybe quit song");
    game.MaybeQuitSong();

    Step("figure out songtime");
    const int64_t t = game.GetSongTimeSamples();
    game.m_PreviousSongTime = game.m_SongTime;
    game.m_SongTime = t;

    Step("update current screen");
    if (game.m_CurrentScreen) game.m_CurrentScreen->Update();

    Step("update BackgroundImages");

    // Race gate: menus, loading and results screens stop here and only yield.
    if ((game.m_CurrentScreen && !game.m_CurrentScreen->m_DrawRaceBehind) || !t_CurrentSong) {
        ClearInputRecords(state);
        platform::SleepMs(0);
        return LoopIterationEnd::Continue;
    }

    state.currentBeat =
        static_cast<float>(t_CurrentSong->SecondsToPosition(static_cast<double>(t) / game.m_SongSampleRate.load()));

    Step("check for mission failure");
    const int missionState = game.CheckMissionFailure();
    Step("check for death");
    const bool allWrecked = game.AllPlayersWrecked();
    Step("detect end of song");
    game.DetectEndOfSong(t, missionState, allWrecked);
    Step("go to score screen after song is done");
    if (game.GoToScoreScreenAfterSong(allWrecked)) {
        // A course's next song is loading: the rest of this iteration is skipped.
        ClearInputRecords(state);
        return LoopIterationEnd::Continue;
    }
    InputStepLabels(game, state);
    Step("controllerVibrastions");
    game.UpdateRumble();
    RunMissedNoteSteps(game, state, t);
    RunRaceStep(game, state, t);
    Step("tutorial restart");
    game.TutorialRestart(t);
    Step("performance nonsense");
    Step("check for restartSong");
    game.CheckRestartSong();
    game.AddCallResponseFlashes(t);
    Step("set m_LastMainThreadUpdateTimeFrame");
    game.TakeTimingSample(t, state.previousIterationSongTime);

    Step("main loop end sleep");
    if (!game.m_AudioRunning.load(std::memory_order_relaxed)) {
        Logger::Get() << "ERROR - audio thread is not running\n";
        ClearInputRecords(state);
        return LoopIterationEnd::AudioStopped;
    }
    platform::SleepMs(game.m_WindowHasFocus.load(std::memory_order_relaxed) ? 1 : 50);
    state.previousIterationSongTime = t;
    ClearInputRecords(state);
    return LoopIterationEnd::Continue;
}

bool RunMainLoop(Game& game) {
    MainLoopState state;
    for (;;) {
        LoopIterationEnd end = RunMainLoopIteration(game, state);
        if (end == LoopIterationEnd::Quit) return true;
        if (end == LoopIterationEnd::AudioStopped) return false;
    }
}
