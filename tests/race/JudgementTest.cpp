// Note judgement: the windows, a press, hits and misses, the rolls, and the
// main loop's sweeps over missed notes, holds and lanes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "render/Fader.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "support/RaceRecorder.h"

// An instrument with no sample: a keysound one or a music one.
class JudgementStandInInstrument : public Instrument {
public:
    // m_KeySound belongs to the Instrument base, so it is set in the body rather than in an
    // initialiser. The tests only compare the addresses of these instruments and look at this
    // flag.
    explicit JudgementStandInInstrument(bool keySound) { m_KeySound = keySound; }
};

// A hand-made song at 120 BPM for one or two players, its rigs ready to race.
class JudgementTest : public ::testing::Test {
protected:
    // The order matters: the game must exist before the recorder that takes a reference to it, and
    // the three timelines must be filled before NewSong, which rebuilds the tempo map from
    // m_Entry. The globals set at the end outlive a test, so each test starts them from known
    // values.
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_SongEndSample = 150 * 44100;  // a race time factor of 1
        m_Recorder = std::make_unique<RaceRecorder>(*m_Game);
        m_Game->ResetKeyboardBindings();
        const nlohmann::json tempo = nlohmann::json::parse(
            R"({"bpmChanges": [{"p": 0, "v": 120, "i": 0}], "gameSpeedChanges": [{"p": 0, "v": 1}], "pauses": []})");
        for (EditableFloatTimeline* t : {&m_Entry.m_BPMChanges, &m_Entry.m_GameSpeedChanges, &m_Entry.m_Pauses})
            t->FromJson(tempo);
        NewSong();
        g_JudgementWindows = BaseJudgementWindows(0);
        // Set to 0.40 s so the hold tests can work with a round 17640 samples. A test that calls
        // SetJudgementWindows overwrites this, along with the other windows set here.
        g_JudgementWindows.holdRelease = 0.40f;
        g_AutoPlay = false;
        g_Handicap = false;
        // The note queue is global, so notes posted by an earlier test would otherwise turn up in
        // this test's Queued().
        Drain();
    }
    // The recorder goes before the game it refers to, and the thread's song and mission pointers
    // are cleared before the game is destroyed. The windows return to their defaults because they
    // are global and other tests in the same program read them.
    void TearDown() override {
        Drain();
        g_AutoPlay = false;
        g_Handicap = false;
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
        g_JudgementWindows = JudgementWindows{};
    }
    // Replaces the song in the middle of a test. The old song is destroyed, so references returned
    // by Add before this call must not be used afterwards. Player 1's rig is set up afresh, but
    // the game object stays: pause flags, held keys and remembered hit sounds are not reset here,
    // and the tests put them back themselves.
    void NewSong() {
        t_CurrentSong = nullptr;
        m_Song = std::make_unique<Song>(&m_Entry);
        m_Song->RebuildTempoMap();
        t_CurrentSong = m_Song.get();
        Rig(0);
        m_Game->m_NumPlayers = 1;
        m_Game->m_CommandCursor = 0;
    }
    // Health is filled after SetUpStats so that it uses the maximum of the new stats, and the note
    // counts are written after ResetJudgement so that they stand. Ten notes and one hold are fixed
    // numbers, whatever the song holds: a hit's share of a total of 500 is then 500 / 10 = 50.
    Car& Rig(int p) {
        Car& car = m_Game->m_PlayerRigs[p];
        car.m_PlayerIndex = p;
        car.m_Active = true;
        car.SetUpStats();
        car.ResetJudgement();
        car.m_Combo = 0;
        car.m_Health = car.GetMaxHealth();
        car.m_Shield = 0.0f;
        car.m_Judgements.m_Notes = 10;
        car.m_Judgements.m_Holds = 1;
        return car;
    }
    // A note of a type at a time in samples (a hold with a length), in a command
    // of its own or appended to the last one when it has that time.
    SongNote& Add(int64_t t, int type, int64_t hold = 0, Instrument* instrument = nullptr, int player = 0) {
        auto& list = m_Song->m_PlayerCommands[player];
        if (list.empty() || list.back()->m_Time != t) {
            // The position follows from the tempo map: at 120 BPM a beat is 22050 samples, so
            // 441000 samples lands on beat 20.
            auto command = std::make_unique<SongCommand>(t, Position(static_cast<float>(m_Song->SamplesToPosition(t))));
            command->m_Index = static_cast<int32_t>(list.size());
            list.push_back(std::move(command));
        }
        SongCommand& command = *list.back();
        SongNote note;
        note.m_ButtonType = type;
        note.m_HoldLength = hold;
        note.m_Instrument = instrument;
        note.m_Voice = static_cast<int32_t>(command.m_Notes.size()) + 1;
        note.m_NoteTime = t;
        command.m_Notes.push_back(note);
        // Notes of type -1 are left out of the count, so a command holding only those has a note
        // count of 0.
        if (type != -1) ++command.m_NoteCount;
        // Every note's pointer is set again, not just the new one's. The command is held by a
        // unique_ptr, so its address stays the same when the list grows.
        for (SongNote& n : command.m_Notes) n.m_Command = &command;
        // The cursor ends one past the last command, so the sweeps for missed notes have the whole
        // list behind them. A test that searches forward has to set it back to 0 first.
        m_Game->m_CommandCursor = static_cast<int32_t>(list.size());
        return command.m_Notes.back();
    }
    SongNote& NoteAt(int index, int player = 0) { return m_Song->m_PlayerCommands[player][index]->m_Notes[0]; }
    // A press of column c at t whose poll came `poll` samples after the one before.
    void Press(int c, int64_t t, int64_t poll = 0, bool mouse = false, int player = 0) {
        // The previous poll's time is t - poll, so the default of 0 gives an empty interval and
        // the press is judged exactly at t.
        m_Game->HitUpdate(player, m_Game->m_PlayerRigs[player], c, t, t - poll, PressModifiers{}, mouse);
    }
    static void Drain() {
        SongNote n;
        while (g_NoteQueue.try_dequeue(n)) {
        }
    }
    // Reading empties the queue: each call returns only what was posted since the last one, and a
    // second call in a row returns nothing.
    static std::vector<SongNote> Queued() {
        std::vector<SongNote> out;
        for (SongNote n; g_NoteQueue.try_dequeue(n);) out.push_back(n);
        return out;
    }
    // Takes the events off the queue as it reads them, so tests also call it just to throw away
    // what their set-up caused. Only the kinds are kept, in the order they were sent.
    std::vector<int32_t> AudioEvents() {
        std::vector<int32_t> kinds;
        for (AudioThreadEvent e; m_Game->m_MainToAudioEvents.try_dequeue(e);) kinds.push_back(e.m_Kind);
        return kinds;
    }
    // The popups added since the last call: their texts and heights.
    std::vector<std::pair<const RenderText*, float>> Popups() {
        // Text pointers and heights are copied out before ClearParticles removes the faders they
        // came from. The texts belong to the game, so a test can tell which popup appeared by
        // comparing addresses, as with m_MissText.
        std::vector<std::pair<const RenderText*, float>> out;
        {
            std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
            for (const Particle* p : g_Particles)
                if (auto* f = dynamic_cast<const Fader*>(p)) out.push_back({f->m_Text, f->m_Rect[1]});
        }
        ClearParticles();
        return out;
    }
    // Holds the key of rhythm input i (as the input thread publishes it) and
    // turns a steering section on from beat 0.
    void HoldInSteering(int input) {
        // The key's code picks one of two 64-bit words and a bit in it: code 3 is bit 3 of word 0.
        // The plain assignment lets go of any other key in that word. The steering node goes into
        // the current song, so call this after NewSong; having no closing node, the section also
        // covers beat 20, where the notes are.
        const int key = m_Game->m_KeyBindings[KeySlot::Button0 + input].key;
        m_Game->m_HeldKeyBits[key / 64] = uint64_t{1} << (key % 64);
        m_Song->m_SteeringLanes[0].m_Nodes.emplace_back(Position(0.0f), Song::SteeringLanes(1, SongNote{}));
    }

    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceRecorder> m_Recorder;
    // Declared before m_Song, which is built with a pointer to it: members are destroyed in
    // reverse order, so the entry outlives the song.
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
    JudgementStandInInstrument m_KeySound{true};
    JudgementStandInInstrument m_Music{false};
};

