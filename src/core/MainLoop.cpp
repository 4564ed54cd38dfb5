#include "core/MainLoop.h"

#include "song/Song.h"

#include <algorithm>

#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "race/Judgement.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/MessageChannel.h"
#include "graphics/BackgroundImages.h"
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

// floor(t x 60 / 44100): the tick at or before song time t, also before 0.
int64_t TickIndexAt(int64_t t) {
    const int64_t n = t * 60;
    return n >= 0 ? n / 44100 : -((-n + 44099) / 44100);
}

void ClearInputRecords(MainLoopState& state) {
    state.keyboardRecords.clear();
    state.controllerRecords.clear();
}

}  // namespace

void SetMainLoopStep(const char* label) { Step(label); }

void RunMissedNoteSteps(Game& game, const MainLoopState& state, int64_t t) {
    // No press or release is judged absent past what the input thread has handed over.
    const int64_t through = state.inputPolledThroughUs >= 0
                                ? std::min(t, game.SongTimeAtClock(state.inputPolledThroughUs))
                                : t;
    Step("check for missed notes");
    game.CheckMissedNotes(t, state.currentBeat, through);
    Step("check for missed holds");
    game.CheckMissedHolds(t, state.previousIterationSongTime, through);
    Step("check for missed lane things");
    game.CheckMissedLaneThings(t);
    Step("check that we completed the current lane");
    game.CheckCompletedLanes(t);
    Step("update cars m_CurrentBoostLane");
    game.UpdateCurrentBoostLanes(t);
    game.UpdateCallBeatFlags(t);
}

void RunSixtyHzUpdates(Game& game, int64_t t) {
    game.UpdateHeldMouseButtons();
    if (!game.IsPaused()) {
        for (Car& rig : game.m_PlayerRigs) rig.m_SteerInput = 0.0f;
        // A jump back that did not reset the last processed sample runs nothing
        // until the song time catches up; the lead-in runs one step an iteration.
        const int64_t last = TickIndexAt(game.m_SimulatedSample);
        const int64_t target = TickIndexAt(t);
        const int64_t end = target >= 0 ? target : last + 1;
        for (int64_t k = last; k < end; ++k) RunRaceTick(game, k * 735);
        game.m_SimulatedSample = t;
        CheckRaceFinish(game, t);
        if (Song* song = t_CurrentSong)
            game.PlaySteeringCues(static_cast<float>(song->SamplesToPosition(t)));
    }
    // Paused or not: a changed "gameSpeed" reaches the speed and the windows
    // of the next iteration.
    game.RefreshGameSpeed();
}

void RunRaceTick(Game& game, int64_t ts) {
    game.m_TickSample = ts;
    const int players = std::clamp(game.m_NumPlayers, 0, 2);
    const float seconds = static_cast<float>(static_cast<double>(ts) / 44100.0);
    const float beats = SecondsToBeats(seconds);
    // The players' race clocks run from sample 0 to the last note.
    if (ts >= 0 && ts <= game.m_SongEndSample)
        for (int i = 0; i < players; ++i) game.m_PlayerRigs[i].RebaseRaceClock(ts);
    // The mission's own race update.
    if (MissionNode* mission = t_CurrentMission)
        for (int i = 0; i < players; ++i) mission->UpdateRace(game.m_PlayerRigs[i], ts);
    game.SteerFromInput(ts);
    // The race order, then each player: a player's own time is song time.
    Car::RebuildActiveList();
    for (int i = 0; i < players; ++i) {
        Car& rig = game.m_PlayerRigs[i];
        rig.SyncClock(ts, ts, 44100);
        rig.UpdatePlayer(seconds, beats, ts);
        rig.CollideRigs(ts);
    }
    // In a two-player speed race the faster player pulls ahead.
    if (players == 2 && game.m_RaceMode == 2) {
        const float s0 = game.m_PlayerRigs[0].m_Speed;
        const float s1 = game.m_PlayerRigs[1].m_Speed;
        const bool firstLeads = s0 >= s1;
        const float fast = firstLeads ? s0 : s1;
        const float slow = firstLeads ? s1 : s0;
        const auto d = static_cast<int64_t>(((fast + 100.0f) / (slow + 100.0f) - 1.0f) * 44100.0f / 60.0f);
        game.m_TwoPlayerGap += firstLeads ? d : -d;
    }
    // The rivals, against the players' mean own time.
    int64_t sum = 0;
    for (int i = 0; i < 2; ++i)
        if (RelaxedLoad(game.m_PlayerRigs[i].m_Active)) sum += game.m_PlayerRigs[i].ToCarTime(ts);
    const int64_t avgPlayerTime = players > 0 ? sum / players : 0;
    // By index: a rival's update may not add rigs, but keeps to the list's order.
    for (size_t i = 0; i < game.m_ComputerCars.size(); ++i) game.m_ComputerCars[i]->UpdateRival(ts, avgPlayerTime);
    // Collisions again, players first.
    for (int i = 0; i < players; ++i) game.m_PlayerRigs[i].CollideRigs(ts);
    for (Car* rival : game.m_ComputerCars) rival->CollideRigs(ts);
    // The mission features read the iteration's beat, the same for every step.
    if (Song* song = t_CurrentSong)
        game.UpdateMissionFeatures(ts, static_cast<float>(song->SamplesToPosition(game.m_SongTime)));
    // The entities, then the listeners at the players' rigs.
    Entity::UpdateAll();
    Entity::CheckCollisions();
    UpdateSoundListeners(game, players);
}

