#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "campaign/MissionNode.h"
#include "song/CommandTestSupport.h"
#include "support/LogCapture.h"

namespace {

std::vector<float> SliceValues(const Instrument* instrument) {
    std::vector<float> values;
    for (const Position& p : instrument->m_Slices) values.push_back(p.value);
    return values;
}

std::vector<int> Types(const SongCommand& command) {
    std::vector<int> types;
    for (const SongNote& n : command.m_Notes) types.push_back(n.m_ButtonType);
    return types;
}

}  // namespace

using GenerateCommandsTest = CommandTest;

TEST_F(GenerateCommandsTest, APatternNoteSlicesEveryInstrumentSoundingThere) {
    Instrument* a = AddInstrument("a", 8.0f);
    Instrument* b = AddInstrument("b", 8.0f);
    Instrument* keys = AddInstrument("keys", 8.0f, true, {0.0f, 0.5f});
    AddNote(a, 0.0f, 0);
    AddNote(b, 0.0f, 1, 0.5f);
    AddNote(keys, 0.0f, 2);
    AddButton(0, 2.0f, 0);

    for (int pass = 0; pass < 2; ++pass) {  // a rebuild leaves each slice value once
        Generate();
        EXPECT_EQ(SliceValues(a), (std::vector<float>{0.0f, 2.0f}));
        EXPECT_EQ(SliceValues(b), (std::vector<float>{0.0f, 2.0f}));
        EXPECT_EQ(SliceValues(keys), (std::vector<float>{0.0f, 0.5f}));
    }
    ASSERT_EQ(Commands().size(), 3u);
    SongCommand* at2 = CommandAt(2 * kSecond);
    ASSERT_NE(at2, nullptr);
    ASSERT_EQ(at2->m_Notes.size(), 2u);
    for (const SongNote& n : at2->m_Notes) {
        // Only the note of its own channel is the one to hit.
        EXPECT_EQ(n.m_ButtonType, n.m_Instrument == a ? 0 : -1);
        EXPECT_EQ(n.m_PlayPosition, 2 * kSecond);
        EXPECT_EQ(n.m_SliceStart, 2 * kSecond);
        EXPECT_EQ(n.m_End, kSongNoteEndOfSample);
        EXPECT_EQ(n.m_Command, at2);
        EXPECT_EQ(n.m_NoteTime, 2 * kSecond);
    }
    EXPECT_EQ(at2->m_NoteCount, 1);
    const SongCommand& at0 = *Commands()[0];
    ASSERT_EQ(at0.m_Notes.size(), 3u);
    EXPECT_EQ(at0.m_Notes[0].m_End, 2 * kSecond);  // a's first slice ends where the next begins
    EXPECT_EQ(at0.m_Notes[1].m_Voice, 1);
    EXPECT_FLOAT_EQ(at0.m_Notes[1].m_Volume, 0.5f);
    EXPECT_NE(CommandAt(kSecond / 2), nullptr);  // the keysound's own second slice
    EXPECT_EQ(m_Game->m_MusicEndSample, 8 * kSecond);
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, 1);
}

TEST_F(GenerateCommandsTest, TypesPerCommand) {
    struct Case {
        std::vector<int> buttons;  // all at beat 1
        std::vector<int> types;    // of the command's notes, in order
        int noteCount;
    };
    const Case cases[] = {
        {{0, 0}, {0}, 1},               // the same note twice is one note
        {{0, 1}, {0, 1}, 2},            // a chord
        {{5, 6}, {-1, 6}, 1},           // both orange lines: the inner (right) one
        {{6, 5}, {6, -1}, 1},
        {{7, 8}, {7, -1}, 1},           // both blue lines: the inner (left) one
        {{1, 2, 4}, {4, 1, 2}, 3},      // the wide note leads
        {{1, 4, 2, 4}, {4, 1, 2, -1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.buttons));
        NewSong();
        AddNote(AddInstrument("music", 4.0f), 0.0f);
        for (int type : c.buttons) AddButton(type, 1.0f);
        Generate();
        SongCommand* command = CommandAt(kSecond);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(Types(*command), c.types);
        EXPECT_EQ(command->m_NoteCount, c.noteCount);
        EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, c.noteCount);
    }
}