namespace {

// At the fixture's 120 BPM this is beat 20, which is where the lane tests place their steering
// nodes.
constexpr int64_t kJudgeT = 441000;  // 10 s in

// Rounds to the nearest sample instead of cutting off: -0.022 s is -970.2 samples and becomes
// -970.
int64_t JudgeSeconds(double s) { return static_cast<int64_t>(std::llround(s * 44100.0)); }

}  // namespace

// ---- Windows ----

TEST_F(JudgementTest, WindowsFollowTheSettings) {
    MissionNode stricter;
    stricter.m_Modifiers = {11};
    struct Case {
        const char* name;
        int difficulty;
        bool generous;
        bool stricterTiming;
        double speed;
        JudgementWindows expected;
    };
    // Stricter timing multiplies the four hit windows by 0.75 (0.30 becomes 0.225) and leaves both
    // hold values alone. Generous mode adds 0.10 to the hit windows and to the hold release, and
    // brings the late extension of 0.5. Half speed halves the windows, hold grace included: 0.075
    // becomes 0.0375.
    const Case cases[] = {
        {"strict", 0, false, false, 1.0, {0.30f, 0.20f, 0.10f, 0.045f, 0.38f, 0.075f, 0.0f}},
        {"moderate", 1, false, false, 1.0, {0.325f, 0.25f, 0.15f, 0.0725f, 0.42f, 0.075f, 0.0f}},
        {"loose", 2, false, false, 1.0, {0.35f, 0.30f, 0.20f, 0.10f, 0.46f, 0.075f, 0.0f}},
        {"loose, generous", 2, true, false, 1.0, {0.45f, 0.40f, 0.30f, 0.20f, 0.56f, 0.075f, 0.5f}},
        {"strict, stricter timing", 0, false, true, 1.0, {0.225f, 0.15f, 0.075f, 0.03375f, 0.38f, 0.075f, 0.0f}},
        {"strict at half speed", 0, false, false, 0.5, {0.15f, 0.10f, 0.05f, 0.0225f, 0.19f, 0.0375f, 0.0f}},
        {"3 reads as strict", 3, false, false, 1.0, {0.30f, 0.20f, 0.10f, 0.045f, 0.38f, 0.075f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Game->m_TimingDifficulty = c.difficulty;
        m_Game->m_AccessibleTimingMode = c.generous;
        t_CurrentMission = c.stricterTiming ? &stricter : nullptr;
        m_Game->m_GameSpeed = c.speed;
        // The late extension comes back as the return value as well as in the global windows, and
        // both are checked.
        const float late = m_Game->SetJudgementWindows();
        const JudgementWindows& w = g_JudgementWindows;
        EXPECT_FLOAT_EQ(w.bad, c.expected.bad);
        EXPECT_FLOAT_EQ(w.good, c.expected.good);
        EXPECT_FLOAT_EQ(w.great, c.expected.great);
        EXPECT_FLOAT_EQ(w.sync, c.expected.sync);
        EXPECT_FLOAT_EQ(w.holdRelease, c.expected.holdRelease);
        EXPECT_FLOAT_EQ(w.holdReleaseGrace, c.expected.holdReleaseGrace);
        EXPECT_FLOAT_EQ(w.lateExtension, c.expected.lateExtension);
        EXPECT_FLOAT_EQ(late, c.expected.lateExtension);
    }
}

// A "timingDifficulty" outside 0..2 counts as 0: the modifiers never compound.
TEST_F(JudgementTest, UnknownTimingDifficultyNeverCompounds) {
    MissionNode stricter;
    stricter.m_Modifiers = {11};
    t_CurrentMission = &stricter;
    for (int difficulty : {3, -1}) {
        SCOPED_TRACE(difficulty);
        m_Game->m_TimingDifficulty = difficulty;
        // Were each call to scale what the last one left, a hundred calls at 0.75 would shrink the
        // windows to almost nothing. Starting from the base row every time keeps BAD at 0.30 x
        // 0.75 = 0.225 and SYNCHRONIZED at 0.045 x 0.75 = 0.03375.
        for (int i = 0; i < 100; ++i) m_Game->SetJudgementWindows();
        EXPECT_FLOAT_EQ(g_JudgementWindows.bad, 0.225f);
        EXPECT_FLOAT_EQ(g_JudgementWindows.sync, 0.03375f);
    }
}

// ---- Presses ----

TEST_F(JudgementTest, PressOffsetsGiveTheirJudgements) {
    struct Case {
        const char* name;
        int difficulty;
        bool generous;
        double offset;  // seconds from the note, negative early
        int64_t poll;
        bool mouse;
        int expected;  // 0: nothing judged
    };
    // The windows are full widths, so a press is measured against half of each. For STRICT that is
    // 0.0225 for SYNCHRONIZED, 0.05 for GREAT, 0.10 for GOOD and 0.15 for BAD. Thus 0.022 is
    // SYNCHRONIZED and 0.023 is GREAT, while 0.149 is BAD and 0.151 hits nothing.
    const Case cases[] = {
        {"0.022 early", 0, false, -0.022, 0, false, Judgement_Sync},
        {"0.023 early", 0, false, -0.023, 0, false, Judgement_Great},
        {"0.051 late", 0, false, 0.051, 0, false, Judgement_GoodLate},
        {"0.051 early", 0, false, -0.051, 0, false, Judgement_GoodEarly},
        {"0.149 late", 0, false, 0.149, 0, false, Judgement_Bad},
        {"0.151 late", 0, false, 0.151, 0, false, Judgement_None},
        // A 441-sample poll: judged 220 samples earlier, half widths 0.0025 wider.
        {"poll, judged earlier", 0, false, 220.0 / 44100.0, 441, false, Judgement_Sync},
        {"poll, sync wider", 0, false, 0.0245 + 220.0 / 44100.0, 441, false, Judgement_Sync},
        {"no poll, not as wide", 0, false, 0.0245, 0, false, Judgement_Great},
        // A mouse press: 0.0075 wider still.
        {"mouse, wider still", 0, false, 0.032 + 220.0 / 44100.0, 441, true, Judgement_Sync},
        {"mouse, not that wide", 0, false, 0.0335 + 220.0 / 44100.0, 441, true, Judgement_Great},
        // Generous (LOOSE): 0.225 early, 0.725 late; BAD never counts.
        {"generous, 0.69 late", 2, true, 0.69, 0, false, Judgement_GoodLate},
        {"generous, 0.72 late", 2, true, 0.72, 0, false, Judgement_None},
        {"generous, 0.226 early", 2, true, -0.226, 0, false, Judgement_None},
    };
    // With a 441-sample poll the SYNCHRONIZED half width is 0.0225 + 0.0025 = 0.025, so 0.0245
    // counts; a mouse press reaches 0.0325, so 0.032 counts and 0.0335 does not. In generous mode
    // GOOD ends 0.20 + 0.5 = 0.70 late: 0.69 is GOOD, and 0.72 falls in the BAD part, which judges
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        m_Game->m_TimingDifficulty = c.difficulty;
        m_Game->m_AccessibleTimingMode = c.generous;
        // Has to follow the two settings above, since it works the global windows out from them;
        // without it a case would be judged by the windows of the case before.
        m_Game->SetJudgementWindows();
        const SongNote& note = Add(kJudgeT, 0);
        Press(0, kJudgeT + JudgeSeconds(c.offset), c.poll, c.mouse);
        EXPECT_EQ(note.m_Judgement, c.expected);
        EXPECT_EQ(note.m_Hit, c.expected != Judgement_None);
        const JudgementCounts& j = m_Game->m_PlayerRigs[0].m_Judgements;
        EXPECT_EQ(j.m_Sync + j.m_Great + j.m_Good + j.m_Bad, c.expected != Judgement_None ? 1 : 0);
        ClearParticles();
    }
    // Four cases pass a poll of 441 samples and the rest pass 0. Only the four appear, so an empty
    // interval is not recorded, and the list carries on across new songs because it belongs to the
    // game.
    EXPECT_EQ(m_Game->m_InputPollIntervals, (std::vector<int64_t>{441, 441, 441, 441}));
}

// GREAT and GOOD each have their sound, early and late apart, heard only with
// the judgement sounds on; SYNCHRONIZED has none.
TEST_F(JudgementTest, GreatAndGoodPlayTheirJudgementSoundsWhenTurnedOn) {
    struct Case {
        const char* name;
        bool soundsOn;
        double offset;  // seconds from the note, negative early
        std::vector<std::string> plays;
    };
    // Under STRICT 0.01 s lies inside the 0.0225 half width of SYNCHRONIZED, 0.03 s between that
    // and the 0.05 of GREAT, and 0.051 s just beyond it, in GOOD.
    const Case cases[] = {
        {"sync", true, -0.01, {}},
        {"great early", true, -0.03, {"Judgement_Great_Early"}},
        {"great late", true, 0.03, {"Judgement_Great_Late"}},
        {"good early", true, -0.051, {"Judgement_Good_Early"}},
        {"good late", true, 0.051, {"Judgement_Good_Late"}},
        {"great early, sounds off", false, -0.03, {}},
        {"good late, sounds off", false, 0.051, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        m_Game->m_TimingDifficulty = 0;
        m_Game->m_AccessibleTimingMode = false;
        m_Game->SetJudgementWindows();
        m_Game->m_PlayJudgementSounds = c.soundsOn;
        Add(kJudgeT, 0);
        // Throws away names recorded before the press, so that only its own sounds are looked at.
        m_Recorder->TakePlayNames();
        Press(0, kJudgeT + JudgeSeconds(c.offset));
        std::vector<std::string> judgementPlays;
        // A hit may play other sounds too; rfind with position 0 is a test for the prefix and
        // keeps the judgement sounds only.
        for (const std::string& name : m_Recorder->TakePlayNames())
            if (name.rfind("Judgement_", 0) == 0) judgementPlays.push_back(name);
        EXPECT_EQ(judgementPlays, c.plays);
        ClearParticles();
    }
    m_Game->m_PlayJudgementSounds = false;
}

TEST_F(JudgementTest, OrderAndPenalties) {
    Car& rig = m_Game->m_PlayerRigs[0];
    // The earlier note first; a BAD with penalties on charges it.
    const SongNote& a = Add(kJudgeT, 0);
    const SongNote& b = Add(kJudgeT + JudgeSeconds(0.12), 0);
    // The press is 0.11 s late for the first note, past GOOD's 0.10 but inside BAD's 0.15, and
    // only 0.01 s early for the second. The earlier note still takes it, although the later one
    // would have been SYNCHRONIZED.
    Press(0, kJudgeT + JudgeSeconds(0.11));
    EXPECT_EQ(a.m_Judgement, Judgement_Bad);
    EXPECT_EQ(b.m_Judgement, Judgement_None);
    EXPECT_EQ(rig.m_Judgements.m_Bad, 1);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"player_miss_03"});
    ASSERT_EQ(Popups().size(), 1u);

    // Held in a steering section: the BAD note is passed over for the next.
    NewSong();
    HoldInSteering(0);
    const SongNote& c = Add(kJudgeT, 0);
    const SongNote& d = Add(kJudgeT + JudgeSeconds(0.12), 0);
    // The same times as in the block above, but now column 0 is held inside a steering section:
    // the late note is left unjudged instead of becoming a BAD, and the press goes on to the
    // second note, 0.01 s early.
    Press(0, kJudgeT + JudgeSeconds(0.11));
    EXPECT_EQ(c.m_Judgement, Judgement_None);
    EXPECT_EQ(d.m_Judgement, Judgement_Sync);
    EXPECT_EQ(m_Game->m_PlayerRigs[0].m_Judgements.m_Bad, 0);

    // ... and no wrong-column BAD and no replay.
    NewSong();
    HoldInSteering(1);
    const SongNote& other = Add(kJudgeT, 0);
    // Column 1 gets a remembered keysound, so that an empty press would have something to replay;
    // the empty queue below then shows that the replay was held back and not that there was
    // nothing to play.
    m_Game->m_HitSoundTable[1].m_Instrument = &m_KeySound;
    m_Game->m_HitSoundTable[1].m_Voice = kEmptyPressVoice;
    Press(1, kJudgeT);
    EXPECT_FALSE(other.m_Hit);
    EXPECT_TRUE(Queued().empty());
    // The held keys live in the game, and NewSong does not let them go. Left set, they could still
    // count as held in the cases that follow.
    m_Game->m_HeldKeyBits[0] = m_Game->m_HeldKeyBits[1] = 0;

    // A wrong column within good / 2: one BAD, on the first such note only.
    NewSong();
    // The remembered keysound also stays with the game from one song to the next, so it is taken
    // out by hand.
    m_Game->m_HitSoundTable[1] = SongNote{};
    Add(kJudgeT, 1);
    Add(kJudgeT, 2);
    // Both notes share one command, and adding the second may have moved the first, so the
    // references are taken only after both are in.
    const SongNote& one = m_Song->m_PlayerCommands[0][0]->m_Notes[0];
    const SongNote& two = m_Song->m_PlayerCommands[0][0]->m_Notes[1];
    // Wrong-column presses count within half of GOOD, 0.10 s, not within BAD's 0.15. Hence 0.09 s
    // charges a BAD here, and 0.101 s in the next block charges nothing.
    Press(3, kJudgeT + JudgeSeconds(0.09));
    EXPECT_TRUE(one.m_Hit);
    EXPECT_EQ(one.m_Judgement, Judgement_Bad);
    EXPECT_FALSE(two.m_Hit);
    EXPECT_EQ(m_Game->m_PlayerRigs[0].m_Judgements.m_Bad, 1);
    NewSong();
    const SongNote& far = Add(kJudgeT, 1);
    Press(3, kJudgeT + JudgeSeconds(0.101));
    EXPECT_FALSE(far.m_Hit);
}

