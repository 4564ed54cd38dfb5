/*
 * Generates commands for small hand-made songs and checks what the passes over the placed notes
 * leave behind: lane blocks, steering nodes, notes taken out of play and kicks put in. A case
 * starts a song with Music, sets options on the game, the entry or the current mission, adds
 * buttons, calls Generate and then reads the commands by beat. Options and the mission are held
 * outside the song, so the loops put them back before a case sets its own. Several tests also
 * require the player's note total to equal the number of playable notes.
 */
#include <functional>

#include "campaign/MissionNode.h"
#include "song/CommandTestSupport.h"
#include "song/Track.h"

namespace {

// A song with one long instrument note on channel 0: every note of channel 0 plays.
class PassesTest : public CommandTest {
protected:
    // Comes before any AddButton, because it starts a new song. The instrument note has to sound
    // for as long as the buttons run, since a button without a sounding note on its channel gives
    // nothing to play.
    void Music(float bpm, float seconds = 120.0f) {
        NewSong(bpm);
        AddNote(AddInstrument("music", seconds), 0.0f, 0);
    }
    // Compares floats exactly, which works because the beats asked for are binary fractions such
    // as 1.53125. The pointer is into the current list, so fetch it again after a Generate.
    const SongCommand* At(float beat, int player = 0) {
        for (auto& c : Commands(player))
            if (c->m_Position.value == beat) return c.get();
        return nullptr;
    }
    // Type -1 marks a note that is heard but not hit, so it is left out. The result is empty both
    // for a missing command and for one without playable notes.
    std::vector<int> TypesAt(float beat) {
        std::vector<int> types;
        if (const SongCommand* c = At(beat))
            for (const SongNote& n : c->m_Notes)
                if (n.m_ButtonType != -1) types.push_back(n.m_ButtonType);
        return types;
    }
    // Types 5 to 8 are the line notes, 5 and 6 orange, 7 and 8 blue. With several in one command
    // the first is returned.
    const SongNote* LineAt(float beat) {
        if (const SongCommand* c = At(beat))
            for (const SongNote& n : c->m_Notes)
                if (n.m_ButtonType >= 5 && n.m_ButtonType <= 8) return &n;
        return nullptr;
    }
};

TEST_F(PassesTest, LineNotesLayOutChainByChain) {
    // from and to are the expected entries 0 and 1 of m_PlayerBlock; entries 2 and 3 are their
    // minimum and maximum and are worked out in the loop.
    struct Block {
        float beat;
        float from, to;
        bool start;
    };
    struct Case {
        const char* what;
        std::function<void()> notes;
        std::vector<Block> blocks;
    };
    // 60 BPM: a beat is a second.
    const std::vector<Case> cases = {
        {"an orange chain zig-zags over the left half",
         [this] {
             // Each block starts where the one before ended: type 5 runs out to -5.332, type 6
             // back to 0. Notes half a second apart stay in one chain.
             AddButton(5, 1.0f);
             AddButton(6, 1.5f);
             AddButton(5, 2.0f);
         },
         {{1.0f, 0.0f, -5.332f, true}, {1.5f, -5.332f, 0.0f, false}, {2.0f, 0.0f, -5.332f, false}}},
        {"a gap of a second or two of a type start new chains",
         [this] {
             // Beat 2 is a full second after beat 1, so it starts a chain. Beat 2.5 is close
             // enough but repeats type 6, so it starts another and runs from -5.332 again instead
             // of going on from 0.
             AddButton(5, 1.0f);
             AddButton(6, 2.0f);
             AddButton(6, 2.5f);
         },
         {{1.0f, 0.0f, -5.332f, true}, {2.0f, -5.332f, 0.0f, true}, {2.5f, -5.332f, 0.0f, true}}},
        {"a long inner line widens its chain",
         [this] {
             // The starts are 1 s apart, which split the chain in the case above, but this line is
             // held until 1.5 and the chain goes on. Its blocks reach across to 5.332 instead of
             // stopping at 0.
             AddButton(6, 1.0f, 0, 0.5f);
             AddButton(5, 2.0f);
         },
         {{1.0f, -5.332f, 5.332f, true}, {2.0f, 5.332f, -5.332f, false}}},
        {"a blue chain lies on the right half",
         [this] {
             AddButton(7, 1.0f);
             AddButton(8, 1.5f);
         },
         {{1.0f, 5.332f, 0.0f, true}, {1.5f, 0.0f, 5.332f, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Music(60.0f);
        // The buttons carry no offsets or magnitudes, so the expected blocks can only come from
        // the automatic layout.
        m_Entry->m_ZigZagAutogen = true;
        c.notes();
        Generate();
        for (const Block& b : c.blocks) {
            const SongNote* n = LineAt(b.beat);
            ASSERT_NE(n, nullptr) << b.beat;
            EXPECT_NEAR(n->m_PlayerBlock[0], b.from, 1e-4) << b.beat;
            EXPECT_NEAR(n->m_PlayerBlock[1], b.to, 1e-4) << b.beat;
            EXPECT_NEAR(n->m_PlayerBlock[2], std::min(b.from, b.to), 1e-4) << b.beat;
            EXPECT_NEAR(n->m_PlayerBlock[3], std::max(b.from, b.to), 1e-4) << b.beat;
            EXPECT_EQ(n->m_StartOfZigZag, b.start) << b.beat;
        }
    }
}

TEST_F(PassesTest, ThePostPassBuildsSteeringMetronomeAndAlignment) {
    // A steering hold from beat 4 lasting 2 s at 120 BPM: lane 1 from beat 4, 0 from beat 8.
    Music(120.0f);
    AddButton(9, 4.0f, 0, 4.0f);
    Generate();
    const auto& steering = m_Song->m_SteeringLanes[0].m_Nodes;
    // The extra node at beat 0 gives the lane that holds before the steering starts.
    ASSERT_EQ(steering.size(), 3u);
    EXPECT_EQ(steering[0].m_Position.value, 0.0f);
    EXPECT_EQ(steering[0].m_Value.m_LaneValue, 0);
    EXPECT_EQ(steering[1].m_Position.value, 4.0f);
    EXPECT_EQ(steering[1].m_Value.m_LaneValue, 1);
    EXPECT_EQ(steering[2].m_Position.value, 8.0f);
    EXPECT_EQ(steering[2].m_Value.m_LaneValue, 0);
    // Passes may insert commands, so m_Index has to match the place in the finished list.
    for (size_t i = 0; i < Commands().size(); ++i) EXPECT_EQ(Commands()[i]->m_Index, static_cast<int32_t>(i));

    // The metronome on a 20-beat song: a step on every beat up to 49.
    NewSong(120.0f);
    // 10 s at 120 BPM are 20 beats, yet the steps run on to beat 49: the metronome does not stop
    // with the music.
    AddNote(AddInstrument("music", 10.0f), 0.0f, 0);
    m_Game->m_MetronomeEnabled = true;
    Generate();
    for (int k = 0; k < 50; ++k) EXPECT_NE(At(static_cast<float>(k)), nullptr) << k;
    EXPECT_EQ(At(50.0f), nullptr);
    m_Game->m_MetronomeEnabled = false;

    // Alignment: [0, 1, 2] and [0, 2] become [0, 1, 2] and [0, 1 (empty), 2].
    auto fill = [this](int player, std::vector<float> beats) {
        // Replaces what was generated. Times come from the song's own tempo, so the time of a step
        // that the alignment inserts can be compared with the other player's.
        Commands(player).clear();
        for (float b : beats)
            Commands(player).push_back(std::make_unique<SongCommand>(m_Song->PositionToSamples(b), Position(b)));
    };
    fill(0, {0.0f, 1.0f, 2.0f});
    fill(1, {0.0f, 2.0f});
    m_Song->AlignPlayerCommands();
    ASSERT_EQ(Commands(1).size(), 3u);
    EXPECT_EQ(Commands(1)[1]->m_Position.value, 1.0f);
    EXPECT_EQ(Commands(1)[1]->m_Time, Commands(0)[1]->m_Time);
    EXPECT_TRUE(Commands(1)[1]->m_Notes.empty());
    EXPECT_EQ(Commands(1)[1]->m_BarNumber, -1);
    // Lists of one length are left as they are.
    fill(1, {0.0f, 5.0f, 6.0f});
    m_Song->AlignPlayerCommands();
    EXPECT_EQ(Commands(1)[1]->m_Position.value, 5.0f);
}

TEST_F(PassesTest, AccessibilityPassesTakeNotesOutOfPlay) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"level 5: one input, the wide note",
         [this] {
             m_Game->m_NumberOfRhythmInputs = 5;
             AddButton(2, 1.0f);
             AddButton(8, 1.0f);
             AddButton(4, 1.0f);
         },
         [this] { EXPECT_EQ(TypesAt(1.0f), std::vector<int>{4}); }},
        {"level 4: two inputs, one note of column 1",
         [this] {
             // Types 0 and 2 both end up in column 1, where the chord would be the same note
             // twice, so one is left.
             m_Game->m_NumberOfRhythmInputs = 4;
             AddButton(0, 1.0f);
             AddButton(2, 1.0f);
         },
         [this] { EXPECT_EQ(TypesAt(1.0f), std::vector<int>{1}); }},
        {"level 2: a converted wide note steps to the highest free column",
         [this] {
             m_Game->m_NumberOfRhythmInputs = 2;
             AddButton(3, 0.0f);
             // Left in column 1 it would repeat the column of the note at beat 2. On the whole
             // beat the numerator is 0, not past 16, so the search starts from the top and gives
             // 2.
             AddButton(4, 1.0f);  // column 1, as is the note after it
             AddButton(1, 2.0f);
         },
         [this] { EXPECT_EQ(TypesAt(1.0f), std::vector<int>{2}); }},
        {"level 2: past numerator 16 of 32 to the lowest free column",
         [this] {
             m_Game->m_NumberOfRhythmInputs = 2;
             AddButton(3, 0.0f);
             // 1.53125 is 1 + 17/32. Numerator 17 is past 16, so the search starts from the bottom
             // and gives 0.
             AddButton(4, 1.53125f);
             AddButton(1, 2.0f);
         },
         [this] { EXPECT_EQ(TypesAt(1.53125f), std::vector<int>{0}); }},
        {"a rhythm-input level outside 0..5 changes nothing",
         [this] {
             m_Game->m_NumberOfRhythmInputs = 7;
             AddButton(0, 1.0f);
             AddButton(2, 1.0f);
         },
         [this] { EXPECT_EQ(TypesAt(1.0f), (std::vector<int>{0, 2})); }},
        {"reduced frequency at expert: the coarser of two 0.1 s apart stays, 0.2 s apart both",
         [this] {
             Music(150.0f);  // 0.1 s is a quarter beat
             m_Game->m_ReducedNoteFrequency = true;
             // The buttons below go into the list of level 4, given as their last argument; the
             // car has to be on the same level for Generate to read that list.
             m_Game->m_PlayerCars[0].m_RigLevel = 4;
             // Beat 1.25 lies on a quarter and 1.5 on a half, so 1.25 goes although it comes
             // first. Beats 3 and 3.5 are half a beat, 0.2 s, apart and both stay.
             AddButton(0, 1.25f, 0, 0.0f, 4);
             AddButton(1, 1.5f, 0, 0.0f, 4);
             AddButton(2, 3.0f, 0, 0.0f, 4);
             AddButton(3, 3.5f, 0, 0.0f, 4);
         },
         [this] {
             EXPECT_TRUE(TypesAt(1.25f).empty());
             EXPECT_EQ(TypesAt(1.5f), std::vector<int>{1});
             EXPECT_EQ(TypesAt(3.0f), std::vector<int>{2});
             EXPECT_EQ(TypesAt(3.5f), std::vector<int>{3});
         }},
        {"no simultaneous notes: an orange and a blue line lose the first line",
         [this] {
             m_Game->m_DisableSimultaneousNotes = true;
             AddButton(5, 1.0f);
             AddButton(7, 1.0f);
         },
         [this] { EXPECT_EQ(TypesAt(1.0f), std::vector<int>{7}); }},
        {"no simultaneous notes: a chord at 1 + 1/2 keeps its note (1 + 1 + 2) mod 3",
         [this] {
             m_Game->m_DisableSimultaneousNotes = true;
             // Whole beat 1, numerator 1 and denominator 2 add up to 4, and 4 mod 3 = 1 picks the
             // second note. The choice rests on the position, so generating again keeps the same
             // note.
             AddButton(0, 1.5f);
             AddButton(1, 1.5f);
             AddButton(2, 1.5f);
         },
         [this] { EXPECT_EQ(TypesAt(1.5f), std::vector<int>{1}); }},
        {"holds disabled: steering holds keep theirs",
         [this] {
             m_Game->m_HoldsDisabled = true;
             AddButton(0, 1.0f, 0, 1.0f);
             AddButton(9, 4.0f, 0, 2.0f);
         },
         [this] {
             // The button stays in play with its hold cut to 0, so of the two holds only the
             // steering one is counted.
             EXPECT_EQ(At(1.0f)->m_Notes[0].m_HoldLength, 0);
             EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Holds, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Music(60.0f);
        // Back to the defaults before setUp, because a case sets only its own option. Music has
        // already run, so a case may still replace the song, as the one at 150 BPM does.
        m_Game->m_NumberOfRhythmInputs = 0;
        m_Game->m_ReducedNoteFrequency = m_Game->m_DisableSimultaneousNotes = m_Game->m_HoldsDisabled = false;
        m_Game->m_PlayerCars[0].m_RigLevel = 0;
        c.setUp();
        Generate();
        c.check();
        // Totals equal the notes left in play.
        EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, static_cast<int>(Playable().size()));
    }
}

TEST_F(PassesTest, SituationPassesClearWhatTheMomentAsks) {
    MissionNode mission;
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<float> cleared, kept;
    };
    // At 60 BPM beats and seconds are equal. The first dialog line runs from 2 to 2 + 3 = 5 and
    // clears only what lies strictly between, so 2 and 5 stay; the 8 s default likewise ends at
    // 10. The bare 5 and the text in standardOnly show that entries of the wrong type do not stop
    // the generation.
    const std::vector<Case> cases = {
        {"a dialog line with durationBeats -1 uses duration",
         [this] {
             *m_Game->m_DialogLines = nlohmann::json::array(
                 {{{"time", 2.0}, {"durationBeats", -1}, {"duration", 3}}, 5, {{"time", 30}, {"standardOnly", "yes"}}});
         },
         {3.0f, 4.75f},
         {2.0f, 5.0f}},
        {"without a duration a dialog line lasts 8 s",
         [this] { *m_Game->m_DialogLines = nlohmann::json::array({{{"time", 2.0}, {"duration", "long"}}}); },
         {9.0f},
         {2.0f, 10.0f}},
        {"a blue barrier clears the four beats before it",
         [this, &mission] {
             mission.m_DamagingBarriersEnabled = true;
             t_CurrentMission = &mission;
             LaneObject barrier;
             barrier.m_Type = 5;
             // The cleared stretch is 20 - 4 = 16 to 20 with both ends included; 15.75 and 20.25
             // lie just outside.
             m_Game->m_Track->m_LaneObjects.SetValue(Position(20.0f), barrier, 0);
         },
         {16.0f, 20.0f},
         {15.75f, 20.25f}},
        {"a practice restart point clears what lies before it",
         [this] {
             m_Game->m_PracticeMode = true;
             m_Game->m_RestartPointSet = true;
             // A note exactly on the restart point stays in play.
             m_Game->m_RestartPoint = Position(3.0f);
         },
         {2.0f},
         {3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Music(60.0f);
        *m_Game->m_DialogLines = nullptr;
        // A barrier or dialog line left from an earlier case could clear notes of this one.
        m_Game->m_PracticeMode = m_Game->m_RestartPointSet = false;
        m_Game->m_Track->m_LaneObjects.m_Nodes.clear();
        t_CurrentMission = nullptr;
        // Cleared beats get type 0 and kept beats type 1, so a kept beat must still hold exactly
        // its own note.
        for (float beat : c.cleared) AddButton(0, beat);
        for (float beat : c.kept) AddButton(1, beat);
        c.setUp();
        Generate();
        for (float beat : c.cleared) EXPECT_TRUE(TypesAt(beat).empty()) << beat;
        for (float beat : c.kept) EXPECT_EQ(TypesAt(beat), std::vector<int>{1}) << beat;
        EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, static_cast<int>(Playable().size()));
    }
    // The mission is a local of this test, so the global pointer must not outlive it.
    t_CurrentMission = nullptr;
}

TEST_F(PassesTest, CorruptedRhythmPlacesKicksOnAGrid) {
    MissionNode mission;
    mission.m_CorruptedRhythm = true;
    t_CurrentMission = &mission;
    // The difficulty belongs to the current mission, so the mission is set first; the check guards
    // the write through the pointer.
    ASSERT_NE(m_Game->CurrentMissionDifficulty(), nullptr);
    *m_Game->CurrentMissionDifficulty() = 1;
    Music(60.0f, 60.0f);
    // No pattern or music note uses this instrument, so a playable note of it was put there by the
    // pass.
    Instrument* kick = AddInstrument("kick.ogg", 0.2f);
    for (int beat = 0; beat < 40; ++beat) AddButton(beat % 4, static_cast<float>(beat));
    Generate();

    auto sections = [this] {
        int count = 0;
        for (const auto& node : m_Game->m_Track->m_TrackTypes.m_Nodes) count += node.m_Value == TrackType_Nine;
        return count;
    };
    EXPECT_EQ(sections(), 9);
    // The first section: last command at 39, so floor(3.9) = 3 to 5.
    const auto& nodes = m_Game->m_Track->m_TrackTypes.m_Nodes;
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].m_Position.value, 3.0f);
    EXPECT_EQ(nodes[1].m_Position.value, 5.0f);
    // Kicks alternate between columns 2 and 1, starting with 2. Steps of 0.25 from 3 to 5 with
    // both ends included make nine kicks, so the last is in column 2 again. The steps are exact in
    // float, so the loop does reach 5.
    int expected = 2;
    for (float beat = 3.0f; beat <= 5.0f; beat += 0.25f) {
        const SongCommand* c = At(beat);
        ASSERT_NE(c, nullptr) << beat;
        const SongNote* kickNote = nullptr;
        for (const SongNote& n : c->m_Notes)
            if (n.m_Instrument == kick && n.m_ButtonType != -1) kickNote = &n;
        ASSERT_NE(kickNote, nullptr) << beat;
        EXPECT_EQ(kickNote->m_ButtonType, expected) << beat;
        EXPECT_EQ(kickNote->m_Voice, 15);
        expected = expected == 2 ? 1 : 2;
    }
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, static_cast<int>(Playable().size()));

    // The song and track stay as they are here, so the sections of the first run are still there
    // when the pass runs again.
    Generate(false, true);
    EXPECT_EQ(sections(), 9) << "a second generation adds no sections";
    t_CurrentMission = nullptr;
}

