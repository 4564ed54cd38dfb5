// Pausing and resuming, practice restart points and bar-line seeking, jumping a
// race to another song time and the flashes a boost re-arms, on a windowless Game.
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "editors/Editor.h"
#include "editors/SongEditor.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "ui/RecordingNarrator.h"
#include "support/TestSupport.h"

namespace {

// Drives pausing, resuming, seeking and skipping on a Game directly, with the tests themselves
// taking the place of the audio output thread. Each test sets song time, cursor or input by hand,
// makes one call, then reads the Game's fields and drains the queues of output events and sound
// effects to see what was posted. An editor that counts its cursor announcements and a recording
// narrator catch the remaining side effects. Much of the state is global (cursor, queues, current
// song), so set-up and tear-down reset it, and tests drain or clear what an earlier step left
// before they count.
class CursorSongEditor : public SongEditor {
public:
    void AnnounceCursor() override { ++announced; }
    int announced = 0;
};

// Empties the queue as it reads, so a second call returns only what was posted since the first.
// Tests also call it just to discard events they don't want counted.
std::vector<AudioThreadEvent> TakeOutputEvents(Game& game) {
    std::vector<AudioThreadEvent> out;
    for (AudioThreadEvent event; game.m_MainToWASAPIEvents.try_dequeue(event);) out.push_back(event);
    return out;
}

// The comparison adds 1 for a match and 0 otherwise, so events of other kinds in the same batch
// don't disturb the count.
int CountOutputKind(const std::vector<AudioThreadEvent>& events, int kind) {
    int n = 0;
    for (const AudioThreadEvent& e : events) n += e.m_Kind == kind;
    return n;
}

}  // namespace

// A Game with an in-memory song at 120 BPM (two beats a second) ending at 13 s,
// so its bar lines of eight beats are 0, 8, 16 and 24.
class PauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MakeGameWithSong(m_Game, m_Entry, m_Song, 120.0f);
        m_Game->m_SongEndSample = 13 * kSecond;
        m_Game->m_Narration = 1;
        // An empty effect is enough: RefusalPlayed compares only its address, so the pointer has
        // to exist and be unique to this sound.
        m_Game->m_HyperEndSound = std::make_unique<SoundEffect>();
        // The half-beat grid decides the cursor position expected when a pause reads it back from
        // the song position.
        g_EditorGrid = Position(0.5f);
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        g_PlayStartCursor = Position(0.0f);
        g_PlayStartCursorValid = true;
        // Whatever setting up the Game posted is dropped here, so the first count in a test covers
        // only that test's own calls.
        TakeOutputEvents(*m_Game);
        DrainEffects();
    }
    // The song pointer and the flags are globals that outlive the fixture and would carry over
    // into the next test. g_Game stays set until the Game has been destroyed.
    void TearDown() override {
        TakeOutputEvents(*m_Game);
        DrainEffects();
        t_CurrentSong = nullptr;
        g_AutoPlay = false;
        g_RestartSongRequested = false;
        m_Game.reset();
        g_Game = nullptr;
    }
    static void DrainEffects() {
        for (SoundEffectPlayer::SfxCommand c; SoundEffectPlayer::Get().m_Commands.try_dequeue(c);) {
        }
    }
    // Goes through the whole queue even after a match, because the next case must start with no
    // effects waiting. Only a play command for this exact effect at half volume and source -1
    // counts, so other sounds cannot pass for a refusal.
    bool RefusalPlayed() {
        bool found = false;
        for (SoundEffectPlayer::SfxCommand c; SoundEffectPlayer::Get().m_Commands.try_dequeue(c);)
            found = found || (c.m_Kind == SoundEffectPlayer::Command_Play && c.m_Effect == m_Game->m_HyperEndSound.get() &&
                              c.m_Volume == 0.5f && c.m_Source == -1);
        return found;
    }
    // Appends one single-note command to the first player's list without sorting, so callers add
    // notes in rising time. The beat is seconds times two at 120 BPM: t = 44100 gives beat 2. A
    // column of -1 means no button, and start is the place in the voice's sound where the note
    // begins.
    void AddNoteCommand(int64_t t, int column, int voice = -1, int64_t start = 0) {
        auto command = std::make_unique<SongCommand>(t, Position(static_cast<float>(t) / kSecond * 2.0f));
        SongNote note;
        note.m_ButtonType = column;
        note.m_Voice = voice;
        note.m_PlayPosition = start;
        command->m_Notes.push_back(note);
        command->m_NoteCount = 1;
        m_Song->m_PlayerCommands[0].push_back(std::move(command));
    }
    // Requests whose text is just "..." are left out, so the size checks count spoken lines only.
    std::vector<std::string> Spoken() const {
        std::vector<std::string> out;
        for (const NarrationRequest& r : m_Narrator.requests)
            if (r.text != "...") out.push_back(r.text);
        return out;
    }

    // Samples in one second. At 120 BPM a beat is half of that, 22050 samples, which is how the
    // sample numbers in these tests turn into beats.
    static constexpr int64_t kSecond = 44100;
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    RecordingNarrator m_Narrator;
};

