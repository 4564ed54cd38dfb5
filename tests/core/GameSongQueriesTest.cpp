/*
 * Checks what Game answers about the current song: conversions between beats, seconds and samples,
 * the command cursor, whether the song can be edited, when a JSON event fires, and timeline
 * lookups. The fixture loads one small tempo map but leaves t_CurrentSong null, so a test that
 * needs a current song sets it on its own thread. Expected times follow from the map: the first 8
 * beats take 4 s, and each later beat takes 1 s.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cfloat>
#include <fstream>
#include <memory>
#include <thread>

#include "core/Game.h"
#include "ui/Screen.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "support/TestSupport.h"

namespace {
class BlankScreen : public Screen {
public:
    const char* GetName() const override { return "BlankScreen"; }
};
}  // namespace

namespace {

// The song's catalogue file as a user track writes it: 120 BPM, 60 from beat 8.
constexpr const char* kSongDataJson = R"({
  "bpmChanges": [{"p": 0, "v": 120, "i": 0}, {"p": 8, "v": 60, "i": 0}],
  "gameSpeedChanges": [{"p": 0, "v": 1}],
  "pauses": [],
  "Stretch": 1.0
})";

class GameSongQueries : public testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        testsupport::WriteFile(m_Dir.Path() / "songdata.json", kSongDataJson);
        std::ifstream in(m_Dir.Path() / "songdata.json");
        nlohmann::json j = nlohmann::json::parse(in);
        // The four timelines are handed the same whole object, and they have to be filled before
        // RebuildTempoMap works out the song's tempo from them.
        for (EditableFloatTimeline* t :
             {&m_Entry.m_BPMChanges, &m_Entry.m_GameSpeedChanges, &m_Entry.m_Pauses, &m_Entry.m_Stretch})
            t->FromJson(j);
        m_Song = std::make_unique<Song>(&m_Entry);
        m_Song->RebuildTempoMap();
    }
    void TearDown() override {
        // Both globals are cleared here because the fixture's members they point to are destroyed
        // right after TearDown.
        t_CurrentSong = nullptr;
        g_Game = nullptr;
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
    // Declared before m_Song, which is built on its address, so that it outlives the song: members
    // are destroyed in reverse order.
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
};

}  // namespace

TEST_F(GameSongQueries, EachThreadConvertsWithItsOwnSong) {
    t_CurrentSong = m_Song.get();
    // Beat 10 is 8 beats of 0.5 s plus 2 of 1 s, so 6 s or 264600 samples.
    EXPECT_EQ(m_Game->BeatsToSamples(10.0f), static_cast<int64_t>(6.0f * 44100.0f));
    EXPECT_EQ(m_Game->BeatsToSamples(4.0f), 88200);
    EXPECT_FLOAT_EQ(m_Game->SamplesToBeats(6 * 44100), 10.0f);
    EXPECT_FLOAT_EQ(SecondsToBeats(2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Position(10.0f).ToSongSeconds(), 6.0f);
    EXPECT_EQ(m_Entry.m_HighestBPM, 120.0f);
    EXPECT_EQ(m_Entry.m_LowestBPM, 60.0f);

    float otherBeats = -1.0f;
    float otherSecondsToBeats = -1.0f;
    int64_t otherSamples = -1;
    // The new thread has no current song, so its conversions fall back to one beat per second. The
    // -1 start values cannot pass for results.
    std::thread other([&] {
        otherBeats = m_Game->SamplesToBeats(44100);
        otherSecondsToBeats = SecondsToBeats(2.5f);
        otherSamples = m_Game->BeatsToSamples(1.0f);
    });
    other.join();
    EXPECT_EQ(otherBeats, 1.0f);  // seconds, not beats
    EXPECT_EQ(otherSecondsToBeats, 2.5f);
    EXPECT_EQ(otherSamples, 44100);
    EXPECT_EQ(m_Game->CurrentSongData(), &m_Entry);  // still this thread's song
}

TEST_F(GameSongQueries, CommandCursorCountsCommandsAtOrBeforeTheStoredPosition) {
    t_CurrentSong = m_Song.get();
    for (int64_t time : {1000, 2000, 2000, 5000})
        m_Song->m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(time, Position()));
    // If the cursor also counted this second list, the command at time 0 would raise the result of
    // each case except -50 by one.
    m_Song->m_PlayerCommands[1].push_back(std::make_unique<SongCommand>(0, Position()));
    struct Case {
        int64_t stored;
        int32_t cursor;
    };
    for (const Case& c : {Case{999, 0}, Case{1000, 1}, Case{1999, 1}, Case{2000, 3}, Case{4999, 3},
                          Case{5000, 4}, Case{99999, 4}, Case{-50, 0}}) {
        m_Game->m_StoredSongPosition = c.stored;
        // 77 is no case's answer, so a resync that writes nothing fails.
        m_Game->m_CommandCursor = 77;
        m_Game->ResyncCommandCursor();
        EXPECT_EQ(m_Game->m_CommandCursor, c.cursor) << c.stored;
    }
    t_CurrentSong = nullptr;
    m_Game->ResyncCommandCursor();
    EXPECT_EQ(m_Game->m_CommandCursor, 0);
}

TEST_F(GameSongQueries, EditableSongAndEditing) {
    EXPECT_EQ(m_Game->CurrentSongData(), nullptr);
    EXPECT_FALSE(m_Game->IsCurrentSongEditable());
    t_CurrentSong = m_Song.get();
    struct Case {
        bool userTrack, downloaded, editable;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        m_Entry.m_IsUgc = c.userTrack;
        m_Entry.m_Downloaded = c.downloaded;
        EXPECT_EQ(m_Game->IsCurrentSongEditable(), c.editable);
    }
    // A song built without a catalogue entry counts as not editable. It is a local, so
    // t_CurrentSong is moved off it before the test ends.
    Song orphan;
    t_CurrentSong = &orphan;
    EXPECT_FALSE(m_Game->IsCurrentSongEditable());
    t_CurrentSong = m_Song.get();

    // Paused editable song: editing; playing: not; a screen over it: never.
    m_Game->m_Paused = true;
    EXPECT_TRUE(m_Game->IsEditingOrCustomTrack());
    m_Game->m_Paused = false;
    EXPECT_FALSE(m_Game->IsEditingOrCustomTrack());
    // A made-up address, since only its being non-null matters here. It is set back to null below,
    // before the Game is destroyed.
    m_Game->m_CurrentEditor = reinterpret_cast<Editor*>(0x10);
    EXPECT_TRUE(m_Game->IsEditingOrCustomTrack());
    m_Game->m_CurrentScreen = std::make_unique<BlankScreen>();
    EXPECT_FALSE(m_Game->IsEditingOrCustomTrack());
    m_Game->m_CurrentScreen.reset();
    m_Game->m_CurrentEditor = nullptr;
}

TEST_F(GameSongQueries, EventTriggers) {
    m_Game->m_SongEndSample = 10 * 44100;
    struct Case {
        const char* entry;
        bool timed;
        float seconds;
    };
    // FLT_MAX as a time counts as not given, so beat 10 decides and gives 6 s. The aftersong case
    // adds beat 4's 2 s to the 10 s song end, plus 1 s more.
    const Case cases[] = {
        {R"({"onEvent": "boostChargedUp", "time": 3})", false, FLT_MAX},
        {R"({"time": 3.5})", true, 3.5f},
        {R"({"time": 3.5, "beat": 10})", true, 3.5f},
        {R"({"time": 3.4028234663852886e38, "beat": 10})", true, 6.0f},
        {R"({"beat": 10})", true, 6.0f},
        {R"({"beat": "10"})", true, 0.0f},
        {R"({})", true, 0.0f},
        {R"({"beat": 4, "aftersong": true})", true, 2.0f + 10.0f + 1.0f},
        {R"({"onEvent": 5, "time": 1})", true, 1.0f},
        {R"([1, 2])", true, 0.0f},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the answer, so the call has to write it.
        bool timed = !c.timed;
        float seconds = ReadOnEventTrigger(nlohmann::json::parse(c.entry), m_Song.get(), timed);
        EXPECT_EQ(timed, c.timed) << c.entry;
        EXPECT_FLOAT_EQ(seconds, c.seconds) << c.entry;
    }
}

TEST_F(GameSongQueries, ValueAtPositionInterpolates) {
    EditableFloatTimeline t("x", "X", 0.0f, 0.0f, 1.0f);
    t.m_Timeline.SetValue(Position(0.0f), 0.0f, Interpolation_Linear);
    t.m_Timeline.SetValue(Position(4.0f), 10.0f, 0);
    EXPECT_FLOAT_EQ(t.ValueAtPosition(Position(2.0f)), 5.0f);
    // Linear blending towards 60 at beat 8 would give 75 here.
    EXPECT_FLOAT_EQ(m_Entry.m_BPMChanges.ValueAtPosition(Position(6.0f)), 120.0f);  // held: kind None
}