// Each case presses exactly on a note's time, which would otherwise be a SYNCHRONIZED hit in
// column 0. The columns run from 0 to 9; the far-out values check that HitUpdate rejects a column
// before using it as an index or doing sums with it.
TEST_F(JudgementTest, NothingIsJudgedInTheseStates) {
    struct Case {
        const char* name;
        std::function<void(Game&, Car&)> set;
        int column;
    };
    const Case cases[] = {
        {"boosting", [](Game&, Car& r) { r.m_Boosting = true; }, 0},
        {"paused", [](Game& g, Car&) { g.m_Paused = true; }, 0},
        {"wrecked", [](Game&, Car& r) { r.m_Wrecked = true; }, 0},
        {"finished", [](Game& g, Car&) { g.m_SongFinished = true; }, 0},
        {"column -1", [](Game&, Car&) {}, -1},
        {"column 10", [](Game&, Car&) {}, 10},
        {"column INT_MIN", [](Game&, Car&) {}, INT_MIN},
        {"column INT_MAX", [](Game&, Car&) {}, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        Car& rig = m_Game->m_PlayerRigs[0];
        // The states are set on the game and the rig, not on the song, so each case has to clear
        // what the one before it set.
        rig.m_Boosting = rig.m_Wrecked = false;
        m_Game->m_Paused = false;
        m_Game->m_SongFinished = false;
        const SongNote& note = Add(kJudgeT, 0);
        c.set(*m_Game, rig);
        Press(c.column, kJudgeT);
        EXPECT_FALSE(note.m_Hit);
        EXPECT_EQ(rig.m_Combo, 0);
        EXPECT_TRUE(Popups().empty());
        EXPECT_TRUE(Queued().empty());
    }
}

TEST_F(JudgementTest, HoldsAreTakenUpAgainAndEmptyPressesReplay) {
    Car& rig = m_Game->m_PlayerRigs[0];
    const SongNote& hold = Add(kJudgeT, 0, JudgeSeconds(1.0), &m_KeySound);
    Press(0, kJudgeT);
    ASSERT_TRUE(rig.m_ColumnSlots[0].active);
    EXPECT_EQ(rig.m_ColumnSlots[0].note.m_NoteTime, kJudgeT);
    // The keysound is posted and remembered in voice 16.
    std::vector<SongNote> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].m_Instrument, &m_KeySound);
    EXPECT_EQ(m_Game->m_HitSoundTable[0].m_Voice, kEmptyPressVoice);
    EXPECT_TRUE(hold.m_Hit);

    // Letting go does not end the hold: the slot stays active and only keeps the release time,
    // which the rig also stores per column. A release time of 0 means the key is down.
    rig.SetInputStamp(0, kJudgeT + JudgeSeconds(0.3));
    EXPECT_EQ(rig.m_ColumnSlots[0].releaseTime, kJudgeT + JudgeSeconds(0.3));
    EXPECT_EQ(rig.m_ReleaseTime[0], kJudgeT + JudgeSeconds(0.3));
    // Pressed again 0.02 s after the release, within the 0.075 s grace. The press goes to the
    // running hold and clears its release time instead of looking for a new note.
    Press(0, kJudgeT + JudgeSeconds(0.32));
    EXPECT_EQ(rig.m_ColumnSlots[0].releaseTime, 0);
    // A re-grab replays nothing.
    EXPECT_TRUE(Queued().empty());

    // Nothing left to hit in column 0: the remembered keysound replays in voice 16,
    // and releasing the column clears that voice.
    Press(0, kJudgeT + JudgeSeconds(3.0));
    queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].m_Voice, kEmptyPressVoice);
    EXPECT_EQ(rig.m_EmptyPressColumn, 0);
    // Empties the event queue, so that the next check sees only what the release sends.
    AudioEvents();
    rig.SetInputStamp(0, kJudgeT + JudgeSeconds(3.1));
    EXPECT_EQ(AudioEvents(), std::vector<int32_t>{Event_ClearEmptyPressVoice});
    // Column 1 is not the column of the empty press, so letting it go must leave that voice alone.
    rig.SetInputStamp(1, kJudgeT + JudgeSeconds(3.1));
    EXPECT_TRUE(AudioEvents().empty());
    // Inputs out of range are ignored.
    rig.SetInputStamp(-1, 5);
    rig.SetInputStamp(10, 5);
}