TEST_F(PauseTest, PausingAndResumingTheirEdgeCases) {
    Game& g = *m_Game;
    // Twice: the second changes nothing and posts nothing.
    g.Pause(true, false, false);
    // The repeat must be recognised as no change: a second Event_Pause in the queue would make the
    // count below 2.
    g.Pause(true, false, false);
    std::vector<AudioThreadEvent> events = TakeOutputEvents(g);
    EXPECT_EQ(CountOutputKind(events, Event_Pause), 1);
    EXPECT_TRUE(g.m_Paused.load());
    EXPECT_TRUE(g.m_CursorShown);
    g.Pause(false, false, false);
    EXPECT_EQ(CountOutputKind(TakeOutputEvents(g), Event_Unpause), 1);
    EXPECT_FALSE(g.m_CursorShown);
    EXPECT_FALSE(g_PlayStartCursorValid) << "a resume outside an editor forgets where playback started";

    // During a scrub the song keeps running; only the scrub ends.
    g.m_ScrubPlaying = true;
    // The song is running at this point, so m_Paused staying false shows that the call ended the
    // scrub without turning into an ordinary pause.
    g.Pause(true, true, false);
    EXPECT_FALSE(g.m_Paused.load());
    EXPECT_FALSE(g.m_ScrubPlaying.load());
    EXPECT_TRUE(TakeOutputEvents(g).empty());
    EXPECT_TRUE(Spoken().empty());

    // In an editor: "returnCursorOnPause" on goes back to where playback started
    // and seeks there; off, the cursor is the song position on the half-beat grid.
    g.m_SongEditor = std::make_unique<CursorSongEditor>();
    // The Game holds the editor by its base type; the cast gives the test access to the
    // announcement counter.
    auto& editor = static_cast<CursorSongEditor&>(*g.m_SongEditor);
    g.m_CurrentEditor = g.m_SongEditor.get();
    struct Case {
        const char* name;
        bool returnCursor;
        float expected;
        int64_t position;
    } cases[] = {
        {"return on", true, 3.0f, 66150},   // beat 3 at 120 BPM
        {"return off", false, 2.5f, 57330},  // 1.3 s is beat 2.6, on the grid 2.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.m_ReturnCursorOnPause = c.returnCursor;
        g_EditorCursor = Position(3.0f);
        // Set directly, without a pause call, so that the next line is a real change of state. A
        // resume while already running would do nothing and record no start cursor.
        g.m_Paused = true;
        g.Pause(false, false, true);  // playback starts at the cursor
        EXPECT_TRUE(g_PlayStartCursorValid);
        // Beat 7 is neither expected result, so a pause that leaves the cursor alone fails both
        // cases.
        g_EditorCursor = Position(7.0f);
        // Sample 57330 is 1.3 s. With the return off it must stay exactly there although the
        // cursor snaps to 2.5; with it on, the song goes back to beat 3, 3 * 22050 = 66150.
        g.m_SongSamplePosition = 57330;
        // Taken per case because the counter runs on through the loop; the pause must announce the
        // cursor exactly once.
        const int before = editor.announced;
        g.Pause(true, false, false);
        EXPECT_FLOAT_EQ(g_EditorCursor.value, c.expected);
        EXPECT_EQ(g.m_SongSamplePosition.load(), c.position);
        EXPECT_EQ(editor.announced, before + 1);
    }
    // Narration is for the race only.
    EXPECT_TRUE(Spoken().empty());
    // Leaves the editor as the current one no longer, though m_SongEditor still owns it.
    g.m_CurrentEditor = nullptr;
}

