// The checkpoint objectives: barriers placed while the song loads, sections
// judged at each barrier, and the race to the mission's checkpoints.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/requirements/AccuracyRequirement.h"
#include "campaign/requirements/CheckpointAccuracyRequirement.h"
#include "campaign/requirements/CheckpointMissesRequirement.h"
#include "campaign/requirements/CheckpointRaceRequirement.h"
#include "campaign/requirements/CheckpointSpeedRequirement.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "library/RecordingCanvas.h"
#include "race/Car.h"
#include "race/MoveTestSupport.h"
#include "render/NewParticle.h"
#include "song/LaneObject.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"

namespace {

// Drives the checkpoint requirements directly on hand-built songs. A test lays out notes with
// Steps, then either lets SetUpTrack place the barriers or fills the section lists by hand, and
// feeds hits to OnBarrierImpact, which counts passed sections on the car; Evaluate and
// DrawProgress read that count. The race is judged from the rivals' lane object hits and the song
// time instead. SectionAccuracy reads the steps through t_CurrentSong, so that has to be set
// before an accuracy barrier is judged. SetUp gives the test thread role 1, and the last test adds
// threads with role 3.
class CheckpointObjectivesTest : public MoveFixture {
public:
    void SetUp() override {
        MoveFixture::SetUp();
        t_ThreadRole = 1;
        m_Campaign.m_Name = "Default";
        m_Campaign.m_MissionDifficulty = 1;
        m_Game->m_CurrentCampaign = &m_Campaign;
        t_CurrentMission = &m_Mission;
    }
    void TearDown() override {
        // The campaign and song belong to this fixture, so the pointers to them are dropped before
        // the base class tears the game down.
        m_Game->m_CurrentCampaign = nullptr;
        t_CurrentSong = nullptr;
        t_ThreadRole = 0;
        MoveFixture::TearDown();
    }
    // One step per entry, a beat apart, each holding that many column notes
    // judged as given (0 not yet).
    void Steps(const std::vector<std::vector<int>>& judgements) {
        auto& steps = m_Song.m_PlayerCommands[0];
        steps.clear();
        for (size_t i = 0; i < judgements.size(); ++i) {
            // Step i sits at beat i and time i * 22050, so step 2 is at beat 2 and time 44100. The
            // section times written by hand in the tests follow the same scale.
            auto step = std::make_unique<SongCommand>(static_cast<int64_t>(i) * 22050, Position(static_cast<float>(i)));
            for (int judgement : judgements[i]) {
                SongNote note;
                note.m_ButtonType = 0;
                note.m_Judgement = judgement;
                step->m_Notes.push_back(note);
            }
            // The count is stored apart from the notes and has to match them, because the barrier
            // weights depend on it. It is taken before the step is moved away below.
            step->m_NoteCount = static_cast<int32_t>(step->m_Notes.size());
            steps.push_back(std::move(step));
        }
    }
    std::vector<std::pair<float, int>> LaneObjects() {
        Track& track = *m_Game->m_Track;
        // Holds the lane object mutex until the function returns. Callers get a copy and can loop
        // over it without the lock.
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        std::vector<std::pair<float, int>> out;
        for (const auto& node : lanes->m_Nodes) out.emplace_back(node.m_Position.value, node.m_Value.m_Type);
        return out;
    }
    static std::vector<std::vector<int>> OneNoteSteps(int n) { return std::vector<std::vector<int>>(n, {0}); }
    int Impacts() {
        int n = 0;
        // Particles pile up over a whole test, so callers compare the count before and after a
        // hit.
        for (const NewParticle* p : m_Recorder->Particles()) n += p->m_Kind == "BarrierImpact" ? 1 : 0;
        return n;
    }

    // Has to stay above m_Song: members are built in order of declaration, and the song takes this
    // entry's address.
    SongData m_Entry;
    Song m_Song{&m_Entry};
    Campaign m_Campaign;
    MissionNode m_Mission;
};

}  // namespace

