// A computer rig's clock: publication in a ring of ten, the threshold of
// SyncClock, re-basing at the current tick and the lateral hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/Game.h"
#include "race/Car.h"

namespace {

class CarClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
    }
    void TearDown() override {
        m_Game.reset();
        g_Game = nullptr;
    }
    int32_t Slot(const Car& car) const { return static_cast<int32_t>(car.m_CurrentClock.load() - car.m_ClockRing); }

    std::unique_ptr<Game> m_Game;
};

}  // namespace

TEST_F(CarClockTest, RigTimeInWholeSamples) {
    constexpr int64_t k2to24 = int64_t{1} << 24;
    struct Case {
        const char* name;
        ClockRecord record;
        int64_t t;
        int64_t expected;
    };
    const Case cases[] = {
        {"real time, 7 after the start", {1000, 44100, 1000}, 1007, 1007},
        {"real time, past 2^24", {0, 44100, 0}, k2to24 + 1, k2to24 + 1},
        {"real time, 7 before the start", {1000, 44100, 1000}, 993, 993},
        {"half speed, 7 after", {0, 22050, 500}, 7, 503},
        {"half speed, 7 before (toward zero)", {0, 22050, 500}, -7, 497},
        {"half speed, past 2^24", {0, 22050, 0}, k2to24 + 2, k2to24 / 2 + 1},
        {"standing still", {1000, 0, 77}, 99999, 77},
        {"ahead by an offset", {44100, 44100, 52920}, 88200, 97020},
    };
    for (const Case& c : cases) EXPECT_EQ(Car::ClockToSamples(c.record, c.t), c.expected) << c.name;

    Car rival;
    rival.SyncClock(1000, 1000, 44100);
    EXPECT_EQ(rival.ToCarTime(1007), 1007);
    EXPECT_EQ(rival.ToCarTime(993), 993);
    EXPECT_EQ(rival.ToCarTime(k2to24 + 1), k2to24 + 1);
    // A fresh rig's clock stands at 0.
    Car fresh;
    EXPECT_EQ(fresh.ToCarTime(123456), 0);
    EXPECT_FLOAT_EQ(Car::ClockToPosition({44100, 2.0f, -1.0f}, 66150), 0.0f);
}

TEST_F(CarClockTest, SyncClockPublishesOnlyOnARealChange) {
    Car rival;
    rival.SyncClock(0, 0, 44100);  // rate 0 to 44100: publishes
    ASSERT_EQ(Slot(rival), 1);
    struct Step {
        const char* name;
        int64_t t, rigTime, rate;
        int32_t slotAfter;
    };
    const Step steps[] = {
        {"99 samples ahead", 1000, 1099, 44100, 1},
        {"99 samples behind", 1000, 901, 44100, 1},
        {"on time", 5000, 5000, 44100, 1},
        {"100 samples ahead", 1000, 1100, 44100, 2},
        {"100 samples behind (of the new clock)", 2000, 2000, 44100, 3},
        {"same time, another rate", 3000, 3000, 22050, 4},
        {"rate 0", 4000, 3500, 0, 5},
    };
    for (const Step& s : steps) {
        rival.SyncClock(s.t, s.rigTime, s.rate);
        EXPECT_EQ(Slot(rival), s.slotAfter) << s.name;
    }
    // Frozen at its base from then on.
    EXPECT_EQ(rival.ToCarTime(0), 3500);
    EXPECT_EQ(rival.ToCarTime(10'000'000), 3500);
    // SetClock keeps the rate in force, 0 too.
    m_Game->m_TickSample = 7350;
    rival.SetClock(9000);
    EXPECT_EQ(rival.CurrentClockRecord().rate, 0);
    EXPECT_EQ(rival.ToCarTime(20000), 9000);
    rival.SyncClock(7350, 9000, 44100);
    m_Game->m_TickSample = 8085;
    rival.SetClock(100);
    const ClockRecord r = rival.CurrentClockRecord();
    EXPECT_EQ(r.start, 8085);
    EXPECT_EQ(r.rate, 44100);
    EXPECT_EQ(r.base, 100);
}