TEST_F(PauseTest, ResumingKeepingTheCursorStillRestoresTheVoicesAndUnpauses) {
    Game& g = *m_Game;
    // Voice 2 sounds notes at 1 s and 3 s; at 2 s it plays the first, 1 s in.
    AddNoteCommand(1 * kSecond, 0, 2, 100);
    // A second voice just after the first note shows that each voice is restored from its own
    // latest note before the song position.
    AddNoteCommand(1 * kSecond + 5, 2, 4, 0);
    AddNoteCommand(3 * kSecond, 1, 2, 200);
    g.Pause(true, false, false);
    g.m_SongSamplePosition = 2 * kSecond;
    // Asks for a regeneration that keepCursor has to suppress. If it ran, the three hand-made
    // commands would be replaced, and the size check below would notice.
    g.m_RegenerateCommandsOnUnpause = true;
    // Removes the event of the pause above, leaving only those of the resume to be counted.
    TakeOutputEvents(g);
    g.Pause(false, false, true);
    EXPECT_TRUE(g.m_CursorShown) << "keepCursor leaves the cursor shown";
    EXPECT_EQ(m_Song->m_PlayerCommands[0].size(), 3u) << "keepCursor regenerates nothing";
    // The position is the note's start plus the time since it: 100 + (2 s - 1 s) = 44200 samples.
    // The note at 3 s with start 200 lies ahead and must not be chosen.
    EXPECT_EQ(g.m_Voices[2].m_PlayPosition, 100 + kSecond);
    EXPECT_EQ(g.m_Voices[4].m_PlayPosition, kSecond - 5);
    EXPECT_EQ(CountOutputKind(TakeOutputEvents(g), Event_Unpause), 1);
}

