// The arcade list's update on the main thread with a settable clock: which
// action a frame's keys and buttons choose, the moves and difficulty changes,
// confirming and the second player, the race settings, the race launch, the
// preview and the music volumes.
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/ScreenMessage.h"
#include "graphics/BackgroundImages.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/TrackListSupport.h"
#include "platform/Keyboard.h"
#include "platform/OpenExternal.h"
#include "platform/WindowState.h"
#include "platform/Time.h"
#include "song/SongNote.h"
#include "ui/RecordingNarrator.h"
#include "ui/SongLoadingScreen.h"
#include "ui/UIBase.h"

namespace {

using Screen_ = SongSelectionScreen;

// The event starts zeroed, so no modifier such as Ctrl is set unless a test sets it. The code is a
// plain int so that tests can also pass values that are no key, such as -1.
sf::Event KeyPress(int code) {
    sf::Event event{};
    event.type = sf::Event::KeyPressed;
    event.key.code = static_cast<sf::Keyboard::Key>(code);
    return event;
}

// The middle value 0 marks a press. Events with 1 there choose no action and end a held button.
ControllerEvent Press(int button, int pad = 0) { return ControllerEvent{pad, 0, button}; }

// Drives the screen frame by frame with a fake clock, keyboard and narrator. Frame puts in the
// input and runs one update; Drain moves what came out (notes, effects, messages, speech) into the
// vectors that the checks read. Tests therefore call Drain twice: before an action to throw away
// older output, and after it to collect the new.
class ArcadeInputTest : public TrackListTest {
protected:
    void SetUp() override {
        TrackListTest::SetUp();
        // The fake is a member of the fixture, so TearDown has to take it out again before it is
        // destroyed.
        platform::SetKeyboardSource(&m_Keyboard);
        m_Game->m_Narration = 1;
        m_Game->m_LastInputDevice = 0;
        m_Game->m_SortMethod = SortMethod_Alphabetical;
        // Difficulties 3 and 4 are locked in these tests unless one changes this, and both players
        // start on the highest unlocked one.
        m_Game->m_HighestUnlockedDifficulty = 2;
        m_Game->m_PlayerCars[0].m_RigLevel = 2;
        m_Game->m_PlayerCars[1].m_RigLevel = 2;
        // With nothing remembered, opening the list has no earlier entry to go back to.
        m_Game->m_LastSelectedPlayable = nullptr;
        struct Sound {
            Instrument** slot;
            const char* file;
        };
        // Each sound gets an instrument of its own, since Count tells sounds apart by pointer. The
        // song-chosen one is kept in the fixture's own member.
        const Sound sounds[] = {{&m_Game->m_CursorMoveInstrument, "sfxUiBlueCursorMove.wav"},
                                {&m_Game->m_MenuSelectionInstrument, "sfxUiMenuSelection.wav"},
                                {&m_SongChosen, "sfxUiSongChosen.wav"},
                                {&m_Game->m_SongSelectChangeInstrument, "sfxUiSongSelectChange.wav"},
                                {&m_Game->m_UnlockInstrument, "speed_boost_unlock_01.wav"}};
        for (const Sound& sound : sounds) {
            // The game's list owns the instruments and the slots hold bare pointers. These stay
            // good while the list grows, because only the owning pointers are moved.
            m_Game->m_InterfaceInstruments.push_back(
                std::make_unique<Instrument>("ui", sound.file, nullptr, true));
            *sound.slot = m_Game->m_InterfaceInstruments.back().get();
        }
        // Refused recognises a refusal by this effect's address, so it has to exist before a test
        // acts.
        m_Game->m_HyperEndSound = std::make_unique<SoundEffect>();
        m_Game->m_RaceSoundEffects = std::make_unique<RaceSoundEffects>();
        // The game's milliseconds count from the 1'000'000 µs the fake clock starts at, so tests
        // begin at 10'000 ms.
        m_Clock.AdvanceMs(10000);
        Drain();
    }
    void TearDown() override {
        // The focus stack points at widgets that are members of the screen, so it is emptied
        // before the screen is destroyed.
        g_ModalFocusStack.clear();
        m_Screen.reset();
        platform::SetKeyboardSource(nullptr);
        Drain();
        TrackListTest::TearDown();
    }

    SongSelectionScreen& Open() {
        // A second Open within a test gives a fresh screen, set up from the game's present sort
        // method, player count and saved race values. Tests use this after changing one of them.
        m_Screen = std::make_unique<SongSelectionScreen>(false);
        m_Screen->SetUp();
        // Throws away what opening said and played, so a test starts with empty vectors.
        Drain();
        return *m_Screen;
    }
    // One main-loop iteration as the loop runs it: a modal widget takes the
    // frame's input first, then the screen updates.
    void Frame(std::vector<sf::Event> keys = {}, std::vector<ControllerEvent> pads = {}) {
        m_Game->m_FrameEvents = std::move(keys);
        m_Game->m_FrameControllerEvents = std::move(pads);
        // A modal widget that closes itself on this input must not pass the same key on. Both
        // event lists are therefore cleared before the screen updates; otherwise the Escape that
        // closes the race settings would also leave the list.
        if (UIBase* modal = GetModalFocus()) {
            modal->HandleInput();
            m_Game->m_FrameEvents.clear();
            m_Game->m_FrameControllerEvents.clear();
        }
        m_Screen->Update();
    }
    void Key(int code) { Frame({KeyPress(code)}); }
    // The action the frame's input chooses over a clicked one.
    struct Chosen {
        int action;
        int player;
        int pad;
        bool restart;
    };
    // Every action the frame's input chose, in order.
    std::vector<Screen_::FrameAction> ChooseAll(std::vector<sf::Event> keys, std::vector<ControllerEvent> pads,
                                                bool* restart = nullptr) {
        // Runs just the step that reads the input. The chosen actions are returned and not carried
        // out, so many cases can share one open screen.
        m_Game->m_FrameEvents = std::move(keys);
        m_Game->m_FrameControllerEvents = std::move(pads);
        std::vector<Screen_::FrameAction> actions;
        bool restartPreview = false;
        m_Screen->ReadFrameInput(actions, restartPreview);
        if (restart) *restart = restartPreview;
        return actions;
    }
    // The frame's one action (the clicked one when the input chose none).
    Chosen Choose(std::vector<sf::Event> keys, std::vector<ControllerEvent> pads, int clicked = 0) {
        // Starts from the clicked action, which stands when the input chooses nothing. Otherwise
        // the input's action replaces it along with its player and pad.
        Chosen c{clicked, 0, 0, false};
        const std::vector<Screen_::FrameAction> actions = ChooseAll(std::move(keys), std::move(pads), &c.restart);
        EXPECT_LE(actions.size(), 1u);
        if (!actions.empty()) {
            c.action = actions.back().action;
            c.player = actions.back().player;
            c.pad = actions.back().pad;
            // Keys and buttons move one row, whatever m_MoveSteps was left at by something else.
            EXPECT_EQ(actions.back().moveSteps, 1);
        }
        return c;
    }
    static std::vector<int> ActionsOf(const std::vector<Screen_::FrameAction>& actions) {
        std::vector<int> out;
        for (const auto& a : actions) out.push_back(a.action);
        return out;
    }