TEST_F(GenerateCommandsTest, Holds) {
    struct Note {
        int type;
        float beat;
        float hold;
    };
    struct Case {
        const char* name;
        std::vector<Note> notes;
        int gameMode;
        bool disableSimultaneous;
        std::vector<std::pair<int, int64_t>> expected;  // (type, hold) of the playable notes in order
    };
    const Case cases[] = {
        {"a note inside a hold of its column is dropped", {{0, 1, 2}, {0, 2, 0}}, 0, false, {{0, 2 * kSecond}}},
        {"one at the hold's end stays; the hold ends 1102 samples before it",
         {{0, 1, 1}, {0, 2, 0}}, 0, false, {{0, kSecond - 1102}, {0, 0}}},
        {"a note of another column inside the hold stays", {{0, 1, 1}, {1, 1.5f, 0}}, 0, false, {{0, kSecond}, {1, 0}}},
        {"a line hold ends where the other line of its colour begins",
         {{6, 1, 1}, {5, 1.5f, 0}}, 0, false, {{6, kSecond / 2}, {5, 0}}},
        {"heard holds last at least 6000 samples, steering holds as they are",
         {{0, 1, 0.125f}, {9, 3, 0.125f}}, 2, false, {{0, 6000}, {9, 5512}}},
        {"a steering note without a hold gives nothing", {{9, 1, 0}, {1, 2, 0}}, 0, false, {{1, 0}}},
        {"without simultaneous notes only steering holds stay",
         {{0, 1, 1}, {7, 3, 0.5f}, {9, 5, 1}}, 0, true, {{0, 0}, {7, 0}, {9, kSecond}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        m_Game->m_GameMode = c.gameMode;
        m_Game->m_DisableSimultaneousNotes = c.disableSimultaneous;
        AddNote(AddInstrument("music", 10.0f), 0.0f);
        for (const Note& n : c.notes) AddButton(n.type, n.beat, 0, n.hold);
        Generate();
        std::vector<std::pair<int, int64_t>> got;
        for (const SongNote* n : Playable()) got.emplace_back(n->m_ButtonType, n->m_HoldLength);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(GenerateCommandsTest, HoldTrimmingComparesScaledTimes) {
    // At double speed command times are halved for the comparison while hold
    // lengths are not: the 1 s hold from beat 1 reaches beat 3, so the note at
    // 2.5 is dropped and the one at 3 ends the hold 1102 samples early.
    m_Game->m_PlaybackRateScale = 2.0f;
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(0, 1.0f, 0, 1.0f);
    AddButton(0, 2.5f);
    AddButton(0, 3.0f);
    Generate();
    const auto notes = Playable();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->m_HoldLength, kSecond - 1102);
    EXPECT_EQ(notes[1]->m_NoteTime, 3 * kSecond);
}

TEST_F(GenerateCommandsTest, ZigZagLanes) {
    AddNote(AddInstrument("music", 30.0f), 0.0f);
    Button& first = AddButton(5, 1.0f);
    first.m_ZigZagStartOffset = 0.5f;
    first.m_ZigZagMagnitude = 1.0f;
    AddButton(6, 2.0f).m_ZigZagMagnitude = 2.0f;
    Button& late = AddButton(5, 10.0f);  // 8 s after the last one
    late.m_ZigZagStartOffset = -1.0f;
    late.m_ZigZagMagnitude = 0.5f;
    Button& blue = AddButton(8, 3.0f);
    blue.m_ZigZagMagnitude = 1.0f;
    AddButton(7, 4.0f).m_ZigZagMagnitude = 1.5f;

    struct Expect {
        float beat;
        float start, end;
    };
    const float c0 = -5.332f + 0.5f * 2.666f;
    const float c1 = c0 - 2.666f;
    const float c2 = c1 + 2.0f * 2.666f;
    for (bool limit : {false, true}) {
        SCOPED_TRACE(limit ? "limited connectors" : "unlimited connectors");
        m_Entry->m_LimitZigZagConnectorLength = limit;
        Generate();
        const float lateStart = limit ? -5.332f - 2.666f : c2;
        const Expect expects[] = {
            {1.0f, c0, c1},
            {2.0f, c1, c2},
            {3.0f, 5.332f, 5.332f + 2.666f},
            {4.0f, 5.332f + 2.666f, 5.332f + 2.666f - 1.5f * 2.666f},
            {10.0f, lateStart, lateStart - 0.5f * 2.666f},
        };
        for (const Expect& e : expects) {
            auto it = std::find_if(Pattern().begin(), Pattern().end(),
                                   [&](const Button& b) { return b.m_Position.value == e.beat; });
            ASSERT_NE(it, Pattern().end());
            EXPECT_NEAR(it->m_ZigZagLanes[0][0], e.start, 1e-4) << e.beat;
            EXPECT_NEAR(it->m_ZigZagLanes[0][1], e.end, 1e-4) << e.beat;
            EXPECT_FLOAT_EQ(it->m_ZigZagLanes[0][2], std::min(e.start, e.end)) << e.beat;
            EXPECT_FLOAT_EQ(it->m_ZigZagLanes[0][3], std::max(e.start, e.end)) << e.beat;
        }
        // Chains: the orange one splits at the 8 s gap only with the limit.
        std::vector<std::tuple<float, bool, bool>> chains;
        for (auto& c : Commands())
            for (const SongNote& n : c->m_Notes)
                if (n.m_ButtonType >= 5) chains.emplace_back(c->m_Position.value, n.m_StartOfZigZag, n.m_EndOfZigZag);
        const std::vector<std::tuple<float, bool, bool>> expected = {
            {1.0f, true, false}, {2.0f, false, limit}, {3.0f, true, false}, {4.0f, false, true}, {10.0f, limit, true}};
        EXPECT_EQ(chains, expected);
        // The note copies the player's lane block.
        EXPECT_NEAR(CommandAt(kSecond)->m_Notes[0].m_PlayerBlock[1], c1, 1e-4);
    }
}

TEST_F(GenerateCommandsTest, LineNotesThatNoSliceSoundsKeepNoLanes) {
    AddNote(AddInstrument("music", 30.0f), 0.0f, 0);
    AddButton(5, 1.0f, 3).m_ZigZagMagnitude = 1.0f;  // channel 3 sounds nowhere
    Generate();
    for (float v : Pattern()[0].m_ZigZagLanes[0]) EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(Playable().empty());
}

TEST_F(GenerateCommandsTest, TheSongEndMadeAgainOnARestartReachesTheRenderThreadWhole) {
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(0, 4.0f);
    Generate();
    const int64_t commandsEnd = m_Game->m_SongEndSample;
    m_Entry->m_EndOfTrackPosition = Position(8.0f);
    std::atomic<bool> done{false};
    std::set<int64_t> seen;
    std::thread render([&] {
        while (!done.load()) seen.insert(m_Game->m_SongEndSample);
    });
    for (int i = 0; i < 50; ++i) Generate();
    done = true;
    render.join();
    // The commands' end, then the entry's.
    for (int64_t end : seen) EXPECT_TRUE(end == 0 || end == commandsEnd || end == 8 * kSecond) << end;
    EXPECT_EQ(m_Game->m_SongEndSample, 8 * kSecond);
}

TEST_F(GenerateCommandsTest, SongEndAndFirstNoteTime) {
    Instrument* music = AddInstrument("music", 10.0f);
    Instrument* crash = AddInstrument("crash", 1.0f, true);
    AddNote(music, 0.0f);
    AddNote(crash, 6.0f, 1);
    AddButton(0, 4.0f);
    Generate();
    EXPECT_EQ(m_Game->m_SongEndSample, 6 * kSecond);  // the last command holding any note
    EXPECT_EQ(m_Game->m_FirstNoteSample, 4 * kSecond);
    EXPECT_EQ(m_Game->m_MusicEndSample, 10 * kSecond);

    m_Entry->m_EndOfTrackPosition = Position(8.0f);
    Generate();
    EXPECT_EQ(m_Game->m_SongEndSample, 8 * kSecond);

    // Two players: the later of their first notes.
    m_Entry->m_EndOfTrackPosition = Position(0.0f);
    m_Game->m_NumPlayers = 2;
    m_Game->m_PlayerCars[1].m_RigLevel = 1;
    AddButton(2, 5.0f, 0, 0.0f, 1);
    Generate();
    EXPECT_EQ(m_Game->m_FirstNoteSample, 5 * kSecond);
}

TEST_F(GenerateCommandsTest, EditingListsStayUntilForced) {
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(0, 1.0f);
    Generate(true, false);
    EXPECT_EQ(DrainSnapshots(), 1);
    AddButton(1, 2.0f);
    Generate(true, false);  // current for editing: nothing happens
    EXPECT_EQ(DrainSnapshots(), 0);
    EXPECT_EQ(Playable().size(), 1u);
    Generate(true, true);
    EXPECT_EQ(DrainSnapshots(), 1);
    EXPECT_EQ(Playable().size(), 2u);
    Generate(false, false);
    Generate(false, false);  // not for editing: always rebuilt
    EXPECT_EQ(DrainSnapshots(), 2);
    EXPECT_FALSE(m_Song->m_CommandsForEditing);
}

TEST_F(GenerateCommandsTest, TwoPlayersGetTheSlicesOfTheirOwnPattern) {
    Instrument* music = AddInstrument("music", 10.0f);
    AddNote(music, 0.0f);
    AddButton(0, 1.0f, 0, 0.5f, 0);
    AddButton(1, 2.0f, 0, 0.5f, 3);
    AddButton(2, 3.0f, 0, 0.5f, 3);
    m_Game->m_NumPlayers = 2;
    m_Game->m_PlayerCars[1].m_RigLevel = 3;
    m_Entry->m_HoldCount[0] = 55;
    m_Entry->m_HoldCount[3] = 77;
    Generate();
    auto times = [this](int player) {
        std::vector<int64_t> out;
        for (auto& c : Commands(player)) out.push_back(c->m_Time);
        return out;
    };
    // The alignment makes both lists step for step: empty commands fill the gaps.
    EXPECT_EQ(times(0), (std::vector<int64_t>{0, kSecond, 2 * kSecond, 3 * kSecond}));
    EXPECT_EQ(times(1), (std::vector<int64_t>{0, kSecond, 2 * kSecond, 3 * kSecond}));
    EXPECT_TRUE(Commands(0)[2]->m_Notes.empty());
    EXPECT_TRUE(Commands(0)[3]->m_Notes.empty());
    EXPECT_TRUE(Commands(1)[1]->m_Notes.empty());
    EXPECT_EQ(SliceValues(music), (std::vector<float>{0.0f, 2.0f, 3.0f}));  // the last generation's
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Holds, 1);
    EXPECT_EQ(m_Game->m_PlayerCars[1].m_Judgements.m_Holds, 2);
    // Only player 0 writes the entry's counts.
    EXPECT_EQ(m_Entry->m_HoldCount[0], 1);
    EXPECT_EQ(m_Entry->m_HoldCount[3], 77);
}

TEST_F(GenerateCommandsTest, EntryCountsRatingAndHash) {
    AddNote(AddInstrument("music", 20.0f), 0.0f);
    for (int i = 0; i < 10; ++i) AddButton(i % 4, 1.0f + i, 0, i == 0 ? 0.5f : 0.0f);
    m_Entry->m_Rating[0] = 12.0f;
    Generate();
    EXPECT_EQ(m_Entry->m_HoldCount[0], 1);
    EXPECT_EQ(m_Entry->m_ButtonCount[0], 0);     // not a user track: counts from the catalogue
    EXPECT_FLOAT_EQ(m_Entry->m_Rating[0], 12.0f);
    const uint64_t hash = m_Entry->m_ButtonPatternHash[0];
    EXPECT_NE(hash, 0u);
    EXPECT_EQ(hash >> 15 & 1, 0u);  // four 15-bit draws
    Generate();
    EXPECT_EQ(m_Entry->m_ButtonPatternHash[0], hash);  // once set, it stays

    m_Entry->m_IsUgc = true;
    Generate();
    EXPECT_EQ(m_Entry->m_ButtonCount[0], 10);
    EXPECT_GT(m_Entry->m_Rating[0], 5.0f);
    EXPECT_NEAR(m_Entry->m_Rating[0], m_Song->ComputeRating(0), 1e-5);
}

// A user track's load writes its entry's rating and count while the render thread
// draws that entry's card on the loading screen.
TEST_F(GenerateCommandsTest, AUserTracksCountsAreWrittenWhileItsCardIsDrawn) {
    AddNote(AddInstrument("music", 20.0f), 0.0f);
    for (int i = 0; i < 10; ++i) AddButton(i % 4, 1.0f + i, 0, 0.0f);
    m_Entry->m_IsUgc = true;
    std::atomic<bool> done{false};
    std::thread card([&] {
        float sum = 0.0f;
        while (!done.load()) sum += m_Entry->GetRating(0) + static_cast<float>(m_Entry->GetNoteCount(0));
        EXPECT_GE(sum, 0.0f);
    });
    for (int i = 0; i < 5; ++i) Generate();
    done = true;
    card.join();
    EXPECT_EQ(m_Entry->GetNoteCount(0), 10);
}

TEST_F(GenerateCommandsTest, AccessibleModesFallBackToTheStandardList) {
    // Both notes in a response half (sections of 2 beats at 60 BPM), so both stay in play.
    AddNote(AddInstrument("music", 20.0f), 0.0f);
    AddButton(0, 10.0f);
    AddButton(1, 11.0f);
    m_Game->m_GameMode = 1;
    Generate();
    EXPECT_EQ(Playable().size(), 2u);
    ASSERT_NE(m_Song->GetPattern(0, 1, 0), nullptr);
    EXPECT_EQ(m_Song->GetPattern(0, 1, 0)->size(), 2u);  // copied into the mode's own slot

    // A visible-cue player without a list plays the audible-cue list.
    NewSong();
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(3, 1.0f, 0, 0.0f, 0, 2);
    m_Game->m_GameMode = 0;
    Generate();
    ASSERT_EQ(Playable().size(), 1u);
    EXPECT_EQ(Playable()[0]->m_ButtonType, 3);
}

TEST_F(GenerateCommandsTest, BadInputLeavesValidLists) {
    testsupport::LogCapture log;
    // An empty pattern: music only, totals 0.
    Instrument* music = AddInstrument("music", 10.0f);
    AddNote(music, 0.0f);
    Pattern();
    Generate();
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_TRUE(Playable().empty());
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, 0);
    EXPECT_EQ(m_Game->m_FirstNoteSample, 0);

    // Notes that can never be played, counted in one log line.
    AddButton(0, -1.0f);                // before the song
    AddButton(1, 1.0f, 7);              // no instrument note on channel 7
    AddButton(9, 2.0f);                 // a steering note without a hold
    AddButton(12, 3.0f);                // no such note type
    AddButton(2, 4.0f);                 // fine
    Generate();
    ASSERT_EQ(Playable().size(), 1u);
    EXPECT_NE(log.Text().find("Note generation: 4 note(s) of player 0's list give no playable note"),
              std::string::npos);

    // An instrument without a sample and the "stop" instrument: no slices from
    // the pattern, a music note per slice, the music end unchanged.
    NewSong();
    Instrument* silent = AddInstrument("silent", 0.0f);
    AddNote(silent, 0.0f);
    AddNote(AddInstrument("music", 2.0f), 0.0f, 1);
    m_Game->m_StopInstrument = std::make_unique<Instrument>("", "", nullptr, true);
    m_Game->m_StopInstrument->m_Slices.emplace_back(0.0f);
    AddNote(m_Game->m_StopInstrument.get(), 0.0f, 2);
    AddButton(0, 0.0f, 0);  // at the start of every note: slices none of them
    Generate();
    Generate();
    EXPECT_EQ(SliceValues(silent), (std::vector<float>{0.0f}));
    EXPECT_EQ(SliceValues(m_Game->m_StopInstrument.get()), (std::vector<float>{0.0f}));
    EXPECT_EQ(m_Game->m_MusicEndSample, 2 * kSecond);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0]->m_Notes.size(), 3u);
    m_Song.reset();
    m_Game->m_StopInstrument.reset();

    // A game mode without a generator: no commands for that player.
    NewSong();
    AddNote(AddInstrument("music", 2.0f), 0.0f);
    AddButton(0, 1.0f);
    Generate();
    EXPECT_FALSE(Commands().empty());
    m_Game->m_GameMode = 3;
    Generate();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, 0);
}