void UpdateSoundListeners(Game& game, int players) {
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    sounds.SetListenerCount(static_cast<unsigned>(players));
    // Each pose is a whole copy: the render thread places the rigs meanwhile.
    for (int i = 0; i < players; ++i) sounds.SetListener(game.m_PlayerRigs[i].Entity::GetTransform(), i);
    sounds.Update();
}

void CheckRaceFinish(Game& game, int64_t t) {
    // The race end plus the second judgement window: the last note can still be played.
    const int64_t line = game.m_RaceEndSample + static_cast<int64_t>(g_JudgementWindows.good * 44100.0f);
    // By index: the list does not change here, but a copy is not needed either.
    for (size_t i = 0; i < g_Cars.size(); ++i) {
        Car& car = *g_Cars[i];
        if (car.IsDead() || !RelaxedLoad(car.m_Active) || car.m_Finished || car.ToCarTime(t) <= line) continue;
        car.m_Place = car.GetRacePosition(t);
        // What the place reads from now on.
        RelaxedStore(car.m_FinalPlace, car.m_Place);
        RelaxedStore(car.m_Finished, true);
        RelaxedStore(car.m_FinishRaceTime, car.RaceClockAt(t));
        car.m_FinishStamp = t;
        if (!car.IsPlayer()) continue;
        for (Car* rival : game.m_ComputerCars)
            if (!rival->m_PlaceAtPlayerFinish.set) rival->m_PlaceAtPlayerFinish = {rival->GetRacePosition(t), true};
    }
}

void MaybeAutosave(Game& game) {
    if (!game.m_EditorAutosave || !t_CurrentSong || !game.IsCurrentSongEditable() || !game.m_CurrentEditor) return;
    const int32_t now = game.GetClockMilliseconds();
    // A save from the editor bar counts as one.
    if (now - game.m_LastEditorSaveMs < 300000) return;
    game.m_LastEditorSaveMs = now;
    GetScreenChannel() << "Autosaving...";
    t_CurrentSong->Save();
}

LoopIterationEnd RunMainLoopIteration(Game& game, MainLoopState& state) {
    g_MainThreadWatchdog.Tick();

    Step("before delete g_InstrumentsToDelete");
    DeleteRetiredInstruments();
    // SIGINT and SIGTERM ask for the same quit as the title screen's QUIT.
    if (platform::QuitSignalReceived()) RelaxedStore(game.m_QuitGame, true);
    if (RelaxedLoad(game.m_QuitGame)) return LoopIterationEnd::Quit;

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
    // Before the events: what the input thread marked then is all in the queues.
    state.inputPolledThroughUs = game.m_InputPolledThroughUs.load(std::memory_order_acquire);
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
        // The modifiers came with the keys; nothing reads them live here.
        state.heldModifiers = record.modifiers;
    }
    state.modifiers = ModifiersOf(state.heldModifiers);

    Step("handle some keys");
    HandleWindowKeys(game, state);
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
    BackgroundImages::Instance().Update();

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
    RunGameplayInputSteps(game, state, t);
    Step("controllerVibrastions");
    game.UpdateRumble();
    RunMissedNoteSteps(game, state, t);
    // What the render thread's mission dialog step changed on rigs, and the
    // dialog events other threads raised, before the ticks.
    game.ApplyDialogRigEffects();
    game.FireQueuedDialogEvents();
    Step("60hz updates");
    RunSixtyHzUpdates(game, t);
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
