// The main loop's input steps on a windowless Game: who gets which key, pad and
// mouse input, the window and timing keys, the practice buttons, quitting, the
// direct buttons, window focus, the editors' autosave and audio scrubbing.
#include <gtest/gtest.h>

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioThreadEvent.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "editors/Editor.h"
#include "editors/SongEditor.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "render/RenderThread.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/AskYesNo.h"
#include "ui/RecordingNarrator.h"
#include "ui/UIBase.h"

namespace {

// Samples per second: song times in these tests count samples at 44100 Hz. At 60 BPM one second is
// also one beat, so beat n lies at n * kSec.
constexpr int64_t kSec = 44100;

// The code is an int rather than an SFML key so that a test can also send -1. The event starts
// zeroed, so its modifier flags are false until Key() fills them in.
sf::Event KeyEvent(int code, bool pressed = true) {
    sf::Event e{};
    e.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    e.key.code = static_cast<sf::Keyboard::Key>(code);
    return e;
}

// Reading empties the queue, so each call returns just the messages posted since the one before,
// oldest first. That lets a test compare the whole list, and a call whose result is ignored throws
// away what earlier steps posted.
std::vector<std::string> TakeScreenTexts(Game& game) {
    std::vector<std::string> texts;
    for (std::unique_ptr<ScreenMessage> m; game.m_ScreenMessages.try_dequeue(m);) texts.push_back(m->text);
    return texts;
}

// Takes every waiting event off the queue and counts those of the one kind; the others are
// dropped. A second call in a row therefore gives 0.
int CountOutputEvents(Game& game, int kind) {
    int n = 0;
    for (AudioThreadEvent e; game.m_MainToWASAPIEvents.try_dequeue(e);) n += e.m_Kind == kind;
    return n;
}

class FocusWidget : public UIBase {};

}  // namespace