TEST_F(PauseTest, ThePauseBindingOnEveryDevice) {
    Game& g = *m_Game;
    // Time moves only when the test advances it, so the limit between two stick presses can be
    // checked to the millisecond.
    platform::FakeClock clock(1000000);
    platform::ScopedClockSource scoped(&clock);
    g.m_KeyBindings[KeySlot::Pause] = KeyBinding{sf::Keyboard::Escape, false, false, false};
    g.m_ControllerBindings[ControllerSlot::Pause] = 12;  // Start
    g.m_MouseBindings[MouseSlot::Pause] = MouseBinding{4, 2};
    auto key = [](int code) {
        sf::Event e{};
        e.type = sf::Event::KeyPressed;
        e.key.code = static_cast<sf::Keyboard::Key>(code);
        return e;
    };
    Course ranking;
    ranking.m_Ranking = true;
    // Receives the restart flag of the preparatory calls inside the cases; the call under test
    // gets a fresh flag of its own, which is checked.
    bool ignored = false;
    struct Case {
        const char* name;
        std::function<void()> input;
        bool shift = false;
        bool pauses = false;
        bool refused = false;
    };
    // The three flags after each input are shift held, pause expected and refusal sound expected.
    // A two-stick case sends its first press through a call of its own and leaves the second for
    // the checked call in the loop. The presses must be less than 250 ms apart: 249 pauses, 250
    // does not.
    const Case cases[] = {
        {"Escape", [&] { g.m_FrameEvents = {key(sf::Keyboard::Escape)}; }, false, true},
        {"Shift+Escape", [&] { g.m_FrameEvents = {key(sf::Keyboard::Escape)}; }, true, false},
        {"Start on the pad", [&] { g.m_FrameControllerEvents = {{0, 0, 12}}; }, false, true},
        {"sticks down 249 ms apart",
         [&] {
             g.m_LastInputDevice = 2;
             g.m_FrameControllerEvents = {{0, 0, 15}};
             g.HandlePauseInput(false, false, false, ignored);
             clock.AdvanceMs(249);
             g.m_FrameControllerEvents = {{0, 0, 19}};
         },
         false, true},
        {"sticks down 250 ms apart",
         [&] {
             g.m_LastInputDevice = 2;
             g.m_FrameControllerEvents = {{0, 0, 15}};
             g.HandlePauseInput(false, false, false, ignored);
             clock.AdvanceMs(250);
             g.m_FrameControllerEvents = {{0, 0, 19}};
         },
         false, false},
        {"left stick left between",
         [&] {
             g.m_LastInputDevice = 2;
             // Code 16 follows the left stick's down press in the same frame and cancels it, so
             // the second stick 100 ms later does not pause although it is well inside the limit.
             g.m_FrameControllerEvents = {{0, 0, 15}, {0, 0, 16}};
             g.HandlePauseInput(false, false, false, ignored);
             clock.AdvanceMs(100);
             g.m_FrameControllerEvents = {{0, 0, 19}};
         },
         false, false},
        {"a ranking course refuses",
         [&] {
             g.m_CurrentCourse = &ranking;
             g.m_FrameEvents = {key(sf::Keyboard::Escape)};
         },
         false, false, true},
        {"MousePause pressed", [&] { g.m_MouseEvents = {{2, 4, true}}; }, false, true},
        {"MousePause released", [&] { g.m_MouseEvents = {{2, 4, false}}; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.m_Paused = false;
        // Undoes the ranking course of an earlier case, which would otherwise make the following
        // inputs be refused too.
        g.m_CurrentCourse = nullptr;
        g.m_LastInputDevice = 0;
        g.m_StickDownMs[0] = g.m_StickDownMs[1] = 0;
        // Together with the zeroed stick times, ten seconds put any earlier press far outside the
        // 250 ms limit, so no case can complete a pair begun in another.
        clock.AdvanceMs(10000);
        g.m_FrameEvents.clear();
        g.m_FrameControllerEvents.clear();
        g.m_MouseEvents.clear();
        c.input();
        bool restart = false;
        g.HandlePauseInput(c.shift, false, false, restart);
        EXPECT_EQ(g.m_Paused.load(), c.pauses);
        EXPECT_EQ(RefusalPlayed(), c.refused);
        EXPECT_FALSE(restart);
    }
    // While paused the key alone does not resume; the menu's RESUME does.
    g.m_Paused = true;
    g.m_FrameEvents = {key(sf::Keyboard::Escape)};
    bool restart = false;
    g.HandlePauseInput(false, false, false, restart);
    EXPECT_TRUE(g.m_Paused.load());
    sf::Event enter = key(sf::Keyboard::Return);
    g.FillPauseMenu();
    // The first row is RESUME; selecting it makes the Return key below act on that row.
    g.m_PauseMenu.SetSelected(0, false);
    g.m_FrameEvents = {enter};
    g.HandlePauseInput(false, false, false, restart);
    EXPECT_FALSE(g.m_Paused.load());
}

TEST_F(PauseTest, PracticeSeekGoesFromBarLineToBarLine) {
    Game& g = *m_Game;
    struct Case {
        const char* name;
        int64_t songEnd;
        int key;
        float from;
        float to;
    } cases[] = {
        {"PageUp from 10", 13 * kSecond, sf::Keyboard::PageUp, 10.0f, 16.0f},
        {"PageUp past the last line", 13 * kSecond, sf::Keyboard::PageUp, 25.0f, 25.0f},
        {"PageDown on a line", 13 * kSecond, sf::Keyboard::PageDown, 8.0f, 0.0f},
        {"PageDown between lines", 13 * kSecond, sf::Keyboard::PageDown, 10.0f, 0.0f},
        {"PageDown after the last line", 13 * kSecond, sf::Keyboard::PageDown, 30.0f, 16.0f},
        {"PageDown before the second line", 13 * kSecond, sf::Keyboard::PageDown, 4.0f, 4.0f},
        {"Home", 13 * kSecond, sf::Keyboard::Home, 10.0f, 0.0f},
        {"End", 13 * kSecond, sf::Keyboard::End, 10.0f, 24.0f},
        {"PageUp with one line", 2 * kSecond, sf::Keyboard::PageUp, 1.0f, 1.0f},
        {"PageDown with one line", 2 * kSecond, sf::Keyboard::PageDown, 3.0f, 3.0f},
        {"another key", 13 * kSecond, sf::Keyboard::A, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.m_SongEndSample = c.songEnd;
        // Cursor and anchor start together and must end together, so a seek leaves no selection
        // stretched between them.
        g_EditorCursor = g_EditorAnchor = Position(c.from);
        g.PracticeSeek(c.key);
        EXPECT_FLOAT_EQ(g_EditorCursor.value, c.to);
        EXPECT_FLOAT_EQ(g_EditorAnchor.value, c.to);
    }
    // Without bar lines End goes to the song end.
    g.m_SongEndSample = 0;
    g_EditorCursor = Position(3.0f);
    g.m_SongEndSample = 0;
    g.PracticeSeek(sf::Keyboard::End);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, static_cast<float>(m_Song->SamplesToPosition(0)));

    // Paused, song and rig move by the same distance; unpaused only the cursor moves.
    g.m_SongEndSample = 13 * kSecond;
    g.m_Paused = true;
    g.m_SongSamplePosition = 5 * kSecond;  // beat 10
    g_EditorCursor = Position(10.0f);
    g.PracticeSeek(sf::Keyboard::PageUp);
    EXPECT_EQ(g.m_SongSamplePosition.load(), 8 * kSecond);
    EXPECT_EQ(g.m_SimulatedSample, 8 * kSecond);
    EXPECT_TRUE(g.m_RegenerateCommandsOnUnpause);
    // The same seek from the same place, now running: the cursor still reaches 16 but the song
    // position must not move.
    g.m_Paused = false;
    g.m_SongSamplePosition = 5 * kSecond;
    g_EditorCursor = Position(10.0f);
    g.PracticeSeek(sf::Keyboard::PageUp);
    EXPECT_EQ(g.m_SongSamplePosition.load(), 5 * kSecond);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 16.0f);
}

TEST_F(PauseTest, TheRestartPointIsNarratedAndItsRowLabelledByState) {
    Game& g = *m_Game;
    g.m_PracticeMode = true;
    // A whole number is spoken alone, a mixed one as whole part and fraction. Below one the whole
    // part is dropped but its space remains, hence the two spaces before 3/4.
    struct Case {
        Position at;
        const char* spoken;
    } cases[] = {
        {Position(2.5f), "set to 2 1/2\n"},
        {Position(0.0f), "set to 0\n"},
        {Position(0.75f), "set to  3/4\n"},
    };
    // Each case toggles twice, setting the point and clearing it again, so the next case starts
    // without one. The requests are emptied before each toggle so that exactly one line is
    // expected.
    for (const Case& c : cases) {
        m_Narrator.requests.clear();
        g_EditorCursor = c.at;
        g.ToggleRestartPoint();
        EXPECT_TRUE(g.m_RestartPointSet);
        EXPECT_EQ(g.m_PauseSetRestartPoint.m_Text, "CLEAR RESTART POINT");
        ASSERT_EQ(Spoken().size(), 1u);
        EXPECT_EQ(Spoken()[0], c.spoken);
        m_Narrator.requests.clear();
        g.ToggleRestartPoint();
        EXPECT_FALSE(g.m_RestartPointSet);
        EXPECT_EQ(g.m_PauseSetRestartPoint.m_Text, "SET RESTART POINT");
        ASSERT_EQ(Spoken().size(), 1u);
        EXPECT_EQ(Spoken()[0], "cleared\n");
    }
    // A point set survives a restart and practice switched off and on: the row
    // keeps offering to clear it.
    g_EditorCursor = Position(4.0f);
    g.ToggleRestartPoint();
    g.PracticeModeLabel();  // what a restart's race start does
    EXPECT_EQ(g.m_PauseSetRestartPoint.m_Text, "CLEAR RESTART POINT");
    m_Narrator.requests.clear();
    // Running the row switches practice mode off, and the second run switches it back on; the two
    // spoken lines checked below come from this pair.
    g.m_PausePracticeMode.Run();
    EXPECT_FALSE(g.m_PracticeMode);
    EXPECT_FALSE(g.m_PauseSetRestartPoint.m_Enabled);
    EXPECT_EQ(g.m_PausePracticeMode.m_Text, "PRACTICE MODE");
    g.m_PausePracticeMode.Run();
    EXPECT_TRUE(g.m_PracticeMode);
    EXPECT_TRUE(g.m_PauseSetRestartPoint.m_Enabled);
    EXPECT_TRUE(g.m_PauseAutoplay.m_Enabled);
    EXPECT_EQ(g.m_PausePracticeMode.m_Text, "EXIT PRACTICE MODE");
    EXPECT_EQ(g.m_PauseSetRestartPoint.m_Text, "CLEAR RESTART POINT");
    ASSERT_EQ(Spoken().size(), 2u);
    EXPECT_EQ(Spoken()[0], "restarting\n");
    // Compares the beginning only: rfind with start 0 can match nowhere but at the first
    // character.
    EXPECT_EQ(Spoken()[1].rfind("practice mode on.  scroll with ", 0), 0u);
    // In a course the practice row is hidden.
    Course course;
    g.m_CurrentCourse = &course;
    g.PracticeModeLabel();
    EXPECT_FALSE(g.m_PausePracticeMode.m_Enabled);
    // The course is a local that ends before TearDown runs, so the Game must not keep pointing at
    // it.
    g.m_CurrentCourse = nullptr;
}

TEST_F(PauseTest, SkippingToASongTime) {
    Game& g = *m_Game;
    Car rivals[3];
    for (int i = 0; i < 3; ++i) {
        rivals[i].m_Speed = 50.0f;
        g.m_ComputerCars.push_back(&rivals[i]);
    }
    const int64_t b = 2 * kSecond, t = 6 * kSecond;
    // Puts the three rivals 1000 samples behind, level with and 1000 ahead of the players at 2 s.
    // It is run again before the second skip because the first one moves their clocks.
    auto place = [&] {
        g.m_TickSample = b;
        for (int i = 0; i < 3; ++i) rivals[i].SyncClock(b, b + 1000 * (i - 1), 44100);
    };
    // The intro skip: every rival keeps its distance to the players.
    place();
    g.SkipToSongTime(t, false);
    EXPECT_EQ(g.m_TickSample, t);
    EXPECT_EQ(g.m_SimulatedSample, t);
    // The offsets of -1000, 0 and 1000 must survive the jump; one sample is allowed for rounding
    // in the clock conversion.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(rivals[i].ToCarTime(t) - t), 1000.0 * (i - 1), 1.0);
    EXPECT_FALSE(g.m_Paused.load());
    // The checkpoint return: 4, 5 and 6 s behind, standing.
    place();
    g.SkipToSongTime(t, true);
    // Four, five and six seconds at 44100 samples each, in the order of the rival list and
    // regardless of the offsets place() gave them.
    const int64_t behind[] = {176400, 220500, 264600};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rivals[i].ToCarTime(t), t - behind[i]);
        EXPECT_EQ(rivals[i].m_Speed, 0.0f);
    }
    EXPECT_EQ(g.m_TickSample, b) << "left to the next tick";
    // The list holds plain pointers to the local cars, so it is emptied before they go out of
    // scope and before the further skips below.
    g.m_ComputerCars.clear();

    // Dialog lines up to the target count as played; non-objects are skipped.
    *g.m_DialogLines = nlohmann::json::parse(R"([{"time": 1}, 7, {"time": 6}, {"time": 6.5}, {"time": 1}])");
    g.SkipToSongTime(t, false);
    // The objects at 1 s and 6 s are reached, a line exactly at the target included. The one at
    // 6.5 s ends the search, so the last line does not count although its time is 1 s.
    EXPECT_EQ(g.m_NextDialogLine, 2);
    *g.m_DialogLines = nlohmann::json::parse(R"({"time": 1})");
    g.SkipToSongTime(t, false);
    // A JSON object where a list is expected yields no lines, and the 2 left by the previous skip
    // goes back to 0.
    EXPECT_EQ(g.m_NextDialogLine, 0);
}