    void Drain() {
        // Every vector is cleared before it is filled, so after a call it holds just what was
        // queued since the previous one.
        m_Notes.clear();
        SongNote note;
        while (g_NoteQueue.try_dequeue(note)) m_Notes.push_back(note.m_Instrument);
        m_Effects.clear();
        SoundEffectPlayer::SfxCommand command;
        // Commands other than play are taken off the queue too but not kept, so m_Effects lists
        // just the sounds started.
        while (SoundEffectPlayer::Get().m_Commands.try_dequeue(command))
            if (command.m_Kind == SoundEffectPlayer::Command_Play) m_Effects.push_back(command);
        m_Messages.clear();
        std::unique_ptr<ScreenMessage> message;
        while (m_Game->m_ScreenMessages.try_dequeue(message)) m_Messages.push_back(message->text);
        m_Spoken.clear();
        // Texts are joined without a separator, so two requests in a row read as one string in the
        // comparisons.
        for (const auto& request : m_Narrator.requests) m_Spoken += request.text;
        m_Narrator.requests.clear();
    }
    int Count(Instrument* instrument) const {
        int n = 0;
        // A comparison counts as 0 or 1, which makes the sum the number of notes with this
        // instrument.
        for (Instrument* played : m_Notes) n += played == instrument;
        return n;
    }
    // A refused action plays the hyper end effect at half volume with source -1. All three have to
    // match, so another use of the same effect is not taken for a refusal.
    bool Refused() const {
        for (const auto& c : m_Effects)
            if (c.m_Effect == m_Game->m_HyperEndSound.get() && c.m_Volume == 0.5f && c.m_Source == -1) return true;
        return false;
    }
    const PlayableBase* Selected() const {
        SongMenuItem* row = SelectedSongMenuItem();
        return row ? row->m_Playable : nullptr;
    }
    // IndexOf gives -1 for a name without a row, which then stands for no selection.
    void Select(const std::string& name, int difficulty = -1) { g_SelectedItemIndex = IndexOf(name, difficulty); }
    float Voice(int slot) const { return m_Game->m_Voices[slot].m_Volume; }

    // The clock is declared before the guard that takes its address. Members are destroyed in
    // reverse order, so the guard goes first and does not outlast the clock.
    platform::FakeClock m_Clock{1'000'000};
    platform::ScopedClockSource m_ClockGuard{&m_Clock};
    platform::FakeKeyboard m_Keyboard;
    RecordingNarrator m_Narrator;
    std::unique_ptr<SongSelectionScreen> m_Screen;
    Instrument* m_SongChosen = nullptr;
    // Stored as they were dequeued and only compared, not dereferenced.
    std::vector<Instrument*> m_Notes;
    std::vector<SoundEffectPlayer::SfxCommand> m_Effects;
    std::vector<std::string> m_Messages;
    std::string m_Spoken;
};

}  // namespace

// Checks the mapping from input to action without running any action: first the keys, then the
// buttons of each device, and last the rules for a second player.
TEST_F(ArcadeInputTest, EachKeyAndButtonChoosesItsAction) {
    AddSong("Song");
    Open();
    struct KeyCase {
        int key;
        int action;
    };
    const KeyCase keys[] = {
        {sf::Keyboard::Enter, Screen_::Action_Confirm},
        {sf::Keyboard::Escape, Screen_::Action_Back},
        {sf::Keyboard::BackSpace, Screen_::Action_Back},
        {sf::Keyboard::Tab, Screen_::Action_ChangeSort},
        {sf::Keyboard::W, Screen_::Action_EasierDifficulty},
        {sf::Keyboard::Up, Screen_::Action_EasierDifficulty},
        {sf::Keyboard::S, Screen_::Action_HarderDifficulty},
        {sf::Keyboard::Down, Screen_::Action_HarderDifficulty},
        {sf::Keyboard::A, Screen_::Action_NextEntry},
        {sf::Keyboard::Left, Screen_::Action_NextEntry},
        {sf::Keyboard::D, Screen_::Action_PreviousEntry},
        {sf::Keyboard::Right, Screen_::Action_PreviousEntry},
        {sf::Keyboard::F4, Screen_::Action_OpenArtistWebsite},
        {sf::Keyboard::Space, Screen_::Action_OpenUpgrades},
        {sf::Keyboard::F2, Screen_::Action_ToggleTrackEditorMenu},
        {sf::Keyboard::F3, Screen_::Action_Nothing},
        {sf::Keyboard::F1, Screen_::Action_NarrateHelp},
        {sf::Keyboard::Num1, Screen_::Action_OpenGameSettings},
        {sf::Keyboard::Tilde, Screen_::Action_OpenGameSettings},
        // Not the list's, or outside the codes it reads.
        {sf::Keyboard::Q, Screen_::Action_None},
        {sf::Keyboard::F5, Screen_::Action_None},
        {-1, Screen_::Action_None},
        {sf::Keyboard::Pause, Screen_::Action_None},
        {sf::Keyboard::KeyCount, Screen_::Action_None},
    };
    for (const KeyCase& c : keys) {
        // A key moves one row, whatever the wheel last asked for (Choose checks).
        m_Screen->m_MoveSteps = 4;
        const Chosen chosen = Choose({KeyPress(c.key)}, {});
        EXPECT_EQ(chosen.action, c.action) << "key " << c.key;
        EXPECT_EQ(chosen.player, 0);
    }
    m_Screen->m_MoveSteps = 1;
    // Every key press acts, in order; a key release counts for nothing.
    sf::Event release = KeyPress(sf::Keyboard::Enter);
    release.type = sf::Event::KeyReleased;
    EXPECT_EQ(ActionsOf(ChooseAll({KeyPress(sf::Keyboard::Enter), KeyPress(sf::Keyboard::Tab), release}, {})),
              (std::vector<int>{Screen_::Action_Confirm, Screen_::Action_ChangeSort}));
    // With no input at all nothing is chosen, so the clicked action stands.
    EXPECT_EQ(Choose({}, {}, Screen_::Action_NextEntry).action, Screen_::Action_NextEntry);

    struct PadCase {
        int device;
        ControllerEvent event;
        int action;
        int player;
    };
    // The first value is the last device used, which decides the layout. Button 7 changes the sort
    // order on a gamepad (1), does nothing on the arcade controller (2) and is not read while the
    // keyboard (0) was last.
    const PadCase pads[] = {
        {1, Press(2), Screen_::Action_Confirm, 0},
        {1, Press(3), Screen_::Action_Back, 0},
        {1, Press(8), Screen_::Action_EasierDifficulty, 0},
        {1, Press(14), Screen_::Action_EasierDifficulty, 0},
        {1, Press(9), Screen_::Action_HarderDifficulty, 0},
        {1, Press(15), Screen_::Action_HarderDifficulty, 0},
        {1, Press(10), Screen_::Action_NextEntry, 0},
        {1, Press(16), Screen_::Action_NextEntry, 0},
        {1, Press(11), Screen_::Action_PreviousEntry, 0},
        {1, Press(17), Screen_::Action_PreviousEntry, 0},
        {1, Press(0), Screen_::Action_ToggleTrackEditorMenu, 0},
        {1, Press(1, 3), Screen_::Action_TogglePlayerTwo, 0},
        {1, Press(4), Screen_::Action_Nothing, 0},
        {1, Press(5), Screen_::Action_OpenUpgrades, 0},
        {1, Press(6), Screen_::Action_OpenGameSettings, 0},
        {1, Press(7), Screen_::Action_ChangeSort, 0},
        {1, Press(22), Screen_::Action_OpenArtistWebsite, 0},
        {1, Press(23), Screen_::Action_NarrateHelp, 0},
        {1, Press(12), Screen_::Action_None, 0},
        {1, Press(24), Screen_::Action_None, 0},
        {1, Press(40), Screen_::Action_None, 0},
        {1, Press(-3), Screen_::Action_None, 0},
        {1, ControllerEvent{0, 1, 2}, Screen_::Action_None, 0},
        // The arcade controller's own buttons override the common D-pad down.
        {2, Press(9), Screen_::Action_ChangeSort, 0},
        {2, Press(7), Screen_::Action_Nothing, 0},
        {2, Press(6), Screen_::Action_OpenGameSettings, 0},
        {2, Press(12), Screen_::Action_OpenUpgrades, 0},
        {2, Press(13), Screen_::Action_NarrateHelp, 0},
        {2, Press(1), Screen_::Action_None, 0},
        {2, Press(2), Screen_::Action_Confirm, 0},
        // The keyboard as last device still reads the common buttons.
        {0, Press(10), Screen_::Action_NextEntry, 0},
        {0, Press(7), Screen_::Action_None, 0},
    };
    for (const PadCase& c : pads) {
        m_Game->m_LastInputDevice = c.device;
        const Chosen chosen = Choose({}, {c.event});
        EXPECT_EQ(chosen.action, c.action) << "device " << c.device << " button " << c.event.button;
        EXPECT_EQ(chosen.player, c.player) << "device " << c.device << " button " << c.event.button;
        // Without an action Choose reports pad 0, so the pad can be compared only when one was
        // chosen. The case with pad 3 shows that the pad is passed on while the player stays 0.
        if (c.action != Screen_::Action_None) {
            EXPECT_EQ(chosen.pad, c.event.pad);
        }
    }

    // With two players, player 2's pad moves for player 2 and its B never leaves.
    m_Game->m_LastInputDevice = 1;
    m_Game->m_NumPlayers = 2;
    // Pad 1 now belongs to player 2. The same button then means different things: 3 on pad 1 is
    // ignored and on pad 0 goes back, while 10 on pad 1 moves in player 2's name.
    m_Game->m_SecondPlayerDeviceIndex = 1;
    EXPECT_EQ(Choose({}, {Press(3, 1)}).action, Screen_::Action_None);
    EXPECT_EQ(Choose({}, {Press(3, 0)}).action, Screen_::Action_Back);
    const Chosen second = Choose({}, {Press(10, 1)});
    EXPECT_EQ(second.action, Screen_::Action_NextEntry);
    EXPECT_EQ(second.player, 1);
    // Every press acts, keys before buttons.
    EXPECT_EQ(ActionsOf(ChooseAll({KeyPress(sf::Keyboard::Tab)}, {Press(2, 0)})),
              (std::vector<int>{Screen_::Action_ChangeSort, Screen_::Action_Confirm}));
}