TEST_F(GenerateCommandsTest, AChannelSoundsOneInstrumentNoteAtATime) {
    Instrument* pad = AddInstrument("pad", 10.0f, true, {0.0f, 2.0f, 4.0f});
    AddNote(pad, 0.0f, 0);
    AddNote(pad, 3.0f, 0);  // cuts the first note's slice at beat 4
    Generate();
    std::vector<std::pair<int64_t, size_t>> got;
    for (auto& c : Commands()) got.emplace_back(c->m_Time, c->m_Notes.size());
    const std::vector<std::pair<int64_t, size_t>> expected = {
        {0, 1}, {2 * kSecond, 1}, {3 * kSecond, 1}, {4 * kSecond, 0}, {5 * kSecond, 1}, {7 * kSecond, 1}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(m_Game->m_MusicEndSample, 13 * kSecond);
}

TEST_F(GenerateCommandsTest, MissionLanesAreShuffledAfterGeneration) {
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(0, 1.0f);
    AddButton(7, 2.0f);
    MissionNode mission;
    mission.m_Modifiers = {15};
    t_CurrentMission = &mission;
    Generate();
    const auto notes = Playable();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->m_ButtonType, 5);
    EXPECT_EQ(notes[1]->m_ButtonType, 2);
}

TEST_F(GenerateCommandsTest, TheMixerGetsAnEqualDeepCopy) {
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(0, 1.0f, 0, 0.5f);
    AddButton(4, 2.0f);
    Generate();
    std::unique_ptr<CommandSnapshot> snapshot = TakeCommandSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(TakeCommandSnapshot());
    const auto& copy = snapshot->m_PlayerCommands[0];
    ASSERT_EQ(copy.size(), Commands().size());
    for (size_t i = 0; i < copy.size(); ++i) {
        const SongCommand& a = *Commands()[i];
        const SongCommand& b = *copy[i];
        EXPECT_NE(&a, &b);
        EXPECT_EQ(b.m_Time, a.m_Time);
        EXPECT_EQ(b.m_Position, a.m_Position);
        EXPECT_EQ(b.m_NoteCount, a.m_NoteCount);
        ASSERT_EQ(b.m_Notes.size(), a.m_Notes.size());
        for (size_t k = 0; k < a.m_Notes.size(); ++k) {
            EXPECT_EQ(b.m_Notes[k].m_ButtonType, a.m_Notes[k].m_ButtonType);
            EXPECT_EQ(b.m_Notes[k].m_HoldLength, a.m_Notes[k].m_HoldLength);
            EXPECT_EQ(b.m_Notes[k].m_Instrument, a.m_Notes[k].m_Instrument);
            EXPECT_EQ(b.m_Notes[k].m_Command, &b);  // its own command, not the original
        }
    }
    EXPECT_TRUE(snapshot->m_PlayerCommands[1].empty());
}