TEST_F(CarClockTest, TheTenthPublicationReusesASlot) {
    Car rival;
    rival.SyncClock(0, 0, 44100);
    ASSERT_EQ(Slot(rival), 1);
    const ClockRecord* held = rival.m_CurrentClock.load();
    const ClockRecord before = *held;
    for (int i = 1; i <= 9; ++i) {
        m_Game->m_TickSample = i * 735;
        rival.SetClock(i * 1000);
        EXPECT_NE(rival.m_CurrentClock.load(), held);
        EXPECT_EQ(held->start, before.start);
        EXPECT_EQ(held->base, before.base);
    }
    EXPECT_EQ(Slot(rival), 0);  // 2..9, then 0
    rival.SetClock(123);  // the tenth after it
    EXPECT_EQ(rival.m_CurrentClock.load(), held);
    EXPECT_EQ(held->base, 123);
}

TEST_F(CarClockTest, PlayerRigPublishesOnce) {
    Car& player = m_Game->m_PlayerRigs[0];
    for (int64_t k = 0; k < 2000; ++k) player.SyncClock(k * 735, k * 735, 44100);
    EXPECT_EQ(Slot(player), 1);
    EXPECT_EQ(player.ToCarTime(12345), 12345);
}

TEST_F(CarClockTest, SetClockBasesAtTheTickNotTheFrame) {
    // A frame whose song time is 1469 samples past its first tick runs two
    // ticks; a collision's re-base in the first tick holds at that tick.
    Car rival;
    rival.SyncClock(0, 0, 44100);
    m_Game->m_SongTime = 735 * 10 + 1469;
    m_Game->m_TickSample = 735 * 10;
    rival.SetClock(50000);
    EXPECT_EQ(rival.ToCarTime(735 * 10), 50000);
    EXPECT_EQ(rival.ToCarTime(735 * 11), 50735);
}

TEST_F(CarClockTest, TakeLatestLateralKeepsTheNewest) {
    Car rig;
    rig.m_LateralDrawn = {1, 2.0f, 3.0f};
    rig.TakeLatestLateral();  // nothing pushed: unchanged
    EXPECT_EQ(rig.m_LateralDrawn.start, 1);
    for (int i = 1; i <= 3; ++i) rig.m_LateralQueue.enqueue(LateralRecord{i * 735, float(i), -float(i)});
    rig.TakeLatestLateral();
    EXPECT_EQ(rig.m_LateralDrawn.start, 3 * 735);
    EXPECT_EQ(rig.m_LateralDrawn.rate, 3.0f);
    // A push never fails: the queue grows past its first 15.
    for (int i = 0; i < 40; ++i) rig.m_LateralQueue.enqueue(LateralRecord{i, 0.0f, 0.0f});
    rig.TakeLatestLateral();
    EXPECT_EQ(rig.m_LateralDrawn.start, 39);
}

// The race clock is re-based on the main thread while the render thread reads it
// for the mission objectives. At a steady speed a re-base keeps the clock where
// it was, so every reading of one instant must agree (re-based on whole seconds,
// so no rounding differs): a reader that saw half of an old record and half of
// a new one would be a second off.
TEST_F(CarClockTest, TheRaceClockReadWhileReBasedIsAlwaysAWholeRecord) {
    Car rig;
    rig.SetRaceClock(0, 44100, 0);
    constexpr int64_t kInstant = 441000;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            torn += rig.RaceClockAt(kInstant) != kInstant;
            ++reads;
        }
    });
    for (int64_t t = 0; t < 20000 || reads.load() < 1000; ++t) rig.RebaseRaceClock(t % 40 * 44100);
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " readings";
    EXPECT_EQ(rig.RaceClockAt(kInstant), kInstant);
}