TEST_F(ArcadeInputTest, SortKeysNothingKeysAndThePreviewVolumeKeys) {
    SongData* song = AddSong("Song");
    // The course contains the same song, so a volume key that reached through the course would
    // show in the song's value at the end.
    AddCourse("Course", {song});
    AddSong("Tune");
    Open();
    Select("Song");
    // Counts as a move made just now, so no preview starts while the sort keys are tried.
    m_Screen->m_LastMoveTime = m_Game->GetClockMilliseconds();

    Key(sf::Keyboard::Tab);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Difficulty);
    // Ctrl+Tab sorts backwards: the Ctrl that came with the key, not the keyboard's now.
    sf::Event ctrlTab = KeyPress(sf::Keyboard::Tab);
    // The control flag travels in the event itself. The fake keyboard does not hold Ctrl here, so
    // the result can come from the event alone.
    ctrlTab.key.control = true;
    Frame({ctrlTab});
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Alphabetical);
    m_Keyboard.Hold(sf::Keyboard::LControl, true);  // held now, but not with the key
    Key(sf::Keyboard::Tab);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Difficulty);
    m_Keyboard.Hold(sf::Keyboard::LControl, false);
    Frame({ctrlTab, ctrlTab});  // two in one frame: both
    // Two steps back from Difficulty: first Alphabetical, then Bpm.
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Bpm);
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    // The order was changed directly in the game, so the list is opened again to build its rows in
    // it.
    Open();
    Select("Song");
    m_Screen->m_LastMoveTime = m_Game->GetClockMilliseconds();

    // F3, the gamepad's X and the arcade controller's button 7: nothing at all.
    const int selected = g_SelectedItemIndex;
    Drain();
    Key(sf::Keyboard::F3);
    // The device is set before each button because the layout depends on it; 4 and 7 do nothing
    // only on these two devices.
    m_Game->m_LastInputDevice = 1;
    Frame({}, {Press(4)});
    m_Game->m_LastInputDevice = 2;
    Frame({}, {Press(7)});
    m_Game->m_LastInputDevice = 0;
    Drain();
    EXPECT_EQ(g_SelectedItemIndex, selected);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Alphabetical);
    EXPECT_TRUE(m_Notes.empty());
    EXPECT_TRUE(m_Spoken.empty());

    // Equal on a song: +0.02, three messages, the fade starts again, no new load.
    m_Clock.AdvanceMs(500);
    Frame();
    const uint64_t requests = m_Screen->m_PreviewPlayer.m_Request;
    // The rest of the volume checks need a preview that has been asked for once; the request count
    // is compared with this one to rule out a new load.
    ASSERT_EQ(requests, 1u);
    // Time passes so that the start time written by the volume key differs from the one the
    // request left.
    m_Clock.AdvanceMs(3000);
    song->m_PreviewVolume = 0.5f;
    Drain();
    Key(sf::Keyboard::Equal);
    Drain();
    EXPECT_FLOAT_EQ(song->m_PreviewVolume, 0.52f);
    EXPECT_EQ(m_Messages, (std::vector<std::string>{"preview vol: ", "0.52", "\n"}));
    EXPECT_EQ(m_Screen->m_PreviewStartTime.load(), m_Game->GetClockMilliseconds());
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Request, requests);
    // Clamped at both ends instead of going negative or past full volume.
    for (int i = 0; i < 60; ++i) Key(sf::Keyboard::Hyphen);
    // Sixty steps of 0.02 make 1.2, more than the whole range from 0 to 1, so either loop runs
    // into its limit from wherever it began.
    EXPECT_EQ(song->m_PreviewVolume, 0.0f);
    for (int i = 0; i < 60; ++i) Key(sf::Keyboard::Equal);
    EXPECT_EQ(song->m_PreviewVolume, 1.0f);

    // On a course: nothing changes and nothing is posted.
    Select("Course");
    song->m_PreviewVolume = 0.5f;
    Drain();
    // The course previews the same song, so no new request sets this time either. The 50 ms that
    // follow would make a restarted fade visible.
    const int32_t started = m_Screen->m_PreviewStartTime.load();
    m_Clock.AdvanceMs(50);
    Key(sf::Keyboard::Equal);
    Key(sf::Keyboard::Hyphen);
    Drain();
    EXPECT_FLOAT_EQ(song->m_PreviewVolume, 0.5f);
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_EQ(m_Screen->m_PreviewStartTime.load(), started);
}

