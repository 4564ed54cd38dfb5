#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "race/Car.h"
#include "song/CommandTestSupport.h"

namespace {

class CarSteeringTest : public CommandTest {};

}  // namespace

// The render thread's camera reads the player's steering timeline while the
// main thread's note generation refills it (a song edit, a new difficulty).
TEST_F(CarSteeringTest, TheCameraReadsTheSteeringTimelineWhileCommandsAreGenerated) {
    // 60 BPM: a steering hold from beat 4 for 4 beats.
    AddNote(AddInstrument("music", 30.0f), 0.0f, 0);
    AddButton(9, 4.0f, 0, 4.0f);
    Generate();
    t_CurrentSong = m_Song.get();
    struct Case {
        int64_t sample;
        float target;
    };
    const Case cases[] = {{44100 * 2, 0.0f}, {44100 * 5, 1.0f}, {44100 * 7, 1.0f}, {44100 * 9, 0.0f}};
    const Car& rig = m_Game->m_PlayerCars[0];
    for (const Case& c : cases) EXPECT_EQ(rig.SteeringTargetAt(c.sample), c.target) << c.sample;

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    Song* song = m_Song.get();
    std::thread render([&] {
        t_CurrentSong = song;
        while (!done.load()) {
            for (const Case& c : cases)
                if (rig.SteeringTargetAt(c.sample) != c.target) wrong.fetch_add(1);
            reads.fetch_add(1);
        }
        t_CurrentSong = nullptr;
    });
    while (reads.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 30; ++i) Generate(false, true);
    done.store(true);
    render.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads";
}

// The blend moves toward the target by at most 0.3 of a 735-sample frame.
TEST_F(CarSteeringTest, TheLaneValueStepsTowardItsTarget) {
    Car& rig = m_Game->m_PlayerCars[0];
    struct Step {
        float target;
        int64_t dt;
        float value;
    };
    const Step steps[] = {{1.0f, 735, 0.3f}, {1.0f, 1470, 0.72f}, {1.0f, 7350, 1.0f}, {0.0f, 0, 1.0f}, {0.0f, 735, 0.7f}};
    for (const Step& s : steps) EXPECT_NEAR(rig.LaneValueAtNow(s.target, s.dt), s.value, 1e-5f) << s.dt;
}
