// A jump of the race and a seek while paused, with the output thread running on
// a device of 20 ms passes: the pause is awaited, so no pass still mixing writes
// its position over the target, and the song goes on from exactly there.
#include <chrono>
#include <thread>

#include "AudioOutputTestSupport.h"
#include "core/Game.h"
#include "song/Song.h"

class PauseSeekSerial : public AudioOutputHarness {
protected:
    // Waits (real time) until the song position has passed `at`.
    bool WaitPast(int64_t at) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_Game->m_SongSamplePosition.load() <= at) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(PauseSeekSerial, JumpsAndSeeksLandExactlyOnTheirTargets) {
    platform::ScriptedAudioDevice::Script script;
    script.bufferFrames = 882;
    script.onWait = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    UseScript(script);
    m_Game->m_AudioMode = 0;
    t_CurrentSong = m_Song.get();
    m_Game->m_SongEndSample = 60 * 44100;
    m_Game->SetUpAudio();
    ASSERT_TRUE(m_Game->m_AudioRunning.load());
    ASSERT_TRUE(WaitPast(44100)) << "the song never ran";

    // Targets off the 882-frame grid the passes ran on so far.
    const int64_t skip = 300001, seek = 500003;
    m_Game->SkipToSongTime(skip, false);
    ASSERT_TRUE(WaitPast(skip + 882 * 3));
    const int64_t afterSkip = m_Game->m_SongSamplePosition.load();
    EXPECT_EQ((afterSkip - skip) % 882, 0) << afterSkip;

    // The practice keys and the restart seek while paused.
    m_Game->Pause(true, false, false);
    m_Game->SeekSong(seek);
    m_Game->Pause(false, false, false);
    ASSERT_TRUE(WaitPast(seek + 882 * 3));
    const int64_t afterSeek = m_Game->m_SongSamplePosition.load();
    EXPECT_EQ((afterSeek - seek) % 882, 0) << afterSeek;

    m_Game->TearDownAudio();
}