TEST_F(ArcadeInputTest, MovesWrapOrStopAndDifficultiesStayInRange) {
    AddSong({"Mine", "", {1, 2, 3, 4, 5}, true});
    SongData* alpha = AddSong("Alpha");
    AddSong("Bravo");
    AddCourse("Course", {alpha});
    AddCourse("Fixed", {alpha}, true);

    // A negative difficulty is passed on to IndexOf as it is. The steps are how many rows one
    // action moves.
    struct MoveCase {
        int sort;
        const char* from;
        int fromDifficulty;
        int action;
        int steps;
        const char* to;
        bool sound;
    };
    // Alphabetical: Alpha, Bravo, Course, Fixed, Mine. Difficulty: the song
    // rows at 0..2 (Mine at 0..4) and the courses, by rating.
    const MoveCase moves[] = {
        {SortMethod_Alphabetical, "Mine", -1, Screen_::Action_NextEntry, 1, "Alpha", true},
        {SortMethod_Alphabetical, "Alpha", -1, Screen_::Action_PreviousEntry, 1, "Mine", true},
        {SortMethod_Alphabetical, "Alpha", -1, Screen_::Action_NextEntry, 3, "Fixed", true},
        {SortMethod_Alphabetical, "Course", -1, Screen_::Action_NextEntry, 3, "Alpha", true},
        {SortMethod_Alphabetical, "Bravo", -1, Screen_::Action_PreviousEntry, 3, "Fixed", true},
    };
    // There are five rows, counted from 0. Three steps on from Course (2) give 5, which wraps to
    // 0, Alpha; three steps back from Bravo (1) give -2, which wraps to 3, Fixed.
    for (const MoveCase& c : moves) {
        m_Game->m_SortMethod = c.sort;
        Open();
        Select(c.from, c.fromDifficulty);
        // Set directly, as a click or the wheel leaves it, because a key would move by one row
        // only.
        m_Screen->m_PendingAction = c.action;
        m_Screen->m_MoveSteps = c.steps;
        Frame();
        Drain();
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->GetName(), c.to) << c.from << " " << c.action << " x" << c.steps;
        // One sound for the action, however many rows it passes.
        EXPECT_EQ(Count(m_Game->m_SongSelectChangeInstrument), c.sound ? 1 : 0) << c.from;
        // The step count is used up by the move, so the next one is a single row again.
        EXPECT_EQ(m_Screen->m_MoveSteps, 1);
    }

    // Difficulty order: no wrap at either end, and a long move stops at the last row.
    m_Game->m_SortMethod = SortMethod_Difficulty;
    Open();
    const int last = static_cast<int>(Rows().size()) - 1;
    // Left asks for the next row, so the last row is the end it has to stop at; Right is tried at
    // row 0 for the other end. Neither plays the sound, because the selection stays.
    g_SelectedItemIndex = last;
    Key(sf::Keyboard::Left);
    Drain();
    EXPECT_EQ(g_SelectedItemIndex, last);
    EXPECT_EQ(Count(m_Game->m_SongSelectChangeInstrument), 0);
    g_SelectedItemIndex = 0;
    Key(sf::Keyboard::Right);
    Drain();
    EXPECT_EQ(g_SelectedItemIndex, 0);
    EXPECT_EQ(Count(m_Game->m_SongSelectChangeInstrument), 0);
    g_SelectedItemIndex = last - 1;
    m_Screen->m_PendingAction = Screen_::Action_NextEntry;
    // Three steps from the row before the last would pass the end by two. The move stops at the
    // last row and still plays its sound, since the selection did change.
    m_Screen->m_MoveSteps = 3;
    Frame();
    Drain();
    EXPECT_EQ(g_SelectedItemIndex, last);
    EXPECT_EQ(Count(m_Game->m_SongSelectChangeInstrument), 1);

    // From a user track at 4: to a song both fall to the unlocked 2; to a course
    // backwards they stay, forwards they fall.
    struct LimitCase {
        const char* to;
        int action;
        int want;
    };
    const LimitCase limits[] = {
        {"Bravo", Screen_::Action_NextEntry, 2},
        {"Alpha", Screen_::Action_PreviousEntry, 2},
        {"Course", Screen_::Action_PreviousEntry, 4},
        {"Course", Screen_::Action_NextEntry, 2},
    };
    for (const LimitCase& c : limits) {
        m_Game->m_SortMethod = SortMethod_Alphabetical;
        Open();
        const int target = IndexOf(c.to);
        // Starts on the neighbour from which a single step in the given direction lands on the
        // target: one row before it for next, one after it for previous.
        g_SelectedItemIndex = target + (c.action == Screen_::Action_NextEntry ? -1 : 1);
        // Both levels are put at 4, above the unlocked 2, after opening. What they are afterwards
        // is the work of the move.
        m_Game->m_PlayerCars[0].m_RigLevel = 4;
        m_Game->m_PlayerCars[1].m_RigLevel = 4;
        m_Screen->m_PendingAction = c.action;
        Frame();
        ASSERT_NE(Selected(), nullptr) << c.to;
        EXPECT_EQ(Selected()->GetName(), c.to);
        EXPECT_EQ(m_Game->m_PlayerCars[0].m_RigLevel, c.want) << c.to << " " << c.action;
        EXPECT_EQ(m_Game->m_PlayerCars[1].m_RigLevel, c.want) << c.to << " " << c.action;
    }

    // Easier at 0 keeps 0, Harder at 4 keeps 4: both sound and report player 1's change.
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    // With everything unlocked, the steps below are held back by the range 0 to 4 alone and not by
    // a lock.
    m_Game->m_HighestUnlockedDifficulty = 4;
    struct StepCase {
        int from;
        int key;
        int want;
    };
    const StepCase steps[] = {{0, sf::Keyboard::Up, 0}, {4, sf::Keyboard::Down, 4}, {2, sf::Keyboard::W, 1},
                              {2, sf::Keyboard::S, 3}};
    for (const StepCase& c : steps) {
        Open();
        Select("Alpha");
        m_Game->m_PlayerCars[0].m_RigLevel = c.from;
        Drain();
        Key(c.key);
        Drain();
        EXPECT_EQ(m_Game->m_PlayerCars[0].m_RigLevel, c.want) << c.from << " " << c.key;
        // The sound comes even where the level stays the same, as with Up at 0 and Down at 4.
        EXPECT_EQ(Count(m_Game->m_CursorMoveInstrument), 1) << c.from << " " << c.key;
        EXPECT_NE(m_Spoken.find(" difficulty. rated "), std::string::npos) << c.from << " " << c.key;
    }
    // A course of fixed difficulty refuses.
    Open();
    Select("Fixed");
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    Drain();
    Key(sf::Keyboard::Up);
    Drain();
    // A refusal means the refusing sound, an unchanged level and no cursor sound.
    EXPECT_TRUE(Refused());
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_RigLevel, 2);
    EXPECT_EQ(Count(m_Game->m_CursorMoveInstrument), 0);
}