// What the input thread publishes answers whether a game button is held: a key
// with the modifiers its binding names, or a pad's bound button.
TEST_F(JudgementTest, HeldButtonsFromWhatTheInputThreadPublishes) {
    using K = sf::Keyboard;
    // Replaces both words at once, so each call states the full set of keys that are down, and an
    // empty list lets go of everything.
    auto hold = [&](std::initializer_list<int> keys) {
        uint64_t bits[2] = {0, 0};
        for (int key : keys) bits[key / 64] |= uint64_t{1} << (key % 64);
        m_Game->m_HeldKeyBits[0] = bits[0];
        m_Game->m_HeldKeyBits[1] = bits[1];
    };
    m_Game->m_KeyBindings[KeySlot::ButtonAlternate0 + 2] = KeyBinding{K::M, true, false, false};
    // Every pad binding is cleared first, so that a default one cannot answer for a button and
    // hide a wrong result; then pad button 5 is tied to game button 3.
    for (int& id : m_Game->m_ControllerBindings) id = kControllerButtonNotSet;
    m_Game->m_ControllerBindings[ControllerSlot::Button0 + 3] = 5;
    hold({K::D});
    EXPECT_TRUE(m_Game->IsButtonHeld(0));
    EXPECT_FALSE(m_Game->IsButtonHeld(1));
    hold({K::M});
    EXPECT_FALSE(m_Game->IsButtonHeld(2));  // Shift+M without Shift
    hold({K::M, K::RShift});
    EXPECT_TRUE(m_Game->IsButtonHeld(2));
    hold({});
    // The bit is set in entry 2 of the masks, so a pad's button must be found there and not only
    // in the first entry.
    m_Game->m_Controller.pressedMask[2] = 1u << 5;
    EXPECT_TRUE(m_Game->IsButtonHeld(3));
    m_Game->m_Controller.pressedMask[2] = 0;
    EXPECT_FALSE(m_Game->IsButtonHeld(3));
    // Game buttons run from 0 to 8; any other number reads as not held instead of indexing outside
    // the bindings.
    for (int button : {-1, 9, 100}) EXPECT_FALSE(m_Game->IsButtonHeld(button));
}

// ---- Hits, misses, rolls ----

TEST_F(JudgementTest, HitsWeighTheirJudgement) {
    struct Case {
        int judgement;
        int level;
        float weight;
        float heal;
    };
    // The judgement's weight scales speed and healing alike: 1 for SYNCHRONIZED, 0.8 for GREAT and
    // 0.5 for GOOD, early or late. A GREAT at level 2 heals 0.8 x 2.2 = 1.76, taking health from
    // 10 to 11.76, and its speed effect is 0.8 x 50 x 0.4 = 16. At level 4 the healing base drops
    // to 0.5.
    const Case cases[] = {
        {Judgement_Sync, 2, 1.0f, 2.2f},     {Judgement_Great, 2, 0.8f, 2.2f}, {Judgement_GoodEarly, 2, 0.5f, 2.2f},
        {Judgement_GoodLate, 3, 0.5f, 2.2f}, {Judgement_Sync, 4, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.judgement);
        Car& rig = Rig(0);
        rig.m_RigLevel = c.level;
        rig.m_SpeedEffects.clear();
        rig.m_Health = 10.0f;
        SongCommand command(kJudgeT, Position(20.0f));
        SongNote note;
        note.m_ButtonType = 0;
        rig.HitNote(note, c.judgement, kJudgeT, &command);
        ASSERT_EQ(rig.m_SpeedEffects.size(), 1u);
        const SpeedEffect& e = rig.m_SpeedEffects[0];
        EXPECT_FLOAT_EQ(e.targetSpeed, c.weight * rig.m_TopSpeed * 70.0f * 0.333f * (1.0f + rig.m_SpeedFromButtons));
        EXPECT_FLOAT_EQ(e.amount, c.weight * 50.0f * 0.4f);  // 500 / 10 notes
        EXPECT_FLOAT_EQ(e.duration, 1.5f);
        EXPECT_FLOAT_EQ(rig.m_Health, 10.0f + c.weight * c.heal);
    }
    // 0 and 5 are no hits.
    Car& rig = Rig(0);
    rig.m_SpeedEffects.clear();
    // A null command is fine here, because neither judgement gets as far as adding an effect.
    for (int j : {Judgement_None, Judgement_Bad}) rig.HitNote(SongNote{}, j, kJudgeT, nullptr);
    EXPECT_TRUE(rig.m_SpeedEffects.empty());
}

TEST_F(JudgementTest, AColourComboAddsItsPowerOnce) {
    Car& rig = m_Game->m_PlayerRigs[0];
    rig.m_BoostAvailable = true;
    // The bar's only note is also its last, so a single hit completes the colour combo and pays
    // out the power at once.
    SongCommand command(kJudgeT, Position(20.0f));
    command.m_BarNumber = 5;
    command.m_LastOfBar = true;
    command.m_NoteCount = 1;
    SongNote note;
    note.m_ButtonType = 0;
    rig.HitNote(note, Judgement_Sync, kJudgeT, &command);
    // 35 x the power gathered (1.0): 50 / 10 notes x 7 at a race time factor of 1.
    EXPECT_FLOAT_EQ(rig.m_BoostPower, 35.0f);
    EXPECT_FLOAT_EQ(rig.m_ColourComboPower, 0.0f);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"boostPowerUp"});
    // Hitting the same bar's last note again must not pay a second time: the gathered power is
    // already spent and the boost stays at 35.
    rig.HitNote(note, Judgement_Sync, kJudgeT, &command);
    EXPECT_FLOAT_EQ(rig.m_BoostPower, 35.0f);
}