TEST_F(PassesTest, EveryGameModeAndSettingKeepsTotalsAndSnapshotInStep) {
    for (int mode = 0; mode <= 2; ++mode)
        for (int setting = 0; setting < 5; ++setting) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " setting " << setting);
            Music(128.0f, 30.0f);
            m_Game->m_GameMode = mode;
            // Setting 0 leaves every option off and 1 to 4 turn on one each. Assigning the
            // comparison also turns off the option of the round before.
            m_Game->m_HoldsDisabled = setting == 1;
            m_Game->m_NumberOfRhythmInputs = setting == 2 ? 3 : 0;
            m_Game->m_ReducedNoteFrequency = setting == 3;
            m_Game->m_DisableSimultaneousNotes = setting == 4;
            // i % 10 goes through all note types and every seventh note has a hold. Type 9 needs a
            // hold to count, which only i = 49 gives it. The last note, at beat 30.5, is about
            // 14.3 s in, well inside the 30 s of music.
            for (int i = 0; i < 60; ++i) AddButton(i % 10, 1.0f + 0.5f * static_cast<float>(i), 0, i % 7 == 0 ? 1.0f : 0.0f);
            // Empties the queue so that the snapshot taken below is from this Generate; the second
            // drain then shows that it posted exactly one.
            DrainSnapshots();
            Generate();
            EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, static_cast<int>(Playable().size()));
            auto snapshot = TakeCommandSnapshot();
            ASSERT_NE(snapshot, nullptr);
            EXPECT_EQ(DrainSnapshots(), 0);
            ASSERT_EQ(snapshot->m_PlayerCommands[0].size(), Commands().size());
            for (size_t k = 0; k < Commands().size(); ++k) {
                EXPECT_EQ(snapshot->m_PlayerCommands[0][k]->m_Time, Commands()[k]->m_Time);
                EXPECT_EQ(snapshot->m_PlayerCommands[0][k]->m_Notes.size(), Commands()[k]->m_Notes.size());
            }
        }
}

}  // namespace