TEST_F(ArcadeInputTest, ConfirmRefusalsAndTheSecondPlayer) {
    AddSong({"Locked", "", {1, 2, 3, 4, 5}, false, false, "", 120.0f, true});
    AddSong({"Mine", "", {1, 2, 3, 4, 5}, true});
    AddSong({"Unrated", "", {0, 0, 0, 0, 0}});
    AddSong("Song");
    struct ConfirmCase {
        const char* name;
        int difficulty;
        int players;
        bool refused;
        bool opens;
    };
    // With 2 unlocked, "Song" at 3 is refused, also when just player 2 stands there. "Mine" is a
    // user track and opens at 4 all the same. "Unrated" has no rating at 2, so it neither opens
    // nor plays the refusal.
    const ConfirmCase cases[] = {
        {"Locked", 2, 1, true, false},  {"Song", 3, 1, true, false},  {"Song", 3, 2, true, false},
        {"Mine", 4, 1, false, true},    {"Unrated", 2, 1, false, false}, {"Song", 2, 1, false, true},
    };
    for (const ConfirmCase& c : cases) {
        m_Game->m_NumPlayers = c.players;
        // In the two-player case the tested level goes to player 2 and player 1 stays at the
        // permitted 2, so the refusal is due to player 2.
        m_Game->m_PlayerCars[0].m_RigLevel = c.players == 2 ? 2 : c.difficulty;
        m_Game->m_PlayerCars[1].m_RigLevel = c.difficulty;
        Open();
        Select(c.name);
        // Written again after opening and selecting, so the case's level is the one Enter sees.
        m_Game->m_PlayerCars[0].m_RigLevel = c.players == 2 ? 2 : c.difficulty;
        Key(sf::Keyboard::Enter);
        Drain();
        EXPECT_EQ(Refused(), c.refused) << c.name << " " << c.difficulty;
        EXPECT_EQ(m_Screen->m_RaceMenuOpen.load(), c.opens) << c.name << " " << c.difficulty;
        EXPECT_EQ(GetModalFocus() == &m_Screen->m_RaceMenu, c.opens) << c.name;
        if (c.opens) {
            // The narrator names the keys of the last device.
            EXPECT_EQ(m_Spoken.rfind("race options. press enter to start or escape to go back. "
                                     "vertical menu with 3 items, selected MODE",
                                     0),
                      0u)
                << m_Spoken;
        } else if (!c.refused) {
            EXPECT_TRUE(m_Spoken.empty()) << c.name;
        }
        // Where the race settings opened they still have the focus, and the next Open destroys the
        // screen that the stack points into.
        g_ModalFocusStack.clear();
    }

    // Two players: RIVALS opens at 0 and disabled.
    m_Game->m_NumPlayers = 2;
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    m_Game->m_PlayerCars[1].m_RigLevel = 2;
    Open();
    Select("Song");
    Key(sf::Keyboard::Enter);
    EXPECT_TRUE(m_Screen->m_RaceMenuOpen.load());
    // Two players race without CPU rivals, so the number is 0 and cannot be changed, and the rival
    // difficulty has nothing to apply to.
    EXPECT_EQ(m_Screen->m_RivalsItem.m_Value, 0);
    EXPECT_TRUE(m_Screen->m_RivalsItem.m_Disabled);
    EXPECT_TRUE(m_Screen->m_RivalDifficultyItem.m_Disabled);
    g_ModalFocusStack.clear();

    // Start on a gamepad: a second pad joins, player 2's pad quits, player 1's
    // pad with two players does nothing.
    m_Game->m_NumPlayers = 1;
    m_Game->m_LastInputDevice = 1;
    Open();
    // Button 1 is Start. Pad 2 is not player 1's, so it joins, and its index is remembered as
    // player 2's device.
    Frame({}, {Press(1, 2)});
    Drain();
    EXPECT_EQ(m_Game->m_NumPlayers, 2);
    EXPECT_EQ(m_Game->m_SecondPlayerDeviceIndex, 2);
    EXPECT_EQ(m_Spoken, "player 2 joined. ");
    EXPECT_EQ(Count(m_Game->m_UnlockInstrument), 1);
    // Once two are playing, Start on pad 0 neither adds nor removes a player; to quit it has to
    // come from player 2's pad.
    Frame({}, {Press(1, 0)});
    Drain();
    EXPECT_EQ(m_Game->m_NumPlayers, 2);
    EXPECT_TRUE(m_Spoken.empty());
    // B on player 2's pad never leaves; Start on it quits.
    Frame({}, {Press(3, 2)});
    // The fixture holds the list itself, so the game has no current screen until an action goes to
    // one. Null means B did not leave.
    EXPECT_EQ(m_Game->m_CurrentScreen, nullptr);
    Frame({}, {Press(1, 2)});
    Drain();
    EXPECT_EQ(m_Game->m_NumPlayers, 1);
    EXPECT_EQ(m_Spoken, "player 2 quit. ");
    EXPECT_EQ(Count(m_Game->m_MenuSelectionInstrument), 1);

    // UPGRADES does nothing without the shop; B on player 1's pad goes to the title.
    m_Game->m_UnlockedShop = false;
    // Button 5 is the upgrades button on a gamepad; with the shop locked the panel has to stay
    // shut.
    Frame({}, {Press(5)});
    EXPECT_FALSE(m_Screen->m_LoadoutPanels[0].IsOpen());
    Frame({}, {Press(3, 0)});
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
    EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), "TitleScreen");
}

TEST_F(ArcadeInputTest, AnEmptyListIgnoresEveryAction) {
    // No entry was added, so opening leaves the index at -1 and the actions below have no row to
    // work on.
    Open();
    ASSERT_EQ(g_SelectedItemIndex, -1);
    for (int key : {sf::Keyboard::Left, sf::Keyboard::Right, sf::Keyboard::Up, sf::Keyboard::Down,
                    sf::Keyboard::Enter, sf::Keyboard::F4, sf::Keyboard::Equal})
        Key(key);
    // Far longer than the 100 ms of rest, so a preview would be requested now if there were
    // anything selected.
    m_Clock.AdvanceMs(1000);
    Frame();
    Drain();
    EXPECT_FALSE(m_Screen->m_RaceMenuOpen.load());
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Request, 0u);
    EXPECT_TRUE(m_Notes.empty());
    EXPECT_TRUE(m_Effects.empty());
    EXPECT_TRUE(m_Messages.empty());
    // With no preview playing, the title music keeps its full 0.85.
    EXPECT_EQ(Voice(2), 0.85f);
}