TEST_F(CheckpointObjectivesTest, BarriersStandAtEveryTenthOfTheWeight) {
    // The barrier spacing is a tenth of the total weight, rounded down but at least 1. For 100
    // notes it is 10, and the last barrier stands at 90 because no step 100 exists. For 95 it is
    // 9, which leaves room for a tenth barrier at 90. In the last case the weights are 1, 4, 1 and
    // 1; the heavy step at beat 1 closes two sections, hence the repeated 1.
    const struct {
        const char* name;
        std::vector<std::vector<int>> steps;
        std::vector<float> beats;
    } cases[] = {
        {"100 one-note steps", OneNoteSteps(100), {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"95 one-note steps", OneNoteSteps(95), {9, 18, 27, 36, 45, 54, 63, 72, 81, 90}},
        {"under ten: one per note", OneNoteSteps(3), {0, 1, 2}},
        // A two-note step weighs 2 for each of its notes: W = 7, still one per note.
        {"weights by the step's count", {{0}, {0, 0}, {0}, {0}}, {0, 1, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        Steps(c.steps);
        // Three objects that are there before the barriers: the types 5 and 3 have to go, as a
        // leftover 3 at beat 1.5 would show up among the barriers, while the type 7 has to
        // survive.
        AddLaneObject(0.5f, 5, 0.0f);
        AddLaneObject(1.5f, 3, 0.0f);
        AddLaneObject(2.5f, 7, 0.0f, 1);
        CheckpointMissesRequirement checkpoints;
        checkpoints.SetUpTrack(&m_Song, m_Game->m_Track.get(), &m_Mission);
        std::vector<float> barriers;
        for (const auto& [beat, type] : LaneObjects()) {
            EXPECT_NE(type, 5) << c.name;
            if (type == 3) barriers.push_back(beat);
        }
        std::vector<float> unique = c.beats;
        // std::unique drops adjacent repeats only, which is enough because the beats ascend. Two
        // sections ending on one step share a barrier: the last case has five sections but four
        // barriers.
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        EXPECT_EQ(barriers, unique) << c.name;
        EXPECT_EQ(checkpoints.m_SectionEnds.size(), c.beats.size()) << c.name;
        // Stops the test on a wrong size, since the loop below indexes the section lists by the
        // expected beats.
        ASSERT_EQ(checkpoints.m_SectionPositions.size(), c.beats.size());
        for (size_t i = 0; i < c.beats.size(); ++i) {
            EXPECT_EQ(checkpoints.m_SectionPositions[i].value, c.beats[i]) << c.name;
            // A section end is a step index, and the section's time is that of the step it points
            // to.
            EXPECT_EQ(checkpoints.m_SectionTimes[i], m_Song.m_PlayerCommands[0][checkpoints.m_SectionEnds[i]]->m_Time);
        }
        // The coin stays.
        int coins = 0;
        for (const auto& [beat, type] : LaneObjects()) coins += type == 7 ? 1 : 0;
        EXPECT_EQ(coins, 1) << c.name;
        // Each case counts on a fresh track; a coin left from the case before would make the count
        // 2.
        FixtureTrack(0.0f);
    }
}

TEST_F(CheckpointObjectivesTest, SectionAccuracyWeighsTheJudgements) {
    // Section 0: steps 0..1 (10, 8, 5, 5 of 40); section 1: step 2 (nothing judged).
    Steps({{1, 2}, {3, 4}, {0, 5}, {1}});
    t_CurrentSong = &m_Song;
    CheckpointAccuracyRequirement accuracy;
    // The ends are exclusive and each section starts at the end before it: 2, 3, 3 gives steps 0
    // to 1, step 2, and an empty section. Step 3 lies in none of them.
    accuracy.m_SectionEnds = {2, 3, 3};
    EXPECT_FLOAT_EQ(accuracy.SectionAccuracy(0), 28.0f / 40.0f);
    EXPECT_EQ(accuracy.SectionAccuracy(1), 0.0f);
    // An empty section divides 0 by 0, so the result is NaN and compares false with any threshold.
    EXPECT_TRUE(std::isnan(accuracy.SectionAccuracy(2)));
}

TEST_F(CheckpointObjectivesTest, EachKindJudgesItsBarrier) {
    Car& rig = Player();
    LaneObject barrier;
    barrier.m_Type = 3;
    LaneObject other;
    other.m_Type = 4;
    // Misses: only the section with a miss is lost; the flag clears either way.
    CheckpointMissesRequirement misses;
    // Only type 3 counts as a barrier; a hit on type 4 passes nothing.
    EXPECT_FALSE(misses.OnBarrierImpact(rig, other, Position(1.0f)));
    rig.m_MissedInSection = true;
    EXPECT_FALSE(misses.OnBarrierImpact(rig, barrier, Position(1.0f)));
    EXPECT_FALSE(rig.m_MissedInSection);
    // Empties the list of played sounds, so the check below sees only what the passed barrier
    // plays.
    m_Recorder->TakePlayNames();
    const int impactsBefore = Impacts();
    // Passes without touching the flag here, because the lost section before it already cleared
    // it.
    EXPECT_TRUE(misses.OnBarrierImpact(rig, barrier, Position(2.0f)));
    EXPECT_EQ(rig.m_SectionsPassed, 1);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"speed_boost_unlock_01"});
    EXPECT_EQ(Impacts(), impactsBefore + 1);
    // Speed: the speed value + 100 against the threshold, inclusive.
    CheckpointSpeedRequirement speed;
    speed.m_Threshold = 150;
    // 50 + 100 = 150 meets the threshold of 150, while 49.9 + 100 = 149.9 just misses it.
    rig.m_Speed = 50.0f;
    EXPECT_TRUE(speed.OnBarrierImpact(rig, barrier, Position(3.0f)));
    rig.m_Speed = 49.9f;
    EXPECT_FALSE(speed.OnBarrierImpact(rig, barrier, Position(3.0f)));
    // Accuracy: strictly above, only at a section's own barrier.
    Steps({{1, 1, 1, 1, 0}, {1}, {2, 2}, {}});
    t_CurrentSong = &m_Song;
    CheckpointAccuracyRequirement accuracy;
    accuracy.m_Threshold = 80;
    // Section 0 is the first step with 40 of 50 points, which is 0.8 and not above 80%. Section 1
    // is one perfect note, 10 of 10. Section 2 ends at beat 4, so a barrier at beat 3 matches no
    // section.
    accuracy.m_SectionEnds = {1, 2, 4};
    accuracy.m_SectionTimes = {22050, 44100, 88200};
    accuracy.m_SectionPositions = {Position(1.0f), Position(2.0f), Position(4.0f)};
    EXPECT_FALSE(accuracy.OnBarrierImpact(rig, barrier, Position(1.0f)));  // exactly 0.8
    EXPECT_TRUE(accuracy.OnBarrierImpact(rig, barrier, Position(2.0f)));
    EXPECT_FALSE(accuracy.OnBarrierImpact(rig, barrier, Position(3.0f)));  // no section there
    // One pass from each of the three kinds: they all count on the same car.
    EXPECT_EQ(rig.m_SectionsPassed, 3);
    // Passed sections to medals, finished or not.
    const int states[] = {-1, -1, -1, -1, 0, 1, 2, 2};
    for (int p = 0; p < 8; ++p) {
        rig.m_SectionsPassed = p;
        EXPECT_EQ(misses.Evaluate(rig), states[p]) << p;
    }
}

TEST_F(CheckpointObjectivesTest, TextsGaugesAndTheFileDefaults) {
    m_Mission.m_DifficultyRating = 0.0f;
    CheckpointMissesRequirement misses;
    CheckpointSpeedRequirement speed;
    CheckpointAccuracyRequirement accuracy;
    // As missions.json leaves them: count 4, threshold 0, no text.
    auto fromFile = MissionRequirement::Create({{"type", "CheckpointSpeedRequirement"}, {"count", 9}});
    // The 9 is there to show that the count in the JSON is not read: the requirement still holds 4
    // afterwards.
    fromFile->Init(m_Mission, {{"count", 9}});
    EXPECT_EQ(static_cast<CheckpointSpeedRequirement&>(*fromFile).m_Count, 4);
    EXPECT_EQ(static_cast<CheckpointSpeedRequirement&>(*fromFile).m_Threshold, 0);
    EXPECT_EQ(fromFile->Description(), "");
    // InitDefaults is what fills in the thresholds and texts; the requirement made from JSON above
    // went through Init alone and has neither.
    misses.InitDefaults(m_Mission);
    speed.InitDefaults(m_Mission);
    accuracy.InitDefaults(m_Mission);
    EXPECT_EQ(misses.Description(), "Complete 4/5/6 sections without missing notes.");
    EXPECT_EQ(speed.Description(), "Pass through 4/5/6 barriers above 110% speed");
    EXPECT_EQ(accuracy.Description(), "Complete 4/5/6 sections with 75% accuracy");
    EXPECT_EQ(misses.m_Meter.m_Label.m_String, ">STATUS");
    EXPECT_EQ(speed.m_Meter.m_Label.m_String, ">SPEED");
    EXPECT_EQ(accuracy.m_Meter.m_Label.m_String, ">ACCURACY");

    RecordingCanvas canvas;
    const sf::Color red(255, 0, 0, 255), green(136, 255, 136, 255);
    Car& rig = Player();
    rig.m_SectionsPassed = 2;
    misses.DrawProgress(0.0f, 0.0f, rig);
    // The total shown is that of the first medal, 4, not the 6 needed for gold.
    EXPECT_EQ(canvas.Of(RecordingCanvas::Piece::Text).at(0).text, "2/4");
    EXPECT_EQ(misses.m_Meter.m_Color, green);
    rig.m_MissedInSection = true;
    misses.DrawProgress(0.0f, 0.0f, rig);
    EXPECT_EQ(misses.m_Meter.m_Color, red);
    const struct {
        float speed;
        sf::Color colour;
    } gauges[] = {{9.9f, red}, {10.0f, green}};
    // At a threshold of 110 the gauge is full at speed 10. 9.9 gives 0.99 and red, 10 gives 1.0
    // and green, the same inclusive limit as at the barrier.
    for (const auto& g : gauges) {
        rig.m_Speed = g.speed;
        speed.DrawProgress(0.0f, 0.0f, rig);
        EXPECT_FLOAT_EQ(speed.m_Meter.m_Value, g.speed / 10.0f);
        EXPECT_EQ(speed.m_Meter.m_Color, g.colour);
    }
}

TEST_F(CheckpointObjectivesTest, TheCheckpointRaceFailsOnTheThirdRivalCheckpoint) {
    testsupport::LogCapture log;
    auto race = MissionRequirement::Create({{"type", "checkpoints"}});
    race->Init(m_Mission, nlohmann::json{{"type", "checkpoints"}});
    EXPECT_EQ(race->Description(), "Get to 3 checkpoints before any rivals");
    // Without rivals the race is won.
    EXPECT_EQ(race->Evaluate(Player()), 2);
    m_Harness->SetUpRigs(1, {44100, 88200});
    Car& first = *m_Harness->Rivals()[0];
    Car& second = *m_Harness->Rivals()[1];
    // Each checkpoint a rival reaches costs one medal: none leaves gold, one silver, two bronze.
    const int states[] = {2, 1, 0};
    for (int s = 0; s < 3; ++s) {
        first.m_LaneObjectHits = s;
        EXPECT_EQ(race->Evaluate(Player()), states[s]) << s;
    }
    // The rivals' hits are added up: the first still has 2 from the loop, so this one makes 3 and
    // the race is lost.
    second.m_LaneObjectHits = 1;
    m_Game->m_SongTime = 441000;
    EXPECT_EQ(race->Evaluate(Player()), -1);
    // The loss is held back as -1 until 176400 has passed since it was first seen at 441000; one
    // less is still -1, exactly that much gives -2.
    m_Game->m_SongTime = 441000 + 176399;
    EXPECT_EQ(race->Evaluate(Player()), -1);
    m_Game->m_SongTime = 441000 + 176400;
    EXPECT_EQ(race->Evaluate(Player()), -2);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event checkpointMissionFailed\n"), 1);
    // Reset forgets when the loss was seen. The hits are still 3, so with the old start of 441000
    // this time would be 559000 later and give -2 at once.
    race->Reset();
    m_Game->m_SongTime = 1000000;
    EXPECT_EQ(race->Evaluate(Player()), -1);
}

// The render thread evaluates every frame while the main loop does: the main
// loop's evaluation alone speaks and raises the failure.
TEST_F(CheckpointObjectivesTest, BothThreadsEvaluatingSpeakAndFailOnce) {
    testsupport::LogCapture log;
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    m_Harness->SetUpRigs(1, {44100});
    m_Harness->Rivals()[0]->m_LaneObjectHits = 3;
    auto race = MissionRequirement::Create({{"type", "checkpoints"}});
    auto accuracy = MissionRequirement::Create({{"type", "accuracy"}, {"accuracy", 90}});
    accuracy->Init(m_Mission, {{"accuracy", 90}});
    t_CurrentSong = m_Harness->GetSong();
    Car& rig = Player();
    rig.m_Judgements.m_Notes = 10;
    rig.m_Judgements.m_Sync = 10;
    // The render thread alone: it computes, it neither speaks nor fails the race.
    std::thread alone([&] {
        // The t_ values are per thread, so each new thread sets its own role and song.
        t_ThreadRole = 3;
        t_CurrentSong = m_Harness->GetSong();
        EXPECT_EQ(race->Evaluate(rig), -1);
        EXPECT_EQ(accuracy->Evaluate(rig), 2);
    });
    // Joined before the checks, so the thread's work is complete when the log and requests are
    // read.
    alone.join();
    EXPECT_TRUE(narrator.requests.empty());
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event checkpointMissionFailed\n"), 0);
    // Holds the render thread at the start line, so that the two loops overlap instead of one
    // finishing while the other thread starts up.
    std::atomic<bool> go{false};
    std::thread render([&] {
        t_ThreadRole = 3;
        t_CurrentSong = m_Harness->GetSong();
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            race->Evaluate(rig);
            accuracy->Evaluate(rig);
        }
    });
    go.store(true);
    for (int i = 0; i < 2000; ++i) {
        race->Evaluate(rig);
        accuracy->Evaluate(rig);
    }
    render.join();
    // 4000 evaluations of each requirement lead to one failure event and one spoken medal.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event checkpointMissionFailed\n"), 1);
    ASSERT_EQ(narrator.requests.size(), 1u);
    EXPECT_EQ(narrator.requests[0].text, "gold medal");
}