// A race on a 60 BPM song whose first note is 10 s in, with keys A..I on the
// rhythm inputs, Space for boost, pad buttons 0..8 on the inputs and 10 for boost.
class GameplayInputTest : public ::testing::Test {
protected:
    // Runs before each test and again before each case of WhoGetsWhichInput. It must therefore set
    // the globals as well as the fields, since those outlive the Game.
    void SetUp() override {
        testsupport::MakeGameWithSong(m_Game, m_Entry, m_Song, 60.0f);
        Game& g = *m_Game;
        // The end at 60 s leaves the usual test times, 20 s and 30 s, inside the song and past the
        // first note.
        g.m_SongEndSample = 60 * kSec;
        g.m_FirstNoteSample = 10 * kSec;
        g.m_Narration = 1;
        g.m_RaceMode = 2;
        // Past the intro: a boost does not skip it.
        g.m_SongTime = 20 * kSec;
        // Everything is unbound first, so that a default binding cannot answer a key or button the
        // test means for something else.
        for (KeyBinding& b : g.m_KeyBindings) b = KeyBinding{};
        for (int& b : g.m_ControllerBindings) b = kControllerButtonNotSet;
        for (MouseBinding& b : g.m_MouseBindings) b = MouseBinding{};
        for (int i = 0; i < 9; ++i) {
            g.m_KeyBindings[KeySlot::Button0 + i] = KeyBinding{sf::Keyboard::A + i};
            g.m_ControllerBindings[ControllerSlot::Button0 + i] = i;
        }
        g.m_KeyBindings[KeySlot::Boost0] = KeyBinding{sf::Keyboard::Space};
        g.m_ControllerBindings[ControllerSlot::Boost0] = 10;
        g.m_MouseBindings[MouseSlot::Boost] = MouseBinding{4, 1};
        Car& rig = g.m_PlayerRigs[0];
        // A boost must be possible from the start, so that a count of 0 in a test means the input
        // was refused and not that the rig was empty. The last boost lies 10 s before sample 0, in
        // the past even for the cases that run at song time 0.
        rig.m_BoostAvailable = true;
        rig.m_BoostPower = 1.0f;
        rig.m_BoostStart = -10 * kSec;
        g_AutoPlay = false;
        g_AutoPlayDeterministic = true;
        g_RestartSongRequested = false;
        g_PauseToggleRequested = false;
    }
    void TearDown() override {
        // The queues belong to the Game, so they are drained before it is destroyed. Afterwards
        // m_Game is null, and a second TearDown without a SetUp in between would dereference it.
        for (AudioThreadEvent e; m_Game->m_MainToWASAPIEvents.try_dequeue(e);) {
        }
        TakeScreenTexts(*m_Game);
        t_CurrentSong = nullptr;
        g_AutoPlay = false;
        g_AutoPlayDeterministic = true;
        g_RestartSongRequested = false;
        g_PauseToggleRequested = false;
        m_Game.reset();
        // Comes after the reset so that the global does not go on naming a destroyed Game.
        g_Game = nullptr;
    }
    // A key record as the input thread makes it, with the modifiers held as it moved.
    void Key(int code, bool pressed, int64_t at, uint8_t modifiers = 0) {
        TimedKeyEvent record;
        // The earlier end of the span in which the key moved: 44 samples, about 1 ms at 44100 Hz,
        // before the later end.
        record.previousSongTime = at - 44;
        record.songTime = at;
        record.event = KeyEvent(code, pressed);
        record.modifiers = modifiers;
        // The modifiers are stored in two forms: the record keeps the bits that tell left from
        // right, and the event gets SFML's flags, which do not know the side. The F10 test depends
        // on the difference.
        const PressModifiers held = ModifiersOf(modifiers);
        record.event.key.shift = held.shift;
        record.event.key.control = held.ctrl;
        record.event.key.alt = held.alt;
        // The same key move goes into both lists, once with its song times and once as a plain
        // event of the frame, so a step finds it whichever list it reads.
        m_State.keyboardRecords.push_back(record);
        m_Game->m_FrameEvents.push_back(record.event);
    }
    void Pad(int button, bool pressed, int64_t at) {
        TimedControllerEvent record;
        record.previousSongTime = at - 44;
        record.songTime = at;
        // The middle value is 0 for a press and 1 for a release, the other way round from the
        // bool.
        record.event = ControllerEvent{0, pressed ? 0 : 1, button};
        m_State.controllerRecords.push_back(record);
        m_Game->m_FrameControllerEvents.push_back(record.event);
    }
    // One pass of the input steps at song time t, the iteration's input then emptied.
    void Steps(int64_t t) {
        RunGameplayInputSteps(*m_Game, m_State, t);
        // Without the clearing, the next call would handle the same input again. Tests that call
        // HandleWindowKeys directly skip this and use it: one record then counts as a new press on
        // each call.
        m_State.keyboardRecords.clear();
        m_State.controllerRecords.clear();
        m_Game->m_FrameEvents.clear();
        m_Game->m_FrameControllerEvents.clear();
        m_Game->m_MouseEvents.clear();
    }
    void AddNote(int64_t t, int column) {
        // Dividing by kSec gives the beat only because the song runs at 60 BPM: 20 * kSec becomes
        // beat 20. At another tempo the command's time and position would disagree.
        auto command = std::make_unique<SongCommand>(t, Position(static_cast<float>(t) / kSec));
        SongNote note;
        note.m_ButtonType = column;
        command->m_Notes.push_back(note);
        // The count is a field of its own beside the list of notes, so it is set by hand to match
        // the one note added.
        command->m_NoteCount = 1;
        m_Song->m_PlayerCommands[0].push_back(std::move(command));
    }
    Game& G() { return *m_Game; }
    Car& R() { return m_Game->m_PlayerRigs[0]; }
    int Judged() const {
        // Adding the four grades shows that a note was hit without tying the test to how well it
        // was timed.
        const JudgementCounts& c = m_Game->m_PlayerRigs[0].m_Judgements;
        return c.m_Sync + c.m_Great + c.m_Good + c.m_Bad;
    }

    std::unique_ptr<Game> m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    MainLoopState m_State;
    RecordingNarrator m_Narrator;
};