TEST_F(ArcadeInputTest, RaceSettingsOfferSaveAndStart) {
    AddSong("Song");
    // The course refers to the song that the global list owns. The last argument makes it a course
    // of fixed difficulty, which the end of the test calls ranked.
    AddCourse("Ranked", {g_SongList.front().get()}, true);

    // The rival difficulties on offer.
    struct OfferCase {
        int unlocked;
        std::vector<std::string> labels;
    };
    // The choices run up to the unlocked index, so 3 gives four and 7 gives eight. Two are on
    // offer at the least, which is why 0 and 1 give the same list.
    const OfferCase offers[] = {
        {0, {"1. NOVICE", "2. JUNIOR"}},
        {1, {"1. NOVICE", "2. JUNIOR"}},
        {3, {"1. NOVICE", "2. JUNIOR", "3. ADEPT", "4. MAVEN"}},
        {7, {"1. NOVICE", "2. JUNIOR", "3. ADEPT", "4. MAVEN", "5. EXPERT", "6. DIVA", "7. QUEEN", "8.GODDESS"}},
    };
    for (const OfferCase& c : offers) {
        m_Game->m_HighestUnlockedRivalDifficulty = c.unlocked;
        // The choices are filled when the screen is set up, so each case needs a new one.
        Open();
        std::vector<std::string> labels;
        for (const SelectionChoice& choice : m_Screen->m_RivalDifficultyItem.m_Choices) labels.push_back(choice.m_Text);
        EXPECT_EQ(labels, c.labels) << c.unlocked;
    }
    // Set up from the saved values, in the menu's order.
    m_Game->m_SavedRaceType = 1;
    m_Game->m_SavedNumRivals = 7;
    m_Game->m_SavedRivalDifficulty = 2;
    Open();
    // The order matters to the player and the narrator: mode first, then rivals, then their
    // difficulty.
    ASSERT_EQ(m_Screen->m_RaceMenu.m_Items.size(), 3u);
    EXPECT_EQ(m_Screen->m_RaceMenu.m_Items[0], &m_Screen->m_ModeItem);
    EXPECT_EQ(m_Screen->m_RaceMenu.m_Items[2], &m_Screen->m_RivalDifficultyItem);
    EXPECT_EQ(m_Screen->m_ModeItem.SelectedText(), "SCORE");
    EXPECT_EQ(m_Screen->m_RivalsItem.m_Value, 7);
    EXPECT_EQ(m_Screen->m_RivalsItem.GetHelpText(), "THE NUMBER OF CPU RIVALS");
    // The saved value is an index from 0, so 2 picks the third label.
    EXPECT_EQ(m_Screen->m_RivalDifficultyItem.SelectedText(), "3. ADEPT");
    // Filling the items with saved values is silent; speech comes when the menu is opened.
    EXPECT_TRUE(m_Spoken.empty());

    // One player: SCORE disables both; SPEED with no rivals leaves RIVAL DIFFICULTY off.
    Select("Song");
    m_Game->m_RaceMode = 1;
    Key(sf::Keyboard::Enter);
    ASSERT_EQ(GetModalFocus(), &m_Screen->m_RaceMenu);
    // The disabled flags are worked out during the update while the menu is open, so a frame has
    // to pass after each change of a value before they are checked.
    Frame();
    EXPECT_TRUE(m_Screen->m_RivalsItem.m_Disabled);
    EXPECT_TRUE(m_Screen->m_RivalDifficultyItem.m_Disabled);
    m_Screen->m_ModeItem.SetSelected(0, false);
    m_Screen->m_RivalsItem.SetValue(0);
    Frame();
    EXPECT_FALSE(m_Screen->m_RivalsItem.m_Disabled);
    EXPECT_TRUE(m_Screen->m_RivalDifficultyItem.m_Disabled);
    // One rival is enough to make the rival difficulty selectable again in SPEED.
    m_Screen->m_RivalsItem.SetValue(1);
    Frame();
    EXPECT_FALSE(m_Screen->m_RivalDifficultyItem.m_Disabled);

    // BACK after RIVALS 3 and "4. MAVEN": rivals and mode saved, the rival difficulty not.
    m_Screen->m_RivalsItem.SetValue(3);
    m_Screen->m_RivalDifficultyItem.SetSelected(3, false);
    *m_Game->CurrentRigTier() = 1;
    Key(sf::Keyboard::Escape);
    EXPECT_EQ(GetModalFocus(), nullptr);
    EXPECT_FALSE(m_Screen->m_RaceMenuOpen.load());
    EXPECT_EQ(m_Game->m_SavedNumRivals, 3);
    EXPECT_EQ(m_Game->m_SavedRivalDifficulty, 2);
    // The saved mode is not the item's index: SPEED is choice 0 and saved as 2, while SCORE is
    // choice 1 and saved as 1.
    EXPECT_EQ(m_Game->m_SavedRaceType, 2);
    EXPECT_EQ(m_Game->m_RaceMode, 2);
    // Set to 1 before leaving, so the 4 here was written on the way out. The saved rival
    // difficulty, checked above, keeps its old 2.
    EXPECT_EQ(*m_Game->CurrentRigTier(), 4);
    // -1 means that no race is starting.
    EXPECT_EQ(m_Screen->m_RaceStartTime.load(), -1);

    // START saves everything and plays the song-chosen sound; a clicked START
    // acts at the next frame.
    Key(sf::Keyboard::Enter);
    ASSERT_EQ(GetModalFocus(), &m_Screen->m_RaceMenu);
    m_Screen->m_ModeItem.SetSelected(1, false);
    m_Screen->m_RivalsItem.SetValue(4);
    m_Screen->m_RivalDifficultyItem.SetSelected(3, false);
    *m_Game->CurrentRigTier() = 1;
    // A click only sets this flag. The menu looks at it when it handles input in the next frame,
    // so no key is passed.
    m_Screen->m_RaceMenu.m_StartPressed = true;
    Drain();
    Frame();
    Drain();
    EXPECT_EQ(GetModalFocus(), nullptr);
    // The start time is the moment of that frame, from which the launch delay is counted.
    EXPECT_EQ(m_Screen->m_RaceStartTime.load(), m_Game->GetClockMilliseconds());
    EXPECT_EQ(m_Game->m_SavedRaceType, 1);
    EXPECT_EQ(m_Game->m_RaceMode, 1);
    EXPECT_EQ(m_Game->m_SavedNumRivals, 4);
    EXPECT_EQ(m_Game->m_ArcadeRivalCount, 4);
    // Unlike BACK, START also saves the rival difficulty, here index 3, "4. MAVEN".
    EXPECT_EQ(m_Game->m_SavedRivalDifficulty, 3);
    EXPECT_EQ(*m_Game->CurrentRigTier(), 4);
    EXPECT_EQ(Count(m_SongChosen), 1);

    // Two players race without rivals and save 0; a ranked course has its own sound.
    m_Game->m_NumPlayers = 2;
    Open();
    Select("Ranked");
    Key(sf::Keyboard::Enter);
    ASSERT_EQ(GetModalFocus(), &m_Screen->m_RaceMenu);
    Drain();
    // The first Enter opened the settings and this one starts the race. Drain between them keeps
    // the menu's opening sounds out of the count of effects below.
    Key(sf::Keyboard::Enter);
    Drain();
    EXPECT_EQ(m_Game->m_SavedNumRivals, 0);
    EXPECT_EQ(m_Game->m_ArcadeRivalCount, 0);
    // The course start effect replaces the song-chosen sound, so the two do not play together.
    EXPECT_EQ(Count(m_SongChosen), 0);
    ASSERT_EQ(m_Effects.size(), 2u);  // two copies of the course-start effect
    EXPECT_EQ(m_Effects[0].m_Effect, m_Game->m_RaceSoundEffects->Find("CourseStart"));
    EXPECT_EQ(m_Effects[0].m_Source, -1);
    // A race starting shuts the list's own actions.
    const int selected = g_SelectedItemIndex;
    // The start time is set by now, so moving and sorting are ignored and the row that will be
    // raced cannot change during the delay.
    Key(sf::Keyboard::Left);
    Key(sf::Keyboard::Tab);
    EXPECT_EQ(g_SelectedItemIndex, selected);
}

// Follows a race from Enter to the loading screen, and then back to the list. The launch has to
// wait for the delay, happen once and carry the selected song and player 1's difficulty.
TEST_F(ArcadeInputTest, TheRaceLaunchesOnceAfterTheDelay) {
    AddSong("Alpha");
    AddSong("Bravo");
    m_Game->m_GameMode = 1;  // audible cues
    m_Game->m_Player2UsesVisibleCues = false;
    m_Game->m_SavedRaceType = 2;
    Open();
    Select("Bravo");
    m_Game->m_PlayerCars[0].m_RigLevel = 1;
    m_Game->m_PlayerCars[1].m_RigLevel = 2;
    // The first Enter opens the race settings and the second starts the race.
    Key(sf::Keyboard::Enter);
    Key(sf::Keyboard::Enter);
    const int32_t start = m_Screen->m_RaceStartTime.load();
    ASSERT_NE(start, -1);
    // Exactly at the delay nothing has happened yet; the race launches in the first frame later
    // than that, here 1 ms on.
    m_Clock.AdvanceMs(SongSelectionScreen::kRaceLaunchDelayMs);
    Frame();
    EXPECT_FALSE(m_Screen->m_RaceLaunched.load());
    EXPECT_EQ(m_Game->m_CurrentScreen, nullptr);
    m_Clock.AdvanceMs(1);
    Frame();
    ASSERT_TRUE(m_Screen->m_RaceLaunched.load());
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
    auto* loading = dynamic_cast<SongLoadingScreen*>(m_Game->m_CurrentScreen.get());
    ASSERT_NE(loading, nullptr);
    // "Bravo" was added second, so it is at index 1 of the song list.
    EXPECT_EQ(loading->m_SongEntry, g_SongList[1].get());
    EXPECT_EQ(loading->m_Course, nullptr);
    EXPECT_EQ(loading->m_Difficulty, 1);
    EXPECT_EQ(loading->m_Mission, nullptr);
    EXPECT_EQ(m_Game->m_RaceMode, 2);
    // Player 2 stood at 2 and is brought to player 1's level 1 at the launch.
    EXPECT_EQ(m_Game->m_PlayerCars[1].m_RigLevel, 1);
    // Once only.
    Screen* current = m_Game->m_CurrentScreen.get();
    m_Clock.AdvanceMs(500);
    Frame();
    // Comparing addresses shows that later frames did not replace the loading screen with another
    // one.
    EXPECT_EQ(m_Game->m_CurrentScreen.get(), current);
    // The loading thread holds the song; let it end before the catalogue goes.
    m_Game->m_CurrentScreen.reset();
    // Screens waiting for deletion may hold the song too, so they go along with the current one.
    m_Game->m_ScreensToDelete.clear();
    // Back from the race, the list opens on the same entry.
    m_Screen = std::make_unique<SongSelectionScreen>(true);
    m_Screen->SetUp();
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->GetName(), "Bravo");
}