TEST_F(PauseTest, ABoostRearmsTheFlashesOfTheNextThreeSeconds) {
    Game& g = *m_Game;
    for (int s = 1; s <= 7; ++s) {
        AddNoteCommand(s * kSecond, s % 3);
        // Added inside the loop so the list stays in time order, between the notes at 4 s and 5 s.
        if (s == 4) AddNoteCommand(4 * kSecond + 10, -1);  // no column: no flash
    }
    std::vector<ButtonFlashCall> flashes;
    // While this global is set, flash calls are recorded in the local vector; it is cleared right
    // after the call so it never outlives the vector.
    g_ButtonFlashRecord = &flashes;
    g.m_TickSample = 2 * kSecond;
    g.RearmUpcomingNotes(0);
    g_ButtonFlashRecord = nullptr;
    std::vector<int64_t> times;
    for (const ButtonFlashCall& f : flashes) times.push_back(f.time);
    // Past notes and the note at the tick get none; the first beyond 3 s ahead still does.
    const std::vector<int64_t> expected = {3 * kSecond, 4 * kSecond, 5 * kSecond, 6 * kSecond};
    // From the tick at 2 s the three seconds end at 5 s. The note at 6 s is the first past that
    // and is still flashed, while the one at 7 s is not.
    EXPECT_EQ(times, expected);
}