TEST_F(GameplayInputTest, WhoGetsWhichInput) {
    // Declared outside the cases because the focus is given and taken by address; it must live
    // until the modal case has let go of it.
    FocusWidget modal;
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    // The lambdas reach the game through G() and R() when they run. Each case gets a new Game, so
    // a reference taken here would be left dangling by the first TearDown.
    const Case cases[] = {
        {"score mode: keyboard and pad boost nothing, the mouse boosts",
         [&] {
             G().m_RaceMode = 1;
             Key(sf::Keyboard::Space, true, 20 * kSec);
             Pad(10, true, 20 * kSec);
             Steps(20 * kSec);
             EXPECT_EQ(R().m_BoostCount, 0);
             // A mouse event names the button first and the direction second, the reverse of
             // MouseBinding: {1, 4} here matches the binding {4, 1} from SetUp. The key and pad
             // records are gone by now, so the boost that follows can only come from the mouse.
             G().m_MouseEvents = {{1, 4, true}};
             Steps(20 * kSec);
         },
         [&] { EXPECT_EQ(R().m_BoostCount, 1); }},
        {"speed mode: the boost key boosts",
         [&] {
             Key(sf::Keyboard::Space, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] { EXPECT_EQ(R().m_BoostCount, 1); }},
        {"the boost key held through the start skips the intro on release",
         [&] {
             // Takes the song back to its start, since SetUp places it past the intro, where no
             // skip would happen.
             G().m_SongTime = 0;
             Key(sf::Keyboard::Space, true, 0);
             Steps(0);
             EXPECT_EQ(G().m_SimulatedSample, 0);
             // The press alone left the sample at 0; it is the release that skips. The target is
             // 10 * 44100 - 88200 = 352800, two seconds before the first note.
             Key(sf::Keyboard::Space, false, 10);
             Steps(10);
         },
         [&] { EXPECT_EQ(G().m_SimulatedSample, 10 * kSec - 88200); }},
        {"the pad skips the intro on the press",
         [&] {
             G().m_SongTime = 0;
             // No release is sent here: the pad reaches the same sample, 352800, on the press
             // alone.
             Pad(10, true, 0);
             Steps(0);
         },
         [&] { EXPECT_EQ(G().m_SimulatedSample, 10 * kSec - 88200); }},
        {"a key on two inputs holds both and judges the higher",
         [&] {
             // The second input gives up B and shares A with the first. The note sits in column 1,
             // so the one judgement expected shows that the press counted for the higher of the
             // two inputs.
             G().m_KeyBindings[KeySlot::Button0 + 1] = KeyBinding{sf::Keyboard::A};
             AddNote(20 * kSec, 1);
             Key(sf::Keyboard::A, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_TRUE(R().m_ButtonHeld[0]);
             EXPECT_TRUE(R().m_ButtonHeld[1]);
             EXPECT_EQ(Judged(), 1);
         }},
        {"a lane bound to Left Shift blocks no other lane, and a bound modifier is still asked for",
         [&] {
             AddNote(20 * kSec, 1);
             // Three lanes with Shift held: lane 0 is Shift itself, lane 1 is a plain B that must
             // ignore the extra modifier, and lane 2 wants Ctrl and so stays up. The note in
             // column 1 shows that B is judged as well as held.
             G().m_KeyBindings[KeySlot::Button0] = KeyBinding{sf::Keyboard::LShift};
             G().m_KeyBindings[KeySlot::Button0 + 2] = KeyBinding{sf::Keyboard::C, false, true};  // Ctrl+C
             Key(sf::Keyboard::LShift, true, 20 * kSec, kModLShift);
             Key(sf::Keyboard::B, true, 20 * kSec, kModLShift);
             Key(sf::Keyboard::C, true, 20 * kSec, kModLShift);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_TRUE(R().m_ButtonHeld[0]);
             EXPECT_TRUE(R().m_ButtonHeld[1]);
             EXPECT_FALSE(R().m_ButtonHeld[2]);
             EXPECT_EQ(Judged(), 1);
         }},
        {"Shift+F1 in a user track switches the autoplay kind only",
         [&] {
             // SetUp starts with the deterministic kind and autoplay off. The key flips the first
             // and must leave the second as it was.
             m_Entry->m_IsUgc = true;
             Key(sf::Keyboard::F1, true, 20 * kSec, kModLShift);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_FALSE(g_AutoPlayDeterministic.load());
             EXPECT_FALSE(g_AutoPlay.load());
             EXPECT_EQ(TakeScreenTexts(G()), std::vector<std::string>{"autoplay RANDOM"});
         }},
        {"F1 in practice narrates autoplay and ends score eligibility",
         [&] {
             G().m_PracticeMode = true;
             Key(sf::Keyboard::F1, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_TRUE(g_AutoPlay.load());
             EXPECT_FALSE(G().m_ScoreEligible);
             // An assert rather than an expect, because back() on an empty vector is undefined. It
             // leaves just this lambda, so the remaining cases still run.
             ASSERT_FALSE(m_Narrator.requests.empty());
             EXPECT_EQ(m_Narrator.requests.back().text, "autoplay on");
         }},
        {"F1 in a built-in song outside practice does nothing",
         [&] {
             // The same key as in the practice case, with neither practice mode nor a user track
             // set, so those conditions alone explain the different result.
             Key(sf::Keyboard::F1, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_FALSE(g_AutoPlay.load());
             EXPECT_TRUE(G().m_ScoreEligible);
         }},
        {"F4 on a built-in song makes no editor current",
         [&] {
             // An editor has to exist, or a null current editor would prove nothing.
             G().m_SongEditor = std::make_unique<SongEditor>();
             Key(sf::Keyboard::F4, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_EQ(G().m_CurrentEditor.load(), nullptr);
             EXPECT_FALSE(g_AutoPlay.load());
         }},
        {"F5 asks for a restart",
         [&] {
             Key(sf::Keyboard::F5, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] { EXPECT_TRUE(g_RestartSongRequested.load()); }},
        {"F3 pauses a running song",
         [&] {
             // The pause takes effect within the same pass and leaves no toggle request behind,
             // unlike F5, whose restart request is still set after the pass.
             Key(sf::Keyboard::F3, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] {
             EXPECT_TRUE(G().m_Paused.load());
             EXPECT_FALSE(g_PauseToggleRequested.load());
         }},
        {"F3 after the song finished does not pause",
         [&] {
             G().m_SongFinished = true;
             Key(sf::Keyboard::F3, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] { EXPECT_FALSE(G().m_Paused.load()); }},
        {"a modal widget takes the keys; pads and the mouse still reach the rig",
         [&] {
             SetModalFocus(&modal, true);
             Key(sf::Keyboard::C, true, 20 * kSec);
             Pad(3, true, 20 * kSec);
             G().m_MouseBindings[MouseSlot::Button0 + 5] = MouseBinding{4, 0};
             G().m_MouseEvents = {{0, 4, true}};
             Steps(20 * kSec);
             // Neither SetUp nor TearDown touches the modal focus, so the case must give it back
             // or the widget would take the keys of the cases after it.
             SetModalFocus(&modal, false);
         },
         [&] {
             EXPECT_FALSE(R().m_ButtonHeld[2]);
             EXPECT_TRUE(R().m_ButtonHeld[3]);
             EXPECT_TRUE(R().m_ButtonHeld[5]);
         }},
        {"unset bindings never match",
         [&] {
             for (KeyBinding& b : G().m_KeyBindings) b = KeyBinding{};
             // SFML reports a key it does not know as -1, the same value that marks an unset
             // binding. Comparing the codes alone would hold down all nine inputs.
             Key(-1, true, 20 * kSec);
             Steps(20 * kSec);
         },
         [&] {
             for (bool held : R().m_ButtonHeld) EXPECT_FALSE(held);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so the loop tears down first. After the last
        // case the fixture is set up again, ready for the framework's own TearDown.
        TearDown();
        SetUp();
        // The narrator and the loop state are not renewed by SetUp. Old requests could satisfy the
        // autoplay check, and old state could carry a key held in one case into the next.
        m_Narrator.requests.clear();
        m_State = MainLoopState{};
        c.run();
        c.check();
    }
}

TEST_F(GameplayInputTest, PausedPracticePadButtons) {
    Game& g = *m_Game;
    g.m_SongEndSample = 30 * kSec;  // at 60 BPM the lines of eight beats fall every 4 s
    g.m_PracticeMode = true;
    g.m_Paused = true;
    // A seek's snippet would play on, unpaused, until the mixer moved 6300 samples.
    g.m_AudioScrubbingEnabled = false;
    // Starts away from 0 so that the jump to the start shows as a change.
    g_EditorCursor = Position(10.0f);
    Pad(5, true, 0);  // right shoulder: Home
    Steps(0);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 0.0f);
    Pad(18, true, 0);  // right stick up: PageUp
    Steps(0);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 4.0f);
    Pad(4, true, 0);  // left shoulder: the restart point
    Steps(0);
    EXPECT_TRUE(g.m_RestartPointSet);
    Pad(6, true, 0);  // left trigger: restart
    Steps(0);
    EXPECT_TRUE(g_RestartSongRequested.load());
    // Not in practice the pad does none of it.
    g.m_PracticeMode = false;
    // The same button that moved the cursor to 0 before. The song is still paused, so practice
    // mode is the one condition that differs, and the cursor stays at 4.
    Pad(5, true, 0);
    Steps(0);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 4.0f);
}

TEST_F(GameplayInputTest, TheWindowAndTimingKeys) {
    Game& g = *m_Game;
    // F10 with the three left modifiers, all let go in the same frame: the
    // warning, then the test crash marker. The modifiers are the key's own.
    const uint8_t three = kModLControl | kModLAlt | kModLShift;
    Key(sf::Keyboard::F10, true, 0, three);
    Key(sf::Keyboard::F10, false, 0, three);
    Key(sf::Keyboard::LShift, false, 0, kModLControl | kModLAlt);
    Key(sf::Keyboard::LAlt, false, 0, kModLControl);
    // By the last record no modifier is down. A check of the modifiers at the end of the frame
    // would find none and miss the shortcut, so each record's own bits have to be used.
    Key(sf::Keyboard::LControl, false, 0, 0);
    {
        testsupport::LogCapture capture;
        HandleWindowKeys(g, m_State);
        EXPECT_NE(capture.Text().find("ctrl alt shift F10 pressed - the game will crash while playing the next track.\n"),
                  std::string::npos);
    }
    EXPECT_EQ(g.m_RequestedCrashMarker.load(), 57005);
    EXPECT_EQ(TakeScreenTexts(g), std::vector<std::string>{
                                      "ctrl alt shift F10 pressed - the game will crash while playing the next track. "});
    // The same keys with the right-hand modifiers are no test crash.
    g.m_RequestedCrashMarker = 0;
    m_State = MainLoopState{};
    Key(sf::Keyboard::F10, true, 0, kModRControl | kModRAlt | kModRShift);
    HandleWindowKeys(g, m_State);
    EXPECT_EQ(g.m_RequestedCrashMarker.load(), 0);
    // F11 with Shift: the poll wait 0, 1, 0; with Ctrl: the priority 1, 2, 0.
    m_State = MainLoopState{};
    Key(sf::Keyboard::F11, true, 0, kModLShift);
    // An odd number of calls follows, so a flag that flips on each press ends opposite to this
    // value; an even number would hide the change.
    const bool fps = g_ShowFps.load();
    std::vector<int> waits;
    for (int i = 0; i < 3; ++i) {
        // The record stays in m_State between calls, so each call sees the key pressed afresh and
        // moves the setting one step on.
        HandleWindowKeys(g, m_State);
        waits.push_back(g.m_InputThreadSleepMs.load());
    }
    EXPECT_EQ(waits, (std::vector<int>{0, 1, 0}));
    EXPECT_NE(g_ShowFps.load(), fps);
    EXPECT_EQ(TakeScreenTexts(g)[0], " ===poll Wait===");
    m_State = MainLoopState{};
    Key(sf::Keyboard::F11, true, 0, kModLControl);
    std::vector<int> priorities;
    for (int i = 0; i < 3; ++i) {
        HandleWindowKeys(g, m_State);
        priorities.push_back(g.m_InputThreadPriority.load());
    }
    EXPECT_EQ(priorities, (std::vector<int>{1, 2, 0}));
    // A global that the fixture does not reset, so the test puts it back itself.
    g_ShowFps = false;
    TakeScreenTexts(g);
    // The timing keys.
    g.m_ButtonTimingUpMapping = KeyBinding{sf::Keyboard::Equal};
    g.m_DrawTimingDownMapping = KeyBinding{sf::Keyboard::Dash};
    m_State = MainLoopState{};
    Key(sf::Keyboard::Equal, true, 20 * kSec);
    Key(sf::Keyboard::Dash, true, 20 * kSec);
    Steps(20 * kSec);
    EXPECT_EQ(g.m_ButtonTimingAdjustmentMS, 1);
    EXPECT_EQ(g.m_DrawTimingAdjustmentMS, -1);
    // Each change posts three messages: the label, the value and a line break. The order of the
    // two groups follows the order of the key presses.
    EXPECT_EQ(TakeScreenTexts(g), (std::vector<std::string>{"Button Timing: ", "1", "\n", "Video Timing: ", "-1", "\n"}));
}

TEST_F(GameplayInputTest, QuittingDirectButtonsAndFocus) {
    Game& g = *m_Game;
    g.RequestQuit(true);
    EXPECT_TRUE(g.m_QuitSongRequested);
    EXPECT_FALSE(g.m_QuitGame);
    g.RequestQuit(false);
    EXPECT_TRUE(g.m_QuitGame);
    // A user track with unsaved changes asks first; no keeps everything, yes quits.
    g.m_QuitGame = g.m_QuitSongRequested = false;
    m_Entry->m_IsUgc = true;
    g.m_UnsavedEditorChanges = true;
    g.m_YesNoDialog = std::make_unique<AskYesNo>();
    // A key still waiting in the frame shows that asking the question also empties the events, so
    // nothing later in the frame acts on it.
    g.m_FrameEvents = {KeyEvent(sf::Keyboard::F4)};
    g.RequestQuit(false);
    EXPECT_TRUE(g.m_FrameEvents.empty());
    EXPECT_FALSE(g.m_QuitGame);
    ASSERT_TRUE(g.m_YesNoDialog->m_OnAnswer);
    // The answers are given by calling the callback directly. It is still set after the no, so the
    // same dialog can then be answered with yes.
    g.m_YesNoDialog->m_OnAnswer(false);
    EXPECT_FALSE(g.m_QuitGame);
    EXPECT_TRUE(g.m_UnsavedEditorChanges);
    g.m_YesNoDialog->m_OnAnswer(true);
    EXPECT_TRUE(g.m_QuitGame);
    EXPECT_FALSE(g.m_UnsavedEditorChanges);
    m_Entry->m_IsUgc = false;

    // Direct buttons: 3 judges column 2 at the iteration's time; 0 boosts except in
    // the score mode; 7 has no column.
    Car& rig = g.m_PlayerRigs[0];
    AddNote(20 * kSec, 2);
    // Builds SFML's own joystick event, the kind the direct buttons read; Pad() makes the game's
    // controller events instead.
    auto joystick = [](int button, bool pressed) {
        sf::Event e{};
        e.type = pressed ? sf::Event::JoystickButtonPressed : sf::Event::JoystickButtonReleased;
        e.joystickButton.button = static_cast<unsigned>(button);
        return e;
    };
    g.m_FrameEvents = {joystick(3, true), joystick(7, true)};
    // The two times are 700 samples apart, about 16 ms. The call leaves m_FrameEvents as it is, so
    // the same presses serve again once the option is on.
    g.HandleDirectInputButtons(20 * kSec, 20 * kSec - 700);
    EXPECT_EQ(Judged(), 0) << "off unless EnableDirectInputButtons";
    g.m_EnableDirectInputButtons = true;
    g.HandleDirectInputButtons(20 * kSec, 20 * kSec - 700);
    // Two buttons were pressed but one judgement is expected: button 3 hits the note in column 2,
    // and button 7 adds nothing.
    EXPECT_EQ(Judged(), 1);
    EXPECT_TRUE(rig.m_ButtonHeld[2]);
    g.m_FrameEvents = {joystick(3, false)};
    g.HandleDirectInputButtons(20 * kSec + 500, 20 * kSec);
    EXPECT_FALSE(rig.m_ButtonHeld[2]);
    g.m_RaceMode = 1;
    g.m_FrameEvents = {joystick(0, true)};
    g.HandleDirectInputButtons(30 * kSec, 30 * kSec);
    EXPECT_EQ(rig.m_BoostCount, 0);
    g.m_RaceMode = 2;
    // The press of button 0 is still in the list, so the race mode is all that differs from the
    // refused boost above.
    g.HandleDirectInputButtons(30 * kSec, 30 * kSec);
    EXPECT_EQ(rig.m_BoostCount, 1);

    // Losing focus pauses a running song, except in a course, after the song
    // finished or without a song; gaining it lets go of held buttons.
    Course course;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool pauses;
    } cases[] = {
        {"a running song", [] {}, true},
        {"in a course", [&] { g.m_CurrentCourse = &course; }, false},
        {"after the song finished", [&] { g.m_SongFinished = true; }, false},
        {"without a song", [] { t_CurrentSong = nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a running song with focus on it, and arrange() then changes one
        // condition. The song pointer must be set again each time, because the last case clears
        // it.
        g.m_Paused = false;
        g.m_CurrentCourse = nullptr;
        g.m_SongFinished = false;
        t_CurrentSong = m_Song.get();
        c.arrange();
        OnWindowFocusChanged(g, false);
        EXPECT_EQ(g.m_Paused.load(), c.pauses);
        // The focus flag falls in every case, including those that do not pause.
        EXPECT_FALSE(g.m_WindowHasFocus.load());
    }
    t_CurrentSong = m_Song.get();
    // A release made while another window has the focus does not reach this one, so a button or
    // mouse button held at that moment would otherwise stay down.
    rig.m_ButtonHeld[4] = true;
    g_EditorMouseHeld[0] = true;
    OnWindowFocusChanged(g, true);
    EXPECT_FALSE(rig.m_ButtonHeld[4]);
    EXPECT_FALSE(g_EditorMouseHeld[0]);
    EXPECT_TRUE(g.m_WindowHasFocus.load());
}

TEST_F(GameplayInputTest, AutosaveAndScrubbing) {
    Game& g = *m_Game;
    platform::FakeClock clock(0);
    platform::ScopedClockSource scoped(&clock);
    g.m_ClockStartUs = 0;
    testsupport::ScopedWorkingFolder folder;
    // The autosave: once 300000 ms of game clock passed since the last (0 at start).
    m_Entry->m_IsUgc = true;
    SongEditor editor;
    g.m_CurrentEditor = &editor;
    int autosaves = 0;
    // Traced: 299999 is 1 ms short; 300000 saves and becomes the new start; 300001 and 599999 are
    // 1 and 299999 ms after it, too soon; 600000 saves again. That makes two.
    for (uint64_t ms : {299999u, 300000u, 300001u, 599999u, 600000u}) {
        // The fake clock counts microseconds, hence the factor of 1000.
        clock.SetNowUs(ms * 1000);
        MaybeAutosave(g);
        for (const std::string& text : TakeScreenTexts(g)) autosaves += text == "Autosaving...";
    }
    EXPECT_EQ(autosaves, 2);
    // The editor is a local of this test while the Game lives until TearDown, so the pointer is
    // cleared before it can dangle.
    g.m_CurrentEditor = nullptr;
    m_Entry->m_IsUgc = false;

    // A scrub plays 6300 samples from the cursor, then pauses and seeks back;
    // ten requests give ten snippets from the cursor.
    g.m_AudioScrubbingEnabled = true;
    g.m_Paused = true;
    g_EditorCursor = Position(2.0f);  // 88200 at 60 BPM
    int starts = 0;
    for (int i = 0; i < 10; ++i) {
        g.m_ScrubRequested = true;
        RunAudioScrubbing(g);
        // Counting empties the queue, so each round adds just its own unpause events and the total
        // of ten means one start for each request.
        starts += CountOutputEvents(g, Event_Unpause);
        ASSERT_TRUE(g.m_ScrubPlaying.load());
        EXPECT_FALSE(g.m_Paused.load());
        EXPECT_EQ(g.m_ScrubStartSample, 88200);
        // Nothing plays here; the test moves the position in place of the mixer. At 94500 exactly
        // 6300 samples have passed and the snippet goes on; it stops at 94501, because the limit
        // must be exceeded.
        g.m_SongSamplePosition = 88200 + 6300;
        RunAudioScrubbing(g);
        EXPECT_TRUE(g.m_ScrubPlaying.load()) << "6300 samples in it still plays";
        g.m_SongSamplePosition = 88200 + 6301;
        RunAudioScrubbing(g);
        EXPECT_FALSE(g.m_ScrubPlaying.load());
        EXPECT_TRUE(g.m_Paused.load());
        // Back at the cursor, so the next round starts from the same sample instead of creeping
        // forward.
        EXPECT_EQ(g.m_SongSamplePosition.load(), 88200);
    }
    EXPECT_EQ(starts, 10);
    // Off, a request is left alone.
    g.m_AudioScrubbingEnabled = false;
    g.m_ScrubRequested = true;
    RunAudioScrubbing(g);
    EXPECT_FALSE(g.m_ScrubPlaying.load());
}
