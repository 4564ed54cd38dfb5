// Song time on the null device follows the wall clock while a demo song plays.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "AudioOutputTestSupport.h"
#include "audio/CommandSnapshot.h"
#include "contentgen/DemoSongs.h"
#include "core/LoopWatchdog.h"
#include "library/SongData.h"
#include "platform/NullAudioDevice.h"
#include "song/Song.h"
#include "support/TestSupport.h"

namespace {

class SongClockTest : public AudioOutputHarness {
protected:
    void SetUp() override {
        AudioOutputHarness::SetUp();
        ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
        setenv("KORVANE_AUDIO", "null", 1);
        // The device the output thread opens, kept to read its cadence restarts.
        platform::SetAudioDeviceFactory([this](bool exclusive) -> std::unique_ptr<platform::AudioDevice> {
            auto device = std::make_unique<platform::NullAudioDevice>(exclusive);
            m_Device.store(device.get());
            return device;
        });
    }
    void TearDown() override {
        m_Game->TearDownAudio();
        AudioOutputHarness::TearDown();
        m_Loaded.reset();
    }

    struct Reading {
        double offset;      // song time less wall time, in samples
        uint32_t restarts;  // the device's cadence restarts before it
    };
    uint32_t RestartSequence() const {
        const platform::NullAudioDevice* device = m_Device.load();
        return device ? device->CadenceRestartSequence() : 0;
    }

    // Song time less wall time every 20 ms for 10 s. A reading counts when the
    // test thread was not preempted around it (the wall clock on both sides of it
    // within 0.2 ms), the audio thread was not starved by the machine (its loop
    // ticked within the last two buffers) and no cadence restart fell inside it
    // or was still waiting for its first song time to be published.
    std::vector<Reading> MeasureOffsets() {
        std::vector<Reading> readings;
        for (int i = 0; i < 500; ++i) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                const uint32_t sequence = RestartSequence();
                const uint32_t audioTick = g_AudioThreadWatchdog.lastTick.load();
                const int64_t before = m_Game->GetClockMicroseconds();
                const int64_t song = m_Game->GetSongTimeSamples();
                const int64_t after = m_Game->GetClockMicroseconds();
                if (after - before > 200 || platform::TickCount32() - audioTick > 20 || (sequence & 1u) != 0 ||
                    RestartSequence() != sequence) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                readings.push_back(
                    {static_cast<double>(song) - static_cast<double>(before + after) * 0.5 * 0.0441, sequence / 2});
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return readings;
    }

    testsupport::TempDir m_Dir;
    std::atomic<platform::NullAudioDevice*> m_Device{nullptr};
    SongData m_Entry;
    std::unique_ptr<Song> m_Loaded;
};

TEST_F(SongClockTest, SongTimeFollowsWallTimeWithinThreeMilliseconds) {
    m_Entry.m_Key = "Velkaron";
    m_Loaded = std::make_unique<Song>("Velkaron", &m_Entry);
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(*m_Loaded).release());
    }
    t_CurrentSong = m_Loaded.get();
    m_Game->SetUpAudio();
    while (m_Game->m_SongSamplePosition.load() < 44100) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const std::vector<Reading> readings = MeasureOffsets();
    ASSERT_GT(readings.size(), 450u);
    ASSERT_NE(m_Device.load(), nullptr);
    // When the machine holds the output thread up for more than five buffers
    // (a stopped virtual CPU can take half a second), the device starts its
    // cadence again and song time lags the wall clock by the gap from then on,
    // as a sound card's under-run delays what is heard. Between two restarts it
    // keeps to the wall clock within 3 ms (132 samples).
    size_t checked = 0;
    for (uint32_t stretch = readings.front().restarts; stretch <= readings.back().restarts; ++stretch) {
        std::vector<double> offsets;
        for (const Reading& r : readings)
            if (r.restarts == stretch) offsets.push_back(r.offset);
        if (offsets.size() < 10) continue;
        checked += offsets.size();
        std::vector<double> sorted = offsets;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (size_t i = 0; i < offsets.size(); ++i) {
            std::string around;
            for (size_t j = i < 3 ? 0 : i - 3; j < std::min(offsets.size(), i + 4); ++j)
                around += " " + std::to_string(static_cast<int64_t>(offsets[j] - median));
            ASSERT_LE(std::fabs(offsets[i] - median), 132.0)
                << "stretch " << stretch << ", sample " << i << " of " << offsets.size()
                << "; samples off the median around it:" << around;
        }
    }
    // Restarts are rare even on a loaded machine: most readings are checked.
    EXPECT_GT(checked, 400u) << readings.back().restarts - readings.front().restarts << " restarts";
    EXPECT_TRUE(m_Game->m_AudioRunning.load());
}

}  // namespace
