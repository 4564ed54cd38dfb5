// Song time on the null device follows the wall clock while a demo song plays.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "AudioOutputTestSupport.h"
#include "audio/CommandSnapshot.h"
#include "contentgen/DemoSongs.h"
#include "core/LoopWatchdog.h"
#include "library/SongData.h"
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
    }
    void TearDown() override {
        m_Game->TearDownAudio();
        AudioOutputHarness::TearDown();
        m_Loaded.reset();
    }

    // Song time less wall time, in samples, every 20 ms for 10 s. A reading
    // counts when the test thread was not preempted around it (the wall clock on
    // both sides of it within 0.2 ms) and the audio thread was not starved by the
    // machine (its loop ticked within the last two buffers).
    std::vector<double> MeasureOffsets() {
        std::vector<double> offsets;
        for (int i = 0; i < 500; ++i) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                const uint32_t audioTick = g_AudioThreadWatchdog.lastTick.load();
                const int64_t before = m_Game->GetClockMicroseconds();
                const int64_t song = m_Game->GetSongTimeSamples();
                const int64_t after = m_Game->GetClockMicroseconds();
                if (after - before > 200 || platform::TickCount32() - audioTick > 20) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                offsets.push_back(static_cast<double>(song) - static_cast<double>(before + after) * 0.5 * 0.0441);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return offsets;
    }

    testsupport::TempDir m_Dir;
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

    const std::vector<double> offsets = MeasureOffsets();
    ASSERT_GT(offsets.size(), 450u);
    std::vector<double> sorted = offsets;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::string around;
        for (size_t j = i < 3 ? 0 : i - 3; j < std::min(offsets.size(), i + 4); ++j)
            around += " " + std::to_string(static_cast<int64_t>(offsets[j] - median));
        ASSERT_LE(std::fabs(offsets[i] - median), 132.0) << "sample " << i << " of " << offsets.size()
                                                           << "; samples off the median around it:" << around;
    }
    EXPECT_TRUE(m_Game->m_AudioRunning.load());
}

}  // namespace
