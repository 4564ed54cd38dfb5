#pragma once
#include <cstdint>
#include <vector>

#include "core/InputEvents.h"
#include "race/Judgement.h"

class Game;

// How an iteration of the main loop ended.
enum class LoopIterationEnd {
    Continue,      // go on with the next iteration
    Quit,          // m_QuitGame was found set
    AudioStopped,  // a race iteration found the audio thread gone
};

// What the loop keeps from one iteration to the next.
struct MainLoopState {
    uint32_t lastTimedPollMs = 0;
    int64_t previousIterationSongTime = 0;
    // The beat of this iteration's song time, for the race steps after the gate.
    float currentBeat = 0.0f;
    // This iteration's key and pad records from the input thread, with their
    // song-time stamps; emptied at the end of every iteration.
    std::vector<TimedKeyEvent> keyboardRecords;
    std::vector<TimedControllerEvent> controllerRecords;
    // The modifier keys held as of the newest key record (KeyModifierBits): what
    // pads, the mouse, pause and the editors go by. Keys go by their own record's.
    uint8_t heldModifiers = 0;
    PressModifiers modifiers;
    // A key or pad press this iteration: the pointer's place is to be remembered.
    bool rememberPointer = false;
    // The input thread's m_InputPolledThroughUs as read before this iteration
    // took its events (-1: it has not polled): every event before it is here.
    int64_t inputPolledThroughUs = -1;
};

// The watchdog's step label (and the tests' step record).
void SetMainLoopStep(const char* label);

// Shift, Ctrl and Alt, either side, of a record's modifier bits.
PressModifiers ModifiersOf(uint8_t bits);
// "handle some keys": Alt+F4, F9, F10 (Ctrl+Alt+Shift: the test crash), F11.
void HandleWindowKeys(Game& game, MainLoopState& state);
// The gameplay input steps from "handle input - controller events" to "audio
// scrubbing": pads, practice buttons, recording, pause, the keyboard, the
// direct buttons, the pause toggle, the mouse, the editors and scrubbing.
void RunGameplayInputSteps(Game& game, MainLoopState& state, int64_t t);
// Ends a snippet 6300 samples past its start; starts one an editor asked for.
void RunAudioScrubbing(Game& game);

// The window lost focus (a running song pauses, except in a course, after it
// finished or when pausing is refused) or gained it (held buttons let go).
void OnWindowFocusChanged(Game& game, bool gained);

// One iteration of the main loop, from the watchdog tick to the sleep.
LoopIterationEnd RunMainLoopIteration(Game& game, MainLoopState& state);

// Saves the current user track every 300000 ms while an editor is up and the
// "EditorAutosave" setting is on.
void MaybeAutosave(Game& game);

// The race steps that judge what no press judged: missed notes, missed holds,
// lane misses, completed lanes and the next lane, each under its step label.
// `t` is the iteration's song time.
void RunMissedNoteSteps(Game& game, const MainLoopState& state, int64_t t);

// "60hz updates": unless the song is paused or scrub-playing, every player
// rig's steering input back to 0, the 60 Hz ticks t = k x 735 from
// m_SimulatedSample up to (not including) song time t, m_SimulatedSample = t,
// then the finish check at t. Main thread; the race harness runs it too.
void RunSixtyHzUpdates(Game& game, int64_t t);
// One 60 Hz tick at ts: the players' race clocks, the mission, the rigs'
// updates and collisions, the entities and the sound listeners.
void RunRaceTick(Game& game, int64_t ts);
// The tick's last step: the sound listeners at the first `players` player rigs'
// poses, then every source's gains from them.
void UpdateSoundListeners(Game& game, int players);
// Every active rig not yet finished whose own time at song time t is past the
// race end by more than 8820 samples finishes; a player's finish fixes the
// rivals' places.
void CheckRaceFinish(Game& game, int64_t t);

// Runs the main loop until it ends. True when it ended through m_QuitGame (the
// shutdown then runs its quit steps), false when the audio thread was found gone.
bool RunMainLoop(Game& game);

// When set, every step label the main loop writes is also appended here (tests).
extern std::vector<const char*>* g_MainLoopStepRecord;
