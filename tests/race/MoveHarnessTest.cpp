// The movement scenario on a windowless game: the whole of Velkaron with the
// movement step for one player and three rivals, a reader thread taking the
// lateral records as the render thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "race/Car.h"
#include "song/Track.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "support/TestSupport.h"

namespace {

// Runs one player and the rival cars through a whole song without a window, then checks their
// track position, barrier hits and sound cleanup. The fixture opens a demo game in a temporary
// directory and attaches a recorder to it. The test ticks the harness on its own thread and lets
// the script observe each tick, while a second thread keeps taking lateral records from the same
// cars. Results are compared only after that thread has joined.
class MoveHarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game = testsupport::OpenDemoGame(m_Dir.Str());
        ASSERT_TRUE(m_Game);
        m_Recorder = std::make_unique<RaceRecorder>(*m_Game);
    }
    // The recorder was built on a reference to the game, so it goes first. The mission is a local
    // of the test body and is already gone here, so its global pointer is cleared.
    void TearDown() override {
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceRecorder> m_Recorder;
};

}  // namespace

TEST_F(MoveHarnessTest, VelkaronWholeSongUnderTheMission) {
    MissionNode mission;
    MoveScript::SetUpMission(mission);
    t_CurrentMission = &mission;
    RaceHarness harness(*m_Game);
    MoveScript script;
    ASSERT_TRUE(script.SetUp(harness));
    EXPECT_TRUE(script.m_LoopsStarted);
    // With no white barriers, the later hit checks would pass as 0 against 0.
    ASSERT_GE(script.m_WhiteBarriers, 1);

    std::vector<Car*> rigs = harness.Players();
    rigs.insert(rigs.end(), harness.Rivals().begin(), harness.Rivals().end());
    std::atomic<bool> running{true};
    std::thread reader([&] {
        while (running.load())
            for (Car* car : rigs) car->TakeLatestLateral();
        // One more take after the flag drops picks up a record left by the last tick, which the
        // equality checks on m_LateralDrawn rely on.
        for (Car* car : rigs) car->TakeLatestLateral();
    });
    const int64_t end = script.Length(harness);
    ASSERT_GT(end, 30 * 44100);
    // Song position advances 735 per tick, so 60 ticks make 44100.
    for (int64_t k = 0; k * 735 < end; ++k) {
        harness.Tick(k * 735);
        script.Observe(harness, k * 735);
        if (k % 600 == 0) m_Recorder->TakeCommands();  // keeps the effect queue small
    }
    running.store(false);
    reader.join();

    EXPECT_EQ(script.m_OffTrack, 0);
    EXPECT_EQ(script.m_OffLine, 0) << "farthest " << script.m_MaxOffLine;
    EXPECT_EQ(script.m_BarriersMet, script.m_WhiteBarriers);
    EXPECT_GE(harness.Players()[0]->m_LaneObjectHits, script.m_WhiteBarriers);
    EXPECT_GT(script.m_SurfaceDamage, 0.0f);
    for (Car* car : rigs) {
        EXPECT_EQ(car->m_LateralDrawn.start, car->m_Lateral.start);
        EXPECT_EQ(car->m_LateralDrawn.rate, car->m_Lateral.rate);
        EXPECT_EQ(car->m_LateralDrawn.base, car->m_Lateral.base);
    }

    // Stopping comes before the id checks, which expect -1 in both sound slots of every node.
    harness.StopLaneObjects();
    Track& track = *m_Game->m_Track;
    ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
    for (const auto& node : lanes->m_Nodes) {
        EXPECT_EQ(node.m_Value.m_SoundId, -1);
        EXPECT_EQ(node.m_Value.m_SecondSoundId, -1);
    }
}