TEST_F(GenerateCommandsTest, HoldParticlesAreClearedOnlyWhileARenderThreadRuns) {
    AddNote(AddInstrument("music", 2.0f), 0.0f);
    RenderEvent event;
    Generate();
    EXPECT_FALSE(m_Game->TakeRendererEvent(event));  // nobody would take it
    m_Game->m_RendererRunning = true;
    Generate();  // posted without waiting: this returns although nobody answers
    ASSERT_TRUE(m_Game->TakeRendererEvent(event));
    EXPECT_EQ(event.m_Type, RenderEvent_ClearHoldParticles);
    EXPECT_FALSE(event.m_Wait);
    EXPECT_FALSE(m_Game->TakeRendererEvent(event));
    m_Game->m_RendererRunning = false;
}

TEST_F(GenerateCommandsTest, ResponseTotalsInCallAndResponse) {
    // 120 BPM at beginner: sections of 4 beats, calls at 0..4, responses at 4..8.
    NewSong(120.0f);
    m_Game->m_GameMode = 1;
    AddNote(AddInstrument("music", 10.0f), 0.0f);
    AddButton(0, 1.0f);
    AddButton(1, 5.0f, 0, 1.0f);
    AddButton(2, 6.0f);
    AddButton(3, 9.0f);
    Generate();
    const Car& car = m_Game->m_PlayerCars[0];
    EXPECT_EQ(car.m_Judgements.m_Notes, 2);  // the calls at 1 and 9 are heard, not played
    EXPECT_EQ(car.m_Judgements.m_ResponseNotes, 2);
    EXPECT_EQ(car.m_Judgements.m_ResponseHolds, 1);
    m_Game->m_GameMode = 0;
    Generate();
    EXPECT_EQ(car.m_Judgements.m_ResponseNotes, 0);
}

TEST_F(GenerateCommandsTest, CallAndResponseSections) {
    SetTempo({{0.0f, 120.0f}, {64.0f, 140.0f}});
    const Car& car = m_Game->m_PlayerCars[0];
    const std::pair<float, double> starts[] = {{-2.0f, 0.0}, {10.0f, 0.0}, {64.0f, 64.0}, {80.5f, 64.0}};
    for (const auto& [x, start] : starts) EXPECT_EQ(m_Song->GetCallAndResponseSection(x, car).m_Start, start) << x;

    const std::pair<int, double> sizes[] = {{0, 4.0}, {1, 2.0}, {2, 8.0}, {7, 4.0}};
    for (const auto& [size, beats] : sizes) {
        m_Game->m_CnrSectionSize = size;
        EXPECT_EQ(CallAndResponseSectionBeats(), beats) << size;
        EXPECT_EQ(m_Song->GetCallAndResponseSection(3.0f, car).m_Beats, beats) << size;
    }
    MissionNode tutorial;
    tutorial.m_ButtonTutorial = 1;
    t_CurrentMission = &tutorial;
    m_Game->m_CnrSectionSize = 2;
    EXPECT_EQ(CallAndResponseSectionBeats(), 4.0);
}