TEST_F(JudgementTest, ComboMilestonesFrom100To1000Only) {
    Car& rig = m_Game->m_PlayerRigs[0];
    m_Recorder->TakeAnnouncements();
    // Each call adds one to the combo before checking it, so 99 becomes 100 and is announced,
    // while 1099 becomes 1100 and is past the last milestone. The final 50 gives 51, which leaves
    // the maximum combo at 1100.
    for (int32_t before : {99, 199, 999, 1099, 50}) {
        rig.m_Combo = before;
        rig.CheckComboMilestone(kJudgeT);
    }
    EXPECT_EQ(m_Recorder->TakeAnnouncements(), (std::vector<std::string>{"100Combos!", "200Combos!", "1000Combos!"}));
    EXPECT_EQ(rig.m_MaxCombo, 1100);
    EXPECT_EQ(rig.m_HitCount, 5);
    EXPECT_EQ(rig.m_LastHitTime, kJudgeT);
}

TEST_F(JudgementTest, MissDamageHalvesWithin14700Samples) {
    struct Case {
        int64_t gap;
        float share;
    };
    for (const Case& c : {Case{14699, 0.5f}, Case{14700, 1.0f}}) {
        SCOPED_TRACE(c.gap);
        Car& rig = Rig(0);
        rig.m_RigLevel = 2;
        SongNote note;
        note.m_ButtonType = 0;
        // The first miss starts the interval, and health is read only after it, so the difference
        // below is the second miss's damage alone. With a gap of 14699 samples that is 4.4 x 0.5 =
        // 2.2 times m_MissDamage; at 14700, a third of a second, it is the full 4.4.
        ASSERT_TRUE(rig.MissNote(kJudgeT, note, false));
        const float before = rig.m_Health;
        rig.m_Combo = 7;
        ASSERT_TRUE(rig.MissNote(kJudgeT + c.gap, note, false));
        EXPECT_FLOAT_EQ(before - rig.m_Health, 4.4f * c.share * rig.m_MissDamage);
        EXPECT_EQ(rig.m_Combo, 0);
        EXPECT_TRUE(note.m_Missed);
    }
}

TEST_F(JudgementTest, EvasionOnlyAfterItsCooldown) {
    Car& rig = m_Game->m_PlayerRigs[0];
    rig.m_MissEvasionCooldown = 1.0f;
    SongNote note;
    note.m_ButtonType = 0;
    rig.m_Combo = 3;
    // False means the miss was evaded: the combo is kept and no damage sound plays, only the
    // evasion's own.
    EXPECT_FALSE(rig.MissNote(kJudgeT, note, false));
    EXPECT_EQ(rig.m_Combo, 3);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"evade"});
    EXPECT_TRUE(rig.MissNote(kJudgeT + 22050, note, false));
    EXPECT_EQ(rig.m_Combo, 0);
    // The cooldown of 1 s runs from the evasion at kJudgeT, and the real misses in between do not
    // restart it: 44099 samples later a note still counts as missed, and at 44100 the next one is
    // evaded.
    EXPECT_TRUE(rig.MissNote(kJudgeT + 44099, note, false));
    EXPECT_FALSE(rig.MissNote(kJudgeT + 44100, note, false));
}

TEST_F(JudgementTest, LineNoteStartsPerSide) {
    Car& rig = m_Game->m_PlayerRigs[0];
    Add(kJudgeT, 0);
    Add(kJudgeT + 1000, 5);
    Add(kJudgeT + 2000, 8);
    Add(kJudgeT + 3000, 6);
    // Add left the cursor past the last command; the search for line notes runs forward from it,
    // so it goes back to the start.
    m_Game->m_CommandCursor = 0;
    rig.FindNextLineNotes(0, -1);
    EXPECT_EQ(rig.m_NextLineNoteStart[0], kJudgeT + 1000 - 2205);
    EXPECT_EQ(rig.m_NextLineNoteStart[1], kJudgeT + 2000 - 2205);
    // One sample past the note of column 5, that note no longer counts, and side 0 moves on to the
    // note of column 6 at 3000. Each start lies 2205 samples, or 0.05 s, before its note.
    rig.FindNextLineNotes(kJudgeT + 1001, 5);
    EXPECT_EQ(rig.m_NextLineNoteStart[0], kJudgeT + 3000 - 2205);
    EXPECT_EQ(rig.m_NextLineNoteStart[1], kJudgeT + 2000 - 2205);
    EXPECT_EQ(rig.GetLineNoteStart(kJudgeT, 0), kJudgeT + 3000 - 2205);
    // Once the asked time is later than the stored start, the answer is the asked time itself, so
    // a start never lies in the past.
    EXPECT_EQ(rig.GetLineNoteStart(kJudgeT + 5000, 0), kJudgeT + 5000);
    // Player 2's empty list: nothing happens.
    Car& second = Rig(1);
    // An arbitrary mark: it is still there afterwards, so an empty list leaves the old value
    // alone.
    second.m_NextLineNoteStart[0] = 77;
    second.FindNextLineNotes(0, -1);
    EXPECT_EQ(second.m_NextLineNoteStart[0], 77);
}

TEST_F(JudgementTest, SeededRolls) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // Seeding again with the same number makes the roll draw the very value r was computed
        // from, so each expected judgement is worked out from the same draw.
        platform::Srand(seed);
        const float r = static_cast<float>(platform::Rand()) / 32767.0f;
        platform::Srand(seed);
        EXPECT_EQ(RollJudgement(1.0f), r < 1.0f ? Judgement_Sync : Judgement_Bad);
        platform::Srand(seed);
        // At skill 0 the draw splits at 0.175 and 0.7, leaving the top 0.3 as BAD. That matches
        // the miss chance of 0.3 checked at the end of the test.
        const int expected = r < 0.175f ? Judgement_Great : (r < 0.7f ? Judgement_GoodEarly : Judgement_Bad);
        EXPECT_EQ(RollJudgement(0.0f), expected);
    }
    // A rival of skill 1 never misses; one of skill 0 misses steadily.
    Car& rival = m_Game->m_PlayerRigs[1];
    platform::Srand(7);
    int misses = 0;
    for (int i = 0; i < 1000; ++i) misses += rival.RollRivalJudgement(1.0f) == Judgement_Bad;
    EXPECT_EQ(misses, 0);
    for (int i = 0; i < 1000; ++i)
        if (rival.RollRivalJudgement(0.0f) == Judgement_Bad) {
            ++misses;
            ++rival.m_Judgements.m_Miss;
        }
    // The countdown runs n draws past its last miss, so a miss comes about every
    // 1 / 0.3 + 1 notes.
    EXPECT_NEAR(misses, 231, 25);
    EXPECT_FLOAT_EQ(RivalMissChance(0.0f), 0.3f);
    EXPECT_NEAR(RivalSkillFromMissChance(RivalMissChance(0.4f)), 0.4f, 1e-5f);
}

// A computer rig's share of a hit divides by the notes of the list it judges;
// a song without notes gives nothing rather than dividing by 0.
TEST_F(JudgementTest, RivalHitsStayFinite) {
    Add(kJudgeT, 0);
    Add(kJudgeT + 1000, 1, 5000);
    // A rig of its own outside the game's player rigs, so it lacks the ten notes the fixture sets
    // and has to count the song's.
    Car rival;
    rival.m_RigLevel = 2;
    rival.SetUpStats();
    rival.SyncClock(0, 0, 44100);
    rival.CountNotesOf(*m_Song, 0);
    EXPECT_EQ(rival.m_Judgements.m_Notes, 2);
    EXPECT_EQ(rival.m_Judgements.m_Holds, 1);
    rival.HitNote(NoteAt(0), Judgement_Sync, kJudgeT, m_Song->m_PlayerCommands[0][0].get());
    ASSERT_EQ(rival.m_SpeedEffects.size(), 1u);
    // Two notes make each worth 500 / 2 = 250, hold or not, and the effect is 0.4 of that for a
    // SYNCHRONIZED hit.
    EXPECT_FLOAT_EQ(rival.m_SpeedEffects[0].amount, 250.0f * 0.4f);
    NewSong();
    rival.CountNotesOf(*m_Song, 0);
    // The new song is empty, so the count is 0 and the share has to come out as 0, not as
    // infinity. The effect is still added, which is why there are now two.
    rival.HitNote(SongNote{}, Judgement_Sync, kJudgeT, nullptr);
    ASSERT_EQ(rival.m_SpeedEffects.size(), 2u);
    EXPECT_FLOAT_EQ(rival.m_SpeedEffects[1].amount, 0.0f);
    EXPECT_TRUE(std::isfinite(rival.m_Health));
}