TEST_F(ArcadeInputTest, ThePreviewFollowsTheRestingSelectionAndTheMusicMakesRoom) {
    SongData* alpha = AddSong("Alpha");
    SongData* bravo = AddSong("Bravo");
    AddCourse("Course", {bravo, alpha});
    alpha->m_PreviewVolume = 0.4f;
    Open();
    Select("Alpha");
    // Starts the rest period now: at exactly 100 ms no preview is asked for, and at 101 ms it is.
    m_Screen->m_LastMoveTime = m_Game->GetClockMilliseconds();
    // Still moving: no request.
    m_Clock.AdvanceMs(100);
    Frame();
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Request, 0u);
    m_Clock.AdvanceMs(1);
    Frame();
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_WantedPath, "Songs\\Alpha\\preview.wav");
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Slot, 1);
    // The song's own volume of 0.4 reaches the player as 0.45. The loop count of -1 below repeats
    // it without end.
    EXPECT_FLOAT_EQ(m_Screen->m_PreviewPlayer.m_Volume, 0.45f);
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Loops, -1);
    EXPECT_EQ(g_LastPreviewedSong.load(), alpha);

    // Away and back within 100 ms keeps the request.
    Key(sf::Keyboard::Left);
    // Both moves happen at the same clock time, so the row in between has not rested and asks for
    // nothing. When Alpha has rested again it is still the previewed song, and the count stays at
    // 1.
    Key(sf::Keyboard::Right);
    m_Clock.AdvanceMs(150);
    Frame();
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Request, 1u);
    // A course previews its last song.
    Key(sf::Keyboard::Right);
    // Right goes to the previous row, so from Alpha at the top it wraps to Course at the end. Its
    // last song is Alpha, which is why the request is kept.
    ASSERT_EQ(Selected()->GetName(), "Course");
    m_Clock.AdvanceMs(150);
    Frame();
    EXPECT_EQ(g_LastPreviewedSong.load(), alpha);
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_Request, 1u);
    Key(sf::Keyboard::Right);
    m_Clock.AdvanceMs(150);
    Frame();
    EXPECT_EQ(m_Screen->m_PreviewPlayer.m_WantedPath, "Songs\\Bravo\\preview.wav");

    // Nothing plays (the file is missing): the music at 0.85. Playing, it makes room.
    EXPECT_FALSE(m_Screen->m_PreviewPlayer.IsPlaying());
    EXPECT_EQ(Voice(2), 0.85f);
    // Stands in for a loaded preview, as there is no sound file. The player counts as playing
    // while it has a current instrument.
    Instrument playing("preview", "preview.wav", nullptr, true);
    m_Screen->m_PreviewPlayer.m_Current = &playing;
    const int32_t started = m_Screen->m_PreviewStartTime.load();
    struct VolumeCase {
        int32_t at;
        float voice1;
        float voice2;
    };
    // The preview is at 0.55 up to 25 s and fades evenly to 0 at 30 s, so 27.5 s gives half,
    // 0.275. The music returns as it ends: 0.119 at 30 s is a fifth of the final 0.595, and that
    // is 0.7 of the full 0.85.
    const VolumeCase volumes[] = {{0, 0.55f, 0.0f},       {25000, 0.55f, 0.0f},  {27500, 0.275f, 0.0f},
                                  {30000, 0.0f, 0.119f},  {38000, 0.0f, 0.595f}, {60000, 0.0f, 0.595f}};
    for (const VolumeCase& c : volumes) {
        // Turns a time after the preview's start into the fake clock's microseconds: game
        // milliseconds times 1000, plus the 1'000'000 the clock began at.
        m_Clock.SetNowUs(1'000'000 + static_cast<uint64_t>(started + c.at) * 1000);
        Frame();
        EXPECT_NEAR(Voice(1), c.voice1, 1e-5f) << c.at;
        EXPECT_NEAR(Voice(2), c.voice2, 1e-5f) << c.at;
    }
    // The instrument is local and ends with the test, while the screen lives until TearDown, so
    // the player has to let go of it here.
    m_Screen->m_PreviewPlayer.m_Current = nullptr;
}

TEST_F(ArcadeInputTest, HoldingTheDpadStartsAtMostOnePreviewLoader) {
    // Numbers from 1000 to 1199 have four digits throughout, so the alphabetical order is also the
    // order of adding.
    for (int i = 0; i < 200; ++i) AddSong("Song" + std::to_string(1000 + i));
    m_Game->m_LastInputDevice = 1;
    Open();
    m_Screen->m_LastMoveTime = m_Game->GetClockMilliseconds();
    // The button is pressed and not released, so the frames that follow repeat the move without
    // any further event.
    Frame({}, {Press(10)});
    const int first = g_SelectedItemIndex;
    // Frames of 16 ms for five seconds, 313 in all.
    for (int ms = 0; ms < 5000; ms += 16) {
        m_Clock.AdvanceMs(16);
        Frame();
    }
    // More than 50 rows in about 5000 ms means under 100 ms a row on average, too short for a row
    // to count as resting. One request is allowed for a pause before the repeats set in.
    EXPECT_GT(g_SelectedItemIndex, first + 50);
    EXPECT_LE(m_Screen->m_PreviewPlayer.m_Request, 1u);
    // Releases the button, so the hold does not last beyond this test.
    Frame({}, {ControllerEvent{0, 1, 10}});
}