TEST_F(PauseTest, TheRaceStatusText) {
    Game& g = *m_Game;
    Car pace;
    pace.m_IsPaceCar = true;
    g.m_ComputerCars.push_back(&pace);
    g.m_SongTime = 10 * kSecond;
    g.m_PreviousSongTime = 10 * kSecond;
    // The pace car's clock is set 66150 samples behind song time, which is 1.5 s, so the player
    // reads as ahead. The later 22050 in front gives half a second behind.
    pace.SyncClock(10 * kSecond, 10 * kSecond - 66150, 44100);
    g.m_PlayerRigs[0].m_Combo = 12;
    g.m_PlayerRigs[0].m_SpeedValue = 5.4f;
    g.m_RaceMode = 1;
    EXPECT_EQ(g.PaceCarGapText(-1), "1.5 seconds ahead of the pace car. 12 combo. ");
    g.m_RaceMode = 2;
    pace.SyncClock(10 * kSecond, 10 * kSecond + 22050, 44100);
    // Taken from the rig itself, so the test checks where the place stands in the text without
    // fixing which place it is.
    const std::string place = PlaceName(g.m_PlayerRigs[0].GetRacePosition(g.m_SongTime));
    EXPECT_EQ(g.PaceCarGapText(-1), "0.5 seconds behind the pace car. " + place + " 105% speed. ");
    g.m_ComputerCars.clear();
    // Without a pace car both the gap and the place disappear and only the speed remains: a value
    // of 5.4 on top of 100, shown as 105%.
    EXPECT_EQ(g.PaceCarGapText(-1), "105% speed. ");
}