// ---- Missed notes ----

TEST_F(JudgementTest, NotesAreMissedOnceTheyAreLateEnough) {
    Car& rig = m_Game->m_PlayerRigs[0];
    SongNote& note = Add(kJudgeT, 2, 0, &m_KeySound);
    rig.m_StreakHits = 4;
    // W = 0.2 s: missed once more than 0.1 s late.
    m_Game->CheckMissedNotes(kJudgeT + 4410, 20.0f);
    EXPECT_FALSE(note.m_Missed);
    m_Game->CheckMissedNotes(kJudgeT + 4411, 20.0f);
    EXPECT_TRUE(note.m_Missed);
    EXPECT_EQ(rig.m_Judgements.m_Miss, 1);
    EXPECT_EQ(rig.m_StreakHits, 0);
    EXPECT_EQ(rig.m_PossiblePoints, 10);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"player_miss_03"});
    const auto popups = Popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, &m_Game->m_MissText);
    EXPECT_FLOAT_EQ(popups[0].second, m_Game->JudgementPopupHeight(20.0f));
    // The missed note's keysound is remembered for its column, so an empty press there later on
    // can still sound it.
    EXPECT_EQ(m_Game->m_HitSoundTable[2].m_Instrument, &m_KeySound);
    EXPECT_EQ(m_Game->m_HitSoundTable[2].m_Voice, kEmptyPressVoice);
    // Once missed, never again.
    m_Game->CheckMissedNotes(kJudgeT + 8000, 20.0f);
    EXPECT_EQ(rig.m_Judgements.m_Miss, 1);

    // Past 2W + 1 s the walk never gets there; generous mode waits W/2 + E.
    NewSong();
    SongNote& old = Add(kJudgeT, 0);
    // The walk back ends at 2 x 0.2 + 1 = 1.4 s, so a note 1.41 s old is not reached and stays
    // unmarked.
    m_Game->CheckMissedNotes(kJudgeT + JudgeSeconds(1.41), 20.0f);
    EXPECT_FALSE(old.m_Missed);
    NewSong();
    g_JudgementWindows.lateExtension = 0.5f;
    SongNote& generous = Add(kJudgeT, 0);
    m_Game->CheckMissedNotes(kJudgeT + JudgeSeconds(0.6), 20.0f);
    EXPECT_FALSE(generous.m_Missed);
    m_Game->CheckMissedNotes(kJudgeT + JudgeSeconds(0.6) + 1, 20.0f);
    EXPECT_TRUE(generous.m_Missed);
}

// A press stamped in time may still wait with a busy input thread: no note is
// missed, and no hold dropped for want of its release, past the song time
// through which the input thread has handed its events over.
TEST_F(JudgementTest, NothingIsJudgedAbsentPastWhatTheInputThreadHandedOver) {
    SongNote& note = Add(kJudgeT, 2);
    // The clock is 8000 samples past the note, well beyond the 4410 allowed, but the input thread
    // has reported only up to 4410. A press in time may still arrive, so the note must wait.
    m_Game->CheckMissedNotes(kJudgeT + 8000, 20.0f, kJudgeT + 4410);
    EXPECT_FALSE(note.m_Missed);
    Press(2, kJudgeT + 3000);  // the press the thread then hands over, in time
    m_Game->CheckMissedNotes(kJudgeT + 9000, 20.0f, kJudgeT + 9000);
    EXPECT_TRUE(note.m_Hit);
    EXPECT_FALSE(note.m_Missed);
    NewSong();
    SongNote& unplayed = Add(kJudgeT, 2);
    m_Game->CheckMissedNotes(kJudgeT + 8000, 20.0f, kJudgeT + 4411);
    EXPECT_TRUE(unplayed.m_Missed);

    // A hold never let go: dropped past its end and the release window (H).
    const int64_t L = JudgeSeconds(1.0), H = JudgeSeconds(0.4);
    NewSong();
    Car& rig = m_Game->m_PlayerRigs[0];
    Add(kJudgeT, 0, L);
    Press(0, kJudgeT);
    ASSERT_TRUE(rig.m_ColumnSlots[0].active);
    // The three times are now, the step before, and how far input has been handed over. Now is
    // already 5000 samples past the hold's limit, but the third sits exactly on it, and only the
    // third decides: one sample more in the next call drops the hold.
    m_Game->CheckMissedHolds(kJudgeT + L + H + 5000, kJudgeT + L + H + 4999, kJudgeT + L + H);
    EXPECT_TRUE(rig.m_ColumnSlots[0].active);
    m_Game->CheckMissedHolds(kJudgeT + L + H + 5001, kJudgeT + L + H + 5000, kJudgeT + L + H + 1);
    EXPECT_FALSE(rig.m_ColumnSlots[0].active);
    EXPECT_EQ(rig.m_Judgements.m_HoldsDropped, 1);

    // A hold let go early: not dropped past the grace (G) while a re-grab may still
    // be on its way, and the re-grab then handed over keeps it.
    const int64_t G = JudgeSeconds(0.075), let = kJudgeT + JudgeSeconds(0.3), t = let + G + 3000;
    NewSong();
    Add(kJudgeT, 0, L);
    Press(0, kJudgeT);
    rig.SetInputStamp(0, let);
    // Now is 3000 samples past the grace, yet input is known only for the first 0.05 s after the
    // release, less than the 0.075 s grace. The press at 0.06 s then arrives in time and clears
    // the release before the next sweep.
    m_Game->CheckMissedHolds(t, t - 1, let + JudgeSeconds(0.05));
    EXPECT_TRUE(rig.m_ColumnSlots[0].active);
    Press(0, let + JudgeSeconds(0.06));
    m_Game->CheckMissedHolds(t + 1, t, t + 1);
    EXPECT_TRUE(rig.m_ColumnSlots[0].active);
    EXPECT_EQ(rig.m_Judgements.m_HoldsDropped, 0);
}

TEST_F(JudgementTest, UnplayableNotesAreExcludedOnce) {
    Car& rig = m_Game->m_PlayerRigs[0];
    Add(kJudgeT, 0);
    Add(kJudgeT + 10, 1, 4410);
    rig.m_NoteLockStart = 0;
    // The lock covers samples 0 to 44100000, so both notes fall inside it and cannot be hit.
    rig.m_NoteLockLength = 44100000;
    // The sweep passes the same two notes three times. A note is worth 10 points and a hold 3
    // more, so 10 + 10 + 3 = 23 are excluded, and m_Excluded keeps them from being added again.
    for (int i = 0; i < 3; ++i) m_Game->CheckMissedNotes(kJudgeT + JudgeSeconds(0.5) + i, 20.0f);
    EXPECT_EQ(rig.m_Judgements.m_ExcludedPoints, 23);
    EXPECT_EQ(rig.m_Judgements.m_Miss, 0);
    EXPECT_TRUE(NoteAt(0).m_Excluded);
}

TEST_F(JudgementTest, AnEvadedMissCountsSynchronizedSilently) {
    Car& rig = m_Game->m_PlayerRigs[0];
    rig.m_MissEvasionCooldown = 1.0f;
    SongNote& note = Add(kJudgeT, 0);
    m_Recorder->TakePlayNames();
    m_Game->CheckMissedNotes(kJudgeT + JudgeSeconds(0.2), 20.0f);
    // The note is marked missed even though the rig counts it as SYNCHRONIZED, which keeps later
    // sweeps from judging it again.
    EXPECT_TRUE(note.m_Missed);
    EXPECT_EQ(rig.m_Judgements.m_Sync, 1);
    EXPECT_EQ(rig.m_Judgements.m_Miss, 0);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"evade"});
    ASSERT_EQ(Popups().size(), 1u);
}