TEST_F(ArcadeInputTest, TheUserTrackMenuOpensClosesAndRunsItsCommands) {
    m_Game->m_AssetFolder = ".\\";
    AddSong("Song");
    // The reference stays good for the whole test because Open is not called again, and the
    // lambdas below rely on that.
    SongSelectionScreen& screen = Open();
    ASSERT_EQ(screen.m_UGCMenu.m_Items.size(), 5u);

    // F2 opens it on its first row; Escape, F2, pad B and CANCEL close it.
    struct CloseCase {
        const char* name;
        std::function<void()> close;
    };
    const CloseCase closes[] = {
        {"Escape", [this] { Key(sf::Keyboard::Escape); }},
        {"F2", [this] { Key(sf::Keyboard::F2); }},
        {"pad B", [this] { Frame({}, {Press(3)}); }},
        {"CANCEL",
         [this, &screen] {
             // Selects the row through the command's own index, so the case does not depend on
             // where CANCEL stands in the menu.
             screen.m_UGCMenu.SetSelected(screen.m_CancelCommand.m_Index, false);
             Key(sf::Keyboard::Return);
         }},
    };
    for (const CloseCase& c : closes) {
        SCOPED_TRACE(c.name);
        Drain();
        Key(sf::Keyboard::F2);
        // Asserted because the ways to close it mean something else when the menu is shut: F2
        // would open it, and Escape or B would leave the list.
        ASSERT_TRUE(screen.m_TrackEditorMenuOpen.load());
        EXPECT_EQ(GetModalFocus(), &screen.m_UGCMenu);
        // Collects the speech of the opening alone, since the vectors were emptied just before F2.
        Drain();
        EXPECT_EQ(m_Spoken,
                  "editor menu. vertical menu with 5 items, selected CREATE A NEW TRACK button, press enter to activate");
        c.close();
        EXPECT_FALSE(screen.m_TrackEditorMenuOpen.load());
        EXPECT_NE(GetModalFocus(), &screen.m_UGCMenu);
        EXPECT_EQ(m_Screen.get(), &screen) << "the list stays";
    }

    // A cancelled name prompt makes nothing.
    Key(sf::Keyboard::F2);
    // The menu opens on its first row, so Return runs the command to create a track, which asks
    // for a name first.
    Key(sf::Keyboard::Return);
    ASSERT_EQ(GetModalFocus(), &screen.m_TextPrompt);
    EXPECT_EQ(screen.m_TextPrompt.m_PromptText.m_String, "ENTER A NAME FOR THE NEW TRACK");
    const size_t songs = g_SongList.size();
    Key(sf::Keyboard::Escape);
    EXPECT_NE(GetModalFocus(), &screen.m_TextPrompt);
    // Cancelling has to leave both sides untouched: no new entry in the list and no folder on
    // disk.
    EXPECT_EQ(g_SongList.size(), songs);
    EXPECT_FALSE(std::filesystem::exists("Tracks"));

    // The tracks folder opens as an absolute path and the window goes down; the read-me does not minimise.
    std::filesystem::create_directories("Tracks");
    Write("Tracks/readme.txt", std::string("read me"));
    // Records the paths instead of opening them, so the test starts no other program. The window
    // recorder does the same for minimising.
    platform::RecordingLauncher launcher;
    platform::SetExternalLauncher(&launcher);
    platform::WindowStateRecorder windows;
    platform::SetWindowStateControl(&windows);
    Key(sf::Keyboard::F2);
    ASSERT_TRUE(screen.m_TrackEditorMenuOpen.load());
    screen.m_UGCMenu.SetSelected(screen.m_OpenTracksFolderCommand.m_Index, false);
    Key(sf::Keyboard::Return);
    ASSERT_EQ(launcher.launched.size(), 1u);
    // The launched path is compared as text, so the expected one is made absolute and freed of "."
    // parts in the same way.
    EXPECT_EQ(launcher.launched[0], std::filesystem::absolute("Tracks").lexically_normal().string());
    EXPECT_EQ(windows.calls.size(), 1u);
    EXPECT_FALSE(screen.m_TrackEditorMenuOpen.load());
    Key(sf::Keyboard::F2);
    screen.m_UGCMenu.SetSelected(screen.m_ReadmeCommand.m_Index, false);
    Key(sf::Keyboard::Return);
    ASSERT_EQ(launcher.launched.size(), 2u);
    EXPECT_EQ(launcher.launched[1], std::filesystem::absolute("Tracks/readme.txt").lexically_normal().string());
    // Still the one call from opening the folder, so the read-me did not add another.
    EXPECT_EQ(windows.calls.size(), 1u);
    EXPECT_FALSE(screen.m_TrackEditorMenuOpen.load());
    EXPECT_NE(GetModalFocus(), &screen.m_UGCMenu);
    // Both recorders are local objects, so they are taken out before they go out of scope.
    platform::SetExternalLauncher(nullptr);
    platform::SetWindowStateControl(nullptr);
}

TEST_F(ArcadeInputTest, RefreshingTheUserTracksKeepsHoldersAndTheIndexSafe) {
    m_Game->m_AssetFolder = ".\\";
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        Write(std::string("Tracks/") + name + "/track.json", nlohmann::json{{"name", name}});
    // Loads the three tracks from disk into the song list. Zulu is added directly and has no
    // folder, so a refresh does not make it anew.
    DigUpUgc();
    AddSong("Zulu");
    SongSelectionScreen& screen = Open();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Zulu"}));

    // Preview Bravo, then refresh before its background request is read.
    Select("Bravo");
    m_Screen->m_LastMoveTime = m_Game->GetClockMilliseconds();
    // One millisecond over the rest period, so the frame asks for Bravo's preview and makes it the
    // last previewed song.
    m_Clock.AdvanceMs(101);
    Frame();
    // The refresh replaces the entries of user tracks, so this pointer serves only to fill the
    // holders beforehand and is not followed afterwards.
    const PlayableBase* oldBravo = Selected();
    ASSERT_EQ(g_LastPreviewedSong.load(), oldBravo);
    // Together with the preview, these lines make four places hold the old entry: last selected,
    // info texts, background request and last previewed song. The refresh has to deal with each of
    // them.
    m_Game->m_LastSelectedPlayable = const_cast<PlayableBase*>(oldBravo);
    g_InfoPlayable = oldBravo;
    BackgroundImages::Instance().Request(oldBravo);
    Key(sf::Keyboard::F2);
    screen.m_UGCMenu.SetSelected(screen.m_RefreshTracksCommand.m_Index, false);
    Key(sf::Keyboard::Return);
    EXPECT_FALSE(screen.m_TrackEditorMenuOpen.load());
    EXPECT_EQ(g_SelectedItemIndex, 1) << "the index is kept";
    const PlayableBase* newBravo = Selected();
    ASSERT_NE(newBravo, nullptr);
    EXPECT_EQ(newBravo->GetName(), "Bravo");
    // Three holders now point at the new entry for the same track. The background request is
    // handled differently: it is cancelled and not redirected.
    EXPECT_EQ(g_LastPreviewedSong.load(), newBravo);
    EXPECT_EQ(g_InfoPlayable.load(), newBravo);
    EXPECT_EQ(m_Game->m_LastSelectedPlayable.load(), newBravo);
    EXPECT_EQ(BackgroundImages::Instance().RequestedPlayable(), nullptr) << "the pending request is dropped";
    EXPECT_FALSE(BackgroundImages::Instance().RequestPending());
    // Moving on works from the kept row.
    Key(sf::Keyboard::Right);
    m_Clock.AdvanceMs(200);
    Frame();
    ASSERT_NE(Selected(), nullptr);
    // Shows that the list's rows and index still fit together after the refresh, as a move finds
    // another living entry.
    EXPECT_NE(Selected(), newBravo);

    // Deleted on disk: the holders let go and the index is clamped to the shorter list.
    std::filesystem::remove_all("Tracks/Bravo");
    std::filesystem::remove_all("Tracks/Charlie");
    for (const auto& song : g_SongList)
        if (song->m_Name == "Charlie") g_LastPreviewedSong = song.get();
    // Makes sure Charlie was found, so that the refresh really has a holder whose track is gone.
    ASSERT_NE(g_LastPreviewedSong.load(), nullptr);
    // Row 3 is the last of four. Two rows remain after the refresh, so the index has to come down
    // to 1, or it would point past the end.
    g_SelectedItemIndex = 3;
    Key(sf::Keyboard::F2);
    screen.m_UGCMenu.SetSelected(screen.m_RefreshTracksCommand.m_Index, false);
    Key(sf::Keyboard::Return);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Zulu"}));
    EXPECT_EQ(g_SelectedItemIndex, 1);
    // Nothing or a living entry (the list may preview the row it rests on again).
    const SongData* previewed = g_LastPreviewedSong.load();
    EXPECT_TRUE(previewed == nullptr || std::any_of(g_SongList.begin(), g_SongList.end(),
                                                    [previewed](const auto& song) { return song.get() == previewed; }));

    // The selection restore finds a re-made entry by its key.
    m_Game->m_LastSelectedPlayable = const_cast<PlayableBase*>(Selected());
    m_Screen.reset();
    // Anything left in the stack would refer to the screen just destroyed, and Open creates a new
    // one.
    g_ModalFocusStack.clear();
    Open();
    EXPECT_EQ(Selected()->GetName(), "Zulu");
}
