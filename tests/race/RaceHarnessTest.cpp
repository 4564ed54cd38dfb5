// Two player rigs and four rivals run on the demo song while a second thread,
// in the render thread's role, reads their clocks and lateral records.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/Game.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "support/RaceHarness.h"
#include "support/TestSupport.h"

namespace {

class RaceHarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = testsupport::OpenDemoGame(m_Dir.Str());
        ASSERT_TRUE(m_Game);
        m_Harness = std::make_unique<RaceHarness>(*m_Game);
        ASSERT_TRUE(m_Harness->LoadSong("Velkaron"));
        m_Harness->SetUpRigs(2, {8820, 4410, -4410, -8820});
    }
    void TearDown() override {
        m_Harness.reset();
        m_Game.reset();
        g_Game = nullptr;
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceHarness> m_Harness;
};

}  // namespace

TEST_F(RaceHarnessTest, RivalClocksHoldWhileTheRenderThreadReads) {
    ASSERT_EQ(m_Harness->Rivals().size(), 4u);
    for (const Car* rival : m_Harness->Rivals()) EXPECT_GT(rival->m_MaxHealth, 0.0f);
    EXPECT_EQ(m_Harness->Players()[1]->m_Health, m_Harness->Players()[1]->GetMaxHealth());

    std::atomic<bool> done{false};
    std::atomic<int64_t> passes{0};
    std::atomic<int64_t> songTime{0};
    RaceReadStats stats;
    std::thread reader([&] {
        t_ThreadRole = 3;
        while (!done.load()) {
            m_Harness->ReadRigs(songTime.load(), stats);
            passes.fetch_add(1);
        }
    });
    // Each tick waits for a reading that ended after it, as a frame of the
    // render thread follows a frame's ticks; the reads still race the writes.
    constexpr int64_t kTicks = 30 * 60;
    for (int64_t k = 0; k < kTicks; ++k) {
        const int64_t seen = passes.load();
        m_Harness->Tick(k * 735);
        songTime.store(k * 735 + 300);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (passes.load() <= seen && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    }
    done.store(true);
    reader.join();

    EXPECT_EQ(m_Harness->m_Ticks, kTicks);
    EXPECT_EQ(m_Harness->m_TickMismatches, 0);
    EXPECT_GT(stats.reads, 0);
    EXPECT_EQ(stats.mismatches, 0);
    EXPECT_EQ(stats.torn, 0);

    m_Harness->DestroyRivals();
    const std::vector<Car*> players = {&m_Game->m_PlayerRigs[0], &m_Game->m_PlayerRigs[1]};
    EXPECT_EQ(g_Cars, players);
    std::lock_guard<std::mutex> lock(g_EntitiesMutex);
    EXPECT_EQ(g_Entities, (std::vector<Entity*>{players[0], players[1]}));
}

TEST_F(RaceHarnessTest, TicksCatchUpToTheFrameSongTime) {
    EXPECT_EQ(m_Harness->RunTo(44100), 60);
    EXPECT_EQ(m_Game->m_TickSample, 59 * 735);
    EXPECT_EQ(m_Game->m_SimulatedSample, 44100);
    EXPECT_EQ(m_Harness->RunTo(44100 + 734), 0);
    EXPECT_EQ(m_Harness->RunTo(44100 + 735), 1);
    EXPECT_EQ(m_Game->m_TickSample, 60 * 735);
    // Each rival stands its offset ahead of the last tick.
    for (size_t i = 0; i < m_Harness->Rivals().size(); ++i)
        EXPECT_EQ(m_Harness->Rivals()[i]->ToCarTime(60 * 735), 60 * 735 + m_Harness->Offsets()[i]);
    EXPECT_EQ(m_Harness->m_TickMismatches, 0);
}