TEST_F(JudgementTest, NoMissesInTheseStates) {
    struct Case {
        const char* name;
        std::function<void(Game&)> set;
        int64_t t;
    };
    const Case cases[] = {
        {"t exactly 0", [](Game&) {}, 0},
        {"paused", [](Game& g) { g.m_Paused = true; }, kJudgeT + JudgeSeconds(0.2)},
        {"scrub-playing", [](Game& g) { g.m_ScrubPlaying = true; }, kJudgeT + JudgeSeconds(0.2)},
        {"restart pending", [](Game& g) { g.m_CheckpointFadeOut = true; }, kJudgeT + JudgeSeconds(0.2)},
        {"in the song editor",
         [](Game& g) {
             if (!g.m_SongEditor) g.m_SongEditor = std::make_unique<SongEditor>();
             g.m_CurrentEditor = g.m_SongEditor.get();
         },
         kJudgeT + JudgeSeconds(0.2)},
        {"within 44100 of the restart sample",
         [](Game& g) { g.m_CheckpointFadeInStart = kJudgeT + JudgeSeconds(0.2) - 44099; }, kJudgeT + JudgeSeconds(0.2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        m_Game->m_Paused = false;
        m_Game->m_ScrubPlaying = false;
        m_Game->m_CheckpointFadeOut = false;
        // Far enough back that no time used here lies within 44100 samples of it, so only the case
        // that sets it again is affected.
        m_Game->m_CheckpointFadeInStart = -8820000;
        m_Game->m_CurrentEditor = nullptr;
        // Each note is 0.2 s late, twice what is allowed, so it would be missed if the state did
        // not prevent it. For time 0 that takes a note before the song's start, at -8820.
        SongNote& note = Add(c.t == 0 ? -JudgeSeconds(0.2) : kJudgeT, 0);
        c.set(*m_Game);
        m_Game->CheckMissedNotes(c.t, 0.0f);
        EXPECT_FALSE(note.m_Missed);
    }
}

// With autoplay the late window is 0: a note is judged as soon as it is due.
TEST_F(JudgementTest, AutoplayJudgesEachNoteWhenItIsDue) {
    Car& rig = m_Game->m_PlayerRigs[0];
    SongNote& note = Add(kJudgeT, 0);
    g_AutoPlay = true;
    // The comparison is strict: on the note's own sample nothing happens yet, and one sample later
    // it is hit as SYNCHRONIZED.
    m_Game->CheckMissedNotes(kJudgeT, 20.0f);
    EXPECT_FALSE(note.m_Hit);
    m_Game->CheckMissedNotes(kJudgeT + 1, 20.0f);
    EXPECT_TRUE(note.m_Hit);
    EXPECT_EQ(note.m_Judgement, Judgement_Sync);
    EXPECT_EQ(rig.m_Judgements.m_Sync, 1);
    EXPECT_EQ(rig.m_Combo, 1);
}

// ---- Holds ----

TEST_F(JudgementTest, HoldVerdicts) {
    const int64_t L = JudgeSeconds(1.0);
    const int64_t H = JudgeSeconds(0.4);
    struct Case {
        const char* name;
        bool generous;
        bool mouse;
        int64_t holdLength;
        int64_t release;  // from the note, -1 never
        int64_t check;    // from the note
        int kept, dropped;
    };
    // A hold never let go is dropped once it is more than 0.4 s, or 17640 samples, past its end,
    // except in generous mode, which keeps it. After an early release the grace is 0.075 s, so
    // 3307 samples are still within it and 3308 are not. A mouse hold gets half its own length
    // instead: 11025 samples for half a second, 22050 for a full one.
    const Case cases[] = {
        {"never let go, at the end plus H", false, false, L, -1, L + H, 0, 0},
        {"never let go, past it", false, false, L, -1, L + H + 1, 0, 1},
        {"never let go, generous", true, false, L, -1, L + H + 1, 1, 0},
        {"released at the end", false, false, L, L, L + 100, 1, 0},
        {"released early, within the grace", false, false, L, L / 2, L / 2 + 3307, 0, 0},
        {"released early, past the grace", false, false, L, L / 2, L / 2 + 3308, 0, 1},
        {"mouse, half a second, 0.25 s grace", false, true, L / 2, 1000, 1000 + 11026, 0, 1},
        {"mouse, half a second, within", false, true, L / 2, 1000, 1000 + 11025, 0, 0},
        {"mouse, one second, 0.5 s grace", false, true, L, 1000, 1000 + 22050, 0, 0},
        {"mouse, one second, past", false, true, L, 1000, 1000 + 22051, 0, 1},
        {"released at the end, past the grace too", false, false, L, L - 4000, L + 100, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        m_Game->m_AccessibleTimingMode = c.generous;
        Car& rig = m_Game->m_PlayerRigs[0];
        Add(kJudgeT, 0, c.holdLength, &m_KeySound);
        Press(0, kJudgeT, 0, c.mouse);
        ASSERT_TRUE(rig.m_ColumnSlots[0].active);
        if (c.release >= 0) rig.SetInputStamp(0, kJudgeT + c.release);
        // The press has its own events, sounds and popup. All three are emptied here, so that what
        // is found below comes from the verdict on the hold.
        AudioEvents();
        m_Recorder->TakePlayNames();
        ClearParticles();
        m_Game->CheckMissedHolds(kJudgeT + c.check, kJudgeT + c.check - 1);
        EXPECT_EQ(rig.m_Judgements.m_HoldsKept, c.kept);
        EXPECT_EQ(rig.m_Judgements.m_HoldsDropped, c.dropped);
        // The slot stays active exactly as long as there is no verdict, so a hold cannot be judged
        // again by the next sweep.
        EXPECT_EQ(rig.m_ColumnSlots[0].active, c.kept + c.dropped == 0);
        if (c.dropped) {
            // One player: the keysound stops; the popup says TOO LATE.
            EXPECT_EQ(AudioEvents(), std::vector<int32_t>{Event_StopInstrument});
            const auto popups = Popups();
            ASSERT_EQ(popups.size(), 1u);
            EXPECT_EQ(popups[0].first, &m_Game->m_TooLateText);
            EXPECT_FLOAT_EQ(popups[0].second, 0.6f);
            // (The sync hit's colour-combo power is cancelled by the miss too.)
            const std::vector<std::string> plays = m_Recorder->TakePlayNames();
            EXPECT_NE(std::find(plays.begin(), plays.end(), "player_miss_03"), plays.end());
        }
    }
}

// Two players: a dropped hold leaves its sound alone.
TEST_F(JudgementTest, TwoPlayersKeepTheHeldSound) {
    m_Game->m_NumPlayers = 2;
    Rig(1);
    Add(kJudgeT, 0, JudgeSeconds(1.0), &m_KeySound);
    Press(0, kJudgeT);
    AudioEvents();
    // The hold is never let go, and 1.5 s is past its limit of 1.0 + 0.4 s, so it is dropped just
    // as it would be for one player; only the stop event is missing.
    m_Game->CheckMissedHolds(kJudgeT + JudgeSeconds(1.5), kJudgeT + JudgeSeconds(1.5) - 1);
    EXPECT_EQ(m_Game->m_PlayerRigs[0].m_Judgements.m_HoldsDropped, 1);
    EXPECT_TRUE(AudioEvents().empty());
}

// A line hold whose partner line was held more than a tenth of it is dropped;
// every line hold counts its partner's time, not only a mouse-started one.
TEST_F(JudgementTest, ALineHoldHeldWithItsPartnerIsDropped) {
    Car& rig = m_Game->m_PlayerRigs[0];
    const int64_t L = JudgeSeconds(1.0);
    Add(kJudgeT, 5, L);
    Press(5, kJudgeT);
    ASSERT_TRUE(rig.m_ColumnSlots[5].active);
    EXPECT_FALSE(rig.m_ColumnSlots[5].note.m_FromMouse);
    rig.SetButtonHeld(6, true);
    int64_t t = kJudgeT;
    // Each step adds the 735 samples since the last one to the time the partner was held. Six
    // steps make 4410, exactly a tenth of the 44100-sample hold and still allowed; the seventh
    // brings 5145 and drops it.
    for (int i = 0; i < 6 && rig.m_ColumnSlots[5].active; ++i, t += 735) m_Game->CheckMissedHolds(t + 735, t);
    EXPECT_EQ(rig.m_ColumnSlots[5].pairedHeld, 735 * 6);
    EXPECT_TRUE(rig.m_ColumnSlots[5].active);
    m_Game->CheckMissedHolds(t + 735, t);
    EXPECT_FALSE(rig.m_ColumnSlots[5].active);
    EXPECT_EQ(rig.m_Judgements.m_HoldsDropped, 1);
}

// ---- Lanes ----

namespace {

// A steering lane from beat 20 to 24 with its boost lane note.
void AddJudgementLane(Song& song, SongNote& laneNote) {
    // At 120 BPM the four beats last 2 s, the length the tests give the lane note, so the lane and
    // its hold end together.
    song.m_SteeringLanes[0].m_Nodes.emplace_back(Position(20.0f), Song::SteeringLanes(1, laneNote));
    song.m_SteeringLanes[0].m_Nodes.emplace_back(Position(24.0f), Song::SteeringLanes(0, SongNote{}));
}

}  // namespace

TEST_F(JudgementTest, ALaneIsLostOnceWhenSteeringOffIt) {
    Car& rig = m_Game->m_PlayerRigs[0];
    SongNote& lane = Add(kJudgeT, 9, JudgeSeconds(2.0), &m_Music);
    AddJudgementLane(*m_Song, lane);
    // The lane is taken up last, after the checks for a loss and for completion. A rig that is off
    // the lane when it begins therefore has it active after the first step and loses it in the
    // second.
    auto iterate = [&](int64_t t) {
        m_Game->CheckMissedLaneThings(t);
        m_Game->CheckCompletedLanes(t);
        m_Game->UpdateCurrentBoostLanes(t);
    };
    rig.m_Lateral = {0, 0.0f, 6.0f};  // 6 units off the middle
    iterate(kJudgeT + 100);
    EXPECT_TRUE(rig.m_LaneActive);
    EXPECT_EQ(rig.m_LaneNote.m_ButtonType, 9);
    iterate(kJudgeT + 200);
    EXPECT_FALSE(rig.m_LaneActive);
    EXPECT_EQ(rig.m_Judgements.m_LaneMisses, 1);
    EXPECT_EQ(rig.m_Judgements.m_HoldsDropped, 1);
    // What is remembered is the beat on which the lost lane began. The steps below run a second
    // past its end and find neither a second loss nor a completion.
    EXPECT_FLOAT_EQ(rig.m_LastLaneMissPosition.value, 20.0f);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"player_miss_03"});
    for (int64_t t = kJudgeT + 300; t < kJudgeT + JudgeSeconds(3.0); t += 735) iterate(t);
    EXPECT_EQ(rig.m_Judgements.m_LaneMisses, 1);
    EXPECT_EQ(rig.m_Judgements.m_HoldsKept, 0);
}

TEST_F(JudgementTest, ALaneHeldToItsEndIsCompleted) {
    Car& rig = m_Game->m_PlayerRigs[0];
    SongNote& lane = Add(kJudgeT, 9, JudgeSeconds(2.0), &m_Music);
    AddJudgementLane(*m_Song, lane);
    // One unit off the middle still counts as on the lane, unlike the 6 units in the test above.
    rig.m_Lateral = {0, 0.0f, 1.0f};
    for (int64_t t = kJudgeT + 100; t < kJudgeT + JudgeSeconds(3.0); t += 735) {
        m_Game->CheckMissedLaneThings(t);
        m_Game->CheckCompletedLanes(t);
        m_Game->UpdateCurrentBoostLanes(t);
    }
    // A player's completed lane marks the song's own note, and it counts both as a SYNCHRONIZED
    // note and as a kept hold.
    EXPECT_EQ(lane.m_Judgement, Judgement_Sync);
    EXPECT_EQ(rig.m_Judgements.m_HoldsKept, 1);
    EXPECT_EQ(rig.m_Judgements.m_Sync, 1);
    EXPECT_EQ(rig.m_Combo, 1);
    EXPECT_GE(rig.m_LaneCompletionTime, kJudgeT + JudgeSeconds(2.0));
}

// A computer rig leaves the note unmarked: its lane still counts only once.
TEST_F(JudgementTest, ARivalCompletesItsLaneOnce) {
    // Switched off so that the player's rig does not complete the lane as well and mark its note.
    m_Game->m_PlayerRigs[0].m_Active = false;
    SongNote& lane = Add(kJudgeT, 9, JudgeSeconds(2.0), &m_Music);
    AddJudgementLane(*m_Song, lane);
    // Nothing hands this rig to the game: the sweeps below reach it all the same, so it has to
    // stay alive while they run.
    Car rival;
    rival.SyncClock(0, 0, 44100);
    for (int64_t t = kJudgeT + 100; t < kJudgeT + JudgeSeconds(3.0); t += 735) {
        m_Game->CheckMissedLaneThings(t);
        m_Game->CheckCompletedLanes(t);
        m_Game->UpdateCurrentBoostLanes(t);
    }
    EXPECT_EQ(lane.m_Judgement, Judgement_None);
    EXPECT_EQ(rival.m_Judgements.m_HoldsKept, 1);
    EXPECT_EQ(rival.m_Judgements.m_Sync, 1);
    EXPECT_FALSE(rival.m_LaneActive);
}

// ---- Bad input ----

TEST_F(JudgementTest, AccuracyAndEmptyLists) {
    JudgementCounts c;
    EXPECT_EQ(c.GetAccuracy(), 0.0f);  // nothing to divide by
    c.m_Notes = 10;
    c.m_Holds = 2;
    c.m_Sync = 10;
    c.m_HoldsKept = 2;
    EXPECT_FLOAT_EQ(c.GetAccuracy(), 1.0f);
    c.m_Bad = 1;
    // A note is worth 10 points and a hold 3, so the most is 10 x 10 + 2 x 3 = 106. The single BAD
    // takes 5 away, leaving 101.
    EXPECT_FLOAT_EQ(c.GetAccuracy(), 101.0f / 106.0f);
    // Without a current song the accuracy is 0 whatever the counts say. The pointer is put back
    // because the sweeps below need the song.
    t_CurrentSong = nullptr;
    EXPECT_EQ(c.GetAccuracy(), 0.0f);
    t_CurrentSong = m_Song.get();

    // Player 2's empty list; a cursor past the end is taken as the last command.
    m_Game->m_NumPlayers = 2;
    Rig(1);
    SongNote& note = Add(kJudgeT, 0);
    // The list has a single command, so 50 is far outside it; the note below must still be found
    // and missed.
    m_Game->m_CommandCursor = 50;
    m_Game->CheckMissedNotes(kJudgeT + JudgeSeconds(0.2), 20.0f);
    m_Game->CheckMissedHolds(kJudgeT + JudgeSeconds(0.2), kJudgeT);
    EXPECT_TRUE(note.m_Missed);
    EXPECT_EQ(m_Game->m_PlayerRigs[1].m_Judgements.m_Miss, 0);
    // A lane note with no command found: nothing.
    Car& rig = m_Game->m_PlayerRigs[1];
    // The rig holds a lane note although its player's list has no command at that time. Long after
    // the lane would have ended it must not count as kept.
    rig.m_LaneNote.m_Instrument = &m_Music;
    rig.m_LaneNote.m_NoteTime = kJudgeT;
    m_Game->CheckCompletedLanes(kJudgeT + JudgeSeconds(5.0));
    EXPECT_EQ(rig.m_Judgements.m_HoldsKept, 0);
}
