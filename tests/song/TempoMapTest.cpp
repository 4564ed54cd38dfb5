/*
 * Checks how a Song turns the tempo, speed and pause timelines of its SongData into time maps, and
 * how beats, seconds, samples, audio time and track time convert through them. Most tests fill the
 * timelines, call RebuildTempoMap and only then query the song, because the conversions read the
 * published maps and not the timelines being edited. Options such as the flat track, the section
 * size and the song's end come from the global Game, so tests that depend on them create one
 * first. The threaded test covers publishing: a pin holds one set of maps while another thread
 * replaces it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "song/Song.h"

namespace {

// A Game reachable through Game::Get for the options the maps read.
class ScopedGame {
public:
    // Scopes must not overlap: the destructor sets g_Game to null and does not restore an earlier
    // pointer.
    ScopedGame() : m_Game(std::make_unique<Game>()) { g_Game = m_Game.get(); }
    // The body runs before m_Game is destroyed, so g_Game never points at a dead Game.
    ~ScopedGame() { g_Game = nullptr; }
    Game* operator->() { return m_Game.get(); }

private:
    std::unique_ptr<Game> m_Game;
};

// The song keeps working on the entry it is given, so entry is declared first: it is built before
// the song and destroyed after it.
struct TempoFixture {
    SongData entry;
    Song song{&entry};

    // Replaces a timeline's nodes with (beat, value) pairs.
    static void Set(EditableFloatTimeline& timeline, std::initializer_list<std::pair<float, float>> nodes) {
        // Clearing first makes a second call replace the nodes, which lets one fixture switch
        // between set-ups.
        timeline.Clear();
        for (auto [beat, value] : nodes) timeline.m_Timeline.SetValue(Position(beat), value, 0);
    }
};

// Two tempo set-ups the song editor switches between: what a frame reads of each.
void SetUpShape(TempoFixture& f, int shape) {
    // Both branches set all three timelines, since the same fixture is switched back and forth and
    // a leftover speed or pause would mix the two shapes.
    if (shape == 0) {
        TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}});
        TempoFixture::Set(f.entry.m_GameSpeedChanges, {});
        TempoFixture::Set(f.entry.m_Pauses, {});
    } else {
        TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 90.0f}, {4.0f, 150.0f}, {12.0f, 75.0f}});
        TempoFixture::Set(f.entry.m_GameSpeedChanges, {{0.0f, 1.0f}, {2.0f, 1.5f}, {8.0f, 0.5f}});
        TempoFixture::Set(f.entry.m_Pauses, {{6.0f, 1.0f}, {10.0f, 2.0f}});
    }
}

// Samples 18 times from 0 to 11.9, five reads each, so a result holds 90 numbers. The same t
// serves as seconds and, doubled, as beats up to 23.8, which passes the last change of either
// shape. The same maps give the same doubles, so callers can compare results exactly.
std::vector<double> FrameReads(const Song& song) {
    std::vector<double> out;
    for (double t = 0.0; t < 12.0; t += 0.7) {
        out.push_back(song.AudioToTrackSeconds(t));
        out.push_back(song.TrackToAudioSeconds(t));
        out.push_back(song.SecondsToPosition(t));
        out.push_back(song.PositionToSeconds(t * 2.0));
        out.push_back(song.GetBPMAt(static_cast<float>(t * 2.0)));
    }
    return out;
}

}  // namespace

// The song editor rebuilds the maps on the main thread when a tempo, speed or
// pause changes, while the render thread converts times all through a frame:
// each frame must read one whole set of maps, the one before or the one after.
TEST(TempoMap, AFrameReadsWholeMapsWhileTheEditorRebuildsThem) {
    // Reference results, each computed on one thread from a song that is rebuilt only once.
    std::vector<double> want[2];
    for (int shape = 0; shape < 2; ++shape) {
        TempoFixture alone;
        SetUpShape(alone, shape);
        alone.song.RebuildTempoMap();
        want[shape] = FrameReads(alone.song);
    }
    // If both shapes read alike, a frame mixing them could pass unnoticed.
    ASSERT_NE(want[0], want[1]);

    TempoFixture f;
    SetUpShape(f, 0);
    f.song.RebuildTempoMap();
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::atomic<int> torn{0};
    std::thread render([&] {
        while (!done.load()) {
            // Taken once per frame, so that all 90 reads use one set of maps even if a rebuild is
            // published halfway through.
            const Song::MapsPin pin(&f.song);
            const std::vector<double> got = FrameReads(f.song);
            // A frame that mixes two sets matches neither reference.
            if (got != want[0] && got != want[1]) torn.fetch_add(1);
            frames.fetch_add(1);
        }
    });
    while (frames.load() == 0) std::this_thread::yield();
    // The wait above ensures that the render thread is already reading. The last pass has i = 40,
    // an even number, so the song ends in shape 0, which the later checks against want[0] rely on.
    for (int i = 1; i <= 40; ++i) {
        SetUpShape(f, i % 2);
        f.song.RebuildTempoMap();
    }
    done.store(true);
    // Joining before reading the counters makes them final, and f must outlive the thread that
    // reads it.
    render.join();
    EXPECT_EQ(torn.load(), 0) << "of " << frames.load() << " frames";
    // The rebuilding thread reads what it published.
    EXPECT_EQ(FrameReads(f.song), want[0]);

    // A pin keeps its maps through a rebuild; a nested pin keeps the outer one's.
    const Song::MapsPin pin(&f.song);
    // The rebuild publishes shape 1, but this thread still holds a pin taken while shape 0 was
    // current.
    SetUpShape(f, 1);
    f.song.RebuildTempoMap();
    {
        // Opened after the rebuild, yet it still reads shape 0: an inner pin does not move to the
        // newer maps.
        const Song::MapsPin inner(&f.song);
        EXPECT_EQ(FrameReads(f.song), want[0]);
    }
}

// Each case is converted both ways. Without a change in force the tempo is 128, so 4 beats take 4
// x 60 / 128 = 1.875 s. With 120 then 60 at beat 8, beat 10 lies at 8 x 0.5 + 2 x 1 = 6 s.
TEST(TempoMap, BeatsAndSeconds) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<float, float>> changes;
        double beats;
        double seconds;
    };
    const Case cases[] = {
        {"no changes", {}, 4.0, 1.875},
        {"120 then 60 at 8", {{0.0f, 120.0f}, {8.0f, 60.0f}}, 10.0, 6.0},
        {"120 then 60 at 8", {{0.0f, 120.0f}, {8.0f, 60.0f}}, 4.0, 2.0},
        {"120 then 60 at 8", {{0.0f, 120.0f}, {8.0f, 60.0f}}, 8.0, 4.0},
        {"first change at 8", {{8.0f, 90.0f}}, 4.0, 1.875},
        {"first change at 8", {{8.0f, 90.0f}}, 12.0, 3.75 + 4.0 * 60.0 / 90.0},
    };
    for (const auto& c : cases) {
        TempoFixture f;
        TempoFixture::Set(f.entry.m_BPMChanges, c.changes);
        f.song.RebuildTempoMap();
        SCOPED_TRACE(testing::Message() << c.name << " beat " << c.beats);
        EXPECT_NEAR(f.song.PositionToSeconds(c.beats), c.seconds, 1e-9);
        EXPECT_NEAR(f.song.SecondsToPosition(c.seconds), c.beats, 1e-6);
        // Samples are cut to a whole number, not rounded.
        EXPECT_EQ(f.song.PositionToSamples(c.beats), static_cast<int64_t>(f.song.PositionToSeconds(c.beats) * 44100.0));
        // The tolerance is wider here because cutting to a whole sample loses up to 1/44100 s,
        // about 0.00005 beat at 128 BPM.
        EXPECT_NEAR(f.song.SamplesToPosition(static_cast<int64_t>(c.seconds * 44100.0)), c.beats, 1e-4);
    }
}

TEST(TempoMap, ChangesTheirSecondsAndTheTempoRange) {
    TempoFixture f;
    TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}, {8.0f, 60.0f}});
    f.song.RebuildTempoMap();
    ASSERT_EQ(f.song.Maps().m_TempoMap.m_Nodes.size(), 2u);
    // Each node stores the second at which its change starts: 8 beats at 120 BPM take 4 s.
    EXPECT_EQ(f.song.Maps().m_TempoMap.m_Nodes[1].m_Value.seconds, 4.0);
    // The rebuild also writes the tempo range back into the entry.
    EXPECT_EQ(f.entry.m_HighestBPM, 120.0f);
    EXPECT_EQ(f.entry.m_LowestBPM, 60.0f);
    int index = -1;
    EXPECT_EQ(f.song.GetBPMAt(9.0f, &index), 60.0f);
    EXPECT_EQ(index, 1);
    // Before the first node the lookup answers with the starting tempo and index 0.
    EXPECT_EQ(f.song.GetBPMAt(-3.0f, &index), 120.0f);
    EXPECT_EQ(index, 0);

    TempoFixture late;
    TempoFixture::Set(late.entry.m_BPMChanges, {{8.0f, 90.0f}});
    late.song.RebuildTempoMap();
    EXPECT_EQ(late.song.GetStartBPM(), 128.0f);
    // No node is added for the stretch before a late first change: node 0 is the change at beat 8,
    // reached after 8 beats at 128 BPM, or 3.75 s.
    EXPECT_EQ(late.song.Maps().m_TempoMap.m_Nodes[0].m_Value.seconds, 3.75);
    // Index 0 therefore does not prove that node 0's tempo applies: here the answer is 128 while
    // node 0 holds 90.
    EXPECT_EQ(late.song.GetBPMAt(2.0f, &index), 128.0f);
    EXPECT_EQ(index, 0);

    TempoFixture none;
    TempoFixture::Set(none.entry.m_BPMChanges, {});
    none.song.RebuildTempoMap();
    ASSERT_EQ(none.song.Maps().m_TempoMap.m_Nodes.size(), 1u);
    EXPECT_EQ(none.song.Maps().m_TempoMap.m_Nodes[0].m_Value.bpm, 128.0f);

    // This song has no entry and no rebuild, so the queries fall back to fixed answers, and audio
    // time 3 gives track time 0 instead of 3.
    Song empty;
    EXPECT_EQ(empty.GetBPMAt(4.0f), 128.0f);
    EXPECT_EQ(empty.AudioToTrackSeconds(3.0), 0.0);  // a song built for the menus
    EXPECT_EQ(empty.TrackSpeedAt(3.0), 1.0);
}

TEST(TempoMap, UnusableTemposAreSkipped) {
    // Seconds are beats x 60 / tempo, so none of these gives a usable length: zero divides by zero
    // tempo, a negative one runs backwards, infinity takes no time and NaN spreads through every
    // sum.
    const float bad[] = {0.0f, -60.0f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (float tempo : bad) {
        SCOPED_TRACE(tempo);
        // A bad tempo between good ones: the earlier tempo goes on.
        TempoFixture f;
        TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}, {4.0f, tempo}, {8.0f, 60.0f}});
        f.song.RebuildTempoMap();
        ASSERT_EQ(f.song.Maps().m_TempoMap.m_Nodes.size(), 2u);
        // The node at beat 4 is dropped, so 120 lasts until beat 8: 8 x 0.5 + 2 x 1 = 6 s.
        EXPECT_EQ(f.song.PositionToSeconds(10.0), 6.0);
        EXPECT_EQ(f.entry.m_LowestBPM, 60.0f);

        // Only bad tempos: 128 everywhere.
        TempoFixture g;
        TempoFixture::Set(g.entry.m_BPMChanges, {{0.0f, tempo}});
        // Asked before the rebuild, so the starting tempo has to reject bad values by itself.
        EXPECT_EQ(g.song.GetStartBPM(), 128.0f);
        g.song.RebuildTempoMap();
        ASSERT_EQ(g.song.Maps().m_TempoMap.m_Nodes.size(), 1u);
        EXPECT_EQ(g.song.Maps().m_TempoMap.m_Nodes[0].m_Value.bpm, 128.0f);
        EXPECT_EQ(g.song.PositionToSeconds(4.0), 1.875);
        EXPECT_EQ(g.song.SecondsToPosition(1.875), 4.0);
        EXPECT_EQ(g.entry.m_HighestBPM, 128.0f);

        EXPECT_EQ(ScrollMultiplier(tempo, 0), 1.0);
        // The beat-line fold leaves the step as it is for such a tempo.
        ScopedGame game;
        game->m_SongEndSample = 44100;
        Song raw;
        auto maps = std::make_shared<SongTimeMaps>();
        // A rebuild would drop this tempo, so the maps are made by hand and published directly to
        // bring it as far as the beat lines.
        maps->m_TempoMap.m_Nodes.emplace_back(Position(0.0f), Song::BPMChange{tempo, 0.0}, 0, false);
        maps->m_TempoMap.m_Nodes.emplace_back(Position(2.0f), Song::BPMChange{120.0f, 0.0}, 0, false);
        raw.PublishMaps(maps);
        auto lines = raw.GetBeatPositions(0.5f);
        // The bad tempo covers beats 0 to 2, where a step of 0.5 gives lines at 0, 0.5, 1 and 1.5.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[1].value, 0.5f);
        EXPECT_EQ(lines[3].value, 1.5f);
    }
}

TEST(SpeedAndPauseMaps, AudioAndTrackTime) {
    // Speed 1, then 2 from beat 4 (2 s at 120 BPM).
    TempoFixture f;
    TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}});
    TempoFixture::Set(f.entry.m_GameSpeedChanges, {{0.0f, 1.0f}, {4.0f, 2.0f}});
    f.song.RebuildTempoMap();
    // The first 2 s run at speed 1 and the third at speed 2, so track time is 2 + 2 = 4.
    EXPECT_DOUBLE_EQ(f.song.AudioToTrackSeconds(3.0), 4.0);
    EXPECT_DOUBLE_EQ(f.song.TrackSpeedAt(3.0), 2.0);
    EXPECT_DOUBLE_EQ(f.song.TrackSpeedAt(1.0), 1.0);
    EXPECT_DOUBLE_EQ(f.song.TrackToAudioSeconds(4.0), 3.0);
    EXPECT_DOUBLE_EQ(f.song.AudioToTrackSeconds(-1.0), -1.0);  // the first rate extends backwards
    EXPECT_EQ(f.song.AudioToTrackSamples(3 * 44100), 4 * 44100);
    // The points lie before, on and after the speed change at 2 s.
    for (double a : {0.5, 1.9, 2.0, 2.7, 10.0})
        EXPECT_NEAR(f.song.TrackToAudioSeconds(f.song.AudioToTrackSeconds(a)), a, 1e-9) << a;
}

TEST(SpeedAndPauseMaps, Pauses) {
    struct Case {
        float speedAtPause;
        double length;
    };
    for (const Case& c : {Case{1.0f, 1.0}, Case{2.0f, 2.0}}) {
        SCOPED_TRACE(c.speedAtPause);
        TempoFixture f;
        TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}});
        TempoFixture::Set(f.entry.m_GameSpeedChanges, {{0.0f, 1.0f}, {4.0f, c.speedAtPause}});
        // A pause value of 2 at 120 BPM gives a length of 1 at speed 1. The stored length scales
        // with the speed in force at the pause, so speed 2 gives 2.
        TempoFixture::Set(f.entry.m_Pauses, {{4.0f, 2.0f}, {-2.0f, 1.0f}});  // negative positions are ignored
        f.song.RebuildTempoMap();
        ASSERT_EQ(f.song.Maps().m_PauseMap.m_Nodes.size(), 1u);
        EXPECT_DOUBLE_EQ(f.song.Maps().m_PauseMap.m_Nodes[0].m_Position, 2.0);
        EXPECT_DOUBLE_EQ(f.song.Maps().m_PauseMap.m_Nodes[0].m_Value, c.length);
    }
    TempoFixture f;
    TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}});
    TempoFixture::Set(f.entry.m_Pauses, {{4.0f, 2.0f}});
    f.song.RebuildTempoMap();
    // Track time stands still at 2 while audio runs from 2 to 3 s, then goes on one second behind:
    // audio 3.5 is track 2.5.
    EXPECT_DOUBLE_EQ(f.song.AudioToTrackSeconds(2.5), 2.0);
    EXPECT_DOUBLE_EQ(f.song.AudioToTrackSeconds(3.5), 2.5);
    EXPECT_DOUBLE_EQ(f.song.AudioToTrackSeconds(1.0), 1.0);
    EXPECT_DOUBLE_EQ(f.song.TrackSpeedAt(2.5), 0.0);
    EXPECT_DOUBLE_EQ(f.song.TrackSpeedAt(3.5), 1.0);
    EXPECT_DOUBLE_EQ(f.song.TrackToAudioSeconds(2.5), 3.5);
    // Every audio time from 2 to 3 maps to track time 2, so the inverse has to choose one and
    // takes the earliest.
    EXPECT_DOUBLE_EQ(f.song.TrackToAudioSeconds(2.0), 2.0);  // the start of a pause
    EXPECT_DOUBLE_EQ(f.song.TrackToAudioSeconds(1.0), 1.0);
}

TEST(SpeedAndPauseMaps, ZeroSpeedAndFlatTrack) {
    TempoFixture f;
    TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}});
    TempoFixture::Set(f.entry.m_GameSpeedChanges, {{0.0f, 1.0f}, {4.0f, 0.0f}});
    f.song.RebuildTempoMap();
    // A zero speed is raised to 0.001, so track time still advances and can be converted back.
    EXPECT_EQ(f.song.Maps().m_SpeedMap.m_Nodes.back().m_Value, 0.001f);
    EXPECT_NEAR(f.song.AudioToTrackSeconds(3.0), 2.0 + 0.001, 1e-7);
    // Dividing by 0.001 magnifies rounding a thousandfold, hence the looser tolerance.
    EXPECT_NEAR(f.song.TrackToAudioSeconds(2.001), 3.0, 1e-4);

    ScopedGame game;
    // Set before the rebuild, which then leaves the pause map empty. Speed changes are ignored
    // too, so audio and track time are equal in both directions.
    game->m_FlatTrackEnabled = true;
    TempoFixture flat;
    TempoFixture::Set(flat.entry.m_BPMChanges, {{0.0f, 120.0f}});
    TempoFixture::Set(flat.entry.m_GameSpeedChanges, {{0.0f, 1.0f}, {4.0f, 2.0f}});
    TempoFixture::Set(flat.entry.m_Pauses, {{4.0f, 2.0f}});
    flat.song.RebuildTempoMap();
    EXPECT_TRUE(flat.song.Maps().m_PauseMap.m_Nodes.empty());
    for (double a : {0.5, 2.5, 3.5, 9.0}) {
        EXPECT_DOUBLE_EQ(flat.song.AudioToTrackSeconds(a), a);
        EXPECT_DOUBLE_EQ(flat.song.TrackToAudioSeconds(a), a);
    }
}

TEST(ScrollRate, MultiplierAndSectionSize) {
    struct Case {
        double bpm;
        int difficulty;
        double expected;
    };
    // The multiplier moves by factors of two: 60 / 0.5 = 120, 200 / 2 = 100 and 400 / 4 = 100,
    // while 128 and 150 stay at 1. Difficulty 4 halves the result.
    const Case cases[] = {{128, 0, 1.0}, {60, 0, 0.5}, {200, 0, 2.0}, {128, 4, 0.5}, {150, 0, 1.0},
                          {30, 1, 0.25}, {400, 2, 4.0}};
    for (const auto& c : cases) EXPECT_EQ(ScrollMultiplier(c.bpm, c.difficulty), c.expected) << c.bpm << " " << c.difficulty;

    ScopedGame game;
    TempoFixture f;
    f.song.RebuildTempoMap();
    Car car;
    car.m_RigLevel = 0;
    struct Section {
        int option;
        double expected;
    };
    // At 128 BPM and rig level 0 the multiplier is 1, so the rate is the section size itself. An
    // unknown option such as 7 falls back to 4.
    for (const Section& s : {Section{0, 4.0}, Section{1, 2.0}, Section{2, 8.0}, Section{7, 4.0}}) {
        game->m_CnrSectionSize = s.option;
        EXPECT_EQ(f.song.GetScrollRate(0.0, car), s.expected) << s.option;
    }
    // A button tutorial mission keeps sections of 4 beats.
    MissionNode tutorial;
    tutorial.m_ButtonTutorial = 1;
    t_CurrentMission = &tutorial;
    game->m_CnrSectionSize = 2;
    EXPECT_EQ(f.song.GetScrollRate(0.0, car), 4.0);
    // The pointer refers to a local, and the next check needs option 2 to count as 8 beats again.
    t_CurrentMission = nullptr;
    car.m_RigLevel = 4;
    EXPECT_EQ(f.song.GetScrollRate(0.0, car), 4.0);  // floor(8 x 0.5)
}

TEST(BeatLines, DensityFollowsTheTempo) {
    struct Case {
        float bpm;
        float spacing;
    };
    for (const Case& c : {Case{60.0f, 0.5f}, Case{200.0f, 2.0f}, Case{128.0f, 1.0f}}) {
        SCOPED_TRACE(c.bpm);
        ScopedGame game;
        TempoFixture f;
        TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, c.bpm}});
        f.song.RebuildTempoMap();
        // The end is exclusive: a spacing of 0.5 gives 16 lines, the last at 7.5, and none at beat
        // 8.
        game->m_SongEndSample = f.song.PositionToSamples(8.0);
        auto lines = f.song.GetBeatPositions(1.0f);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.size(), static_cast<size_t>(8.0f / c.spacing));
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_FLOAT_EQ(lines[i].value, c.spacing * static_cast<float>(i));
    }
    // Lines restart at each change.
    ScopedGame game;
    TempoFixture f;
    TempoFixture::Set(f.entry.m_BPMChanges, {{0.0f, 120.0f}, {3.0f, 60.0f}});
    f.song.RebuildTempoMap();
    game->m_SongEndSample = f.song.PositionToSamples(4.0);
    auto lines = f.song.GetBeatPositions(2.0f);
    std::vector<float> values;
    for (const auto& p : lines) values.push_back(p.value);
    // At 120 BPM the step stays 2, giving 0 and 2. The change at beat 3 starts again there with
    // the step halved to 1, and the next line, 4, is already the end.
    EXPECT_EQ(values, (std::vector<float>{0.0f, 2.0f, 3.0f}));

    // Such a step could never reach the end of the song, so the list is empty.
    for (float step : {0.0f, -1.0f, std::nanf("")}) EXPECT_TRUE(f.song.GetBeatPositions(step).empty());
}

TEST(PlaybackSpeed, ScalesSamples) {
    EXPECT_EQ(ScaleSamplesByPlaybackSpeed(44100), 44100);  // no Game: normal speed
    ScopedGame game;
    game->m_PlaybackRateScale = 0.5f;
    EXPECT_EQ(ScaleSamplesByPlaybackSpeed(44100), 88200);
    game->m_PlaybackRateScale = 2.0f;
    // Samples are divided by the rate and cut: 44101 / 2 = 22050.5 becomes 22050. A rate of zero
    // leaves the count unchanged.
    EXPECT_EQ(ScaleSamplesByPlaybackSpeed(44101), 22050);
    game->m_PlaybackRateScale = 0.0f;
    EXPECT_EQ(ScaleSamplesByPlaybackSpeed(1000), 1000);
}

TEST(TempoMap, ChangeNodesOnlyResetThroughTheirValueOperations) {
    TimelineNode<Song::BPMChange> node(Position(2.0f), Song::BPMChange{140.0f, 3.5});
    EXPECT_EQ(node.ValueToString(), "not implemented for this type");
    EXPECT_TRUE(node.ValueToJson().is_null());
    // This value type has no conversion from JSON or text, so either call clears the tempo and its
    // seconds instead of reading 99.
    node.ValueFromJson(nlohmann::json(99));
    EXPECT_EQ(node.m_Value.bpm, 0.0f);
    EXPECT_EQ(node.m_Value.seconds, 0.0);
    node.m_Value.bpm = 140.0f;
    node.ValueFromString("99");
    EXPECT_EQ(node.m_Value.bpm, 0.0f);
    node.SetPosition(Position(0.75f));
    EXPECT_EQ(node.GetPosition().numerator, 3);
}
