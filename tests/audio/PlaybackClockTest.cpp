// The published playback position, seeking, and the output thread's life as the
// main thread starts and stops it.
#include <chrono>
#include <thread>

#include "AudioOutputTestSupport.h"
#include "audio/CommandSnapshot.h"
#include "platform/NullAudioDevice.h"

namespace {

class PlaybackClockTest : public FakeClockAudioHarness {
protected:
    // One 10 ms pass that had mixed up to `position`; true when it wrote a record.
    bool Pass(int64_t position) {
        m_Clock.AdvanceMs(10);
        const AudioPositionRecord* before = g_NewestPlaybackPosition.load();
        PublishPlaybackPosition(position);
        return g_NewestPlaybackPosition.load() != before;
    }
};

TEST_F(PlaybackClockTest, OnlyAJumpInThePositionWritesARecord) {
    struct Case {
        const char* name;
        int64_t jump;       // added to the position before the measured passes
        bool paused;        // the mixer cleared the newest stamp meanwhile
        double speed;       // the game speed from then on
        int expectedWrites;
    };
    const Case cases[] = {
        {"steady", 0, false, 1.0, 0},
        {"seek", 44100, false, 1.0, 1},
        {"unpause", 0, true, 1.0, 1},
        {"speed change", 0, false, 2.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Game->m_GameSpeed = 1.0;
        int64_t position = 441000;
        Pass(position);
        for (int i = 0; i < 100; ++i) ASSERT_FALSE(Pass(position += 441));
        position += c.jump;
        if (c.paused) g_NewestPlaybackPosition.load()->timestampMicroseconds = 0;
        m_Game->m_GameSpeed = c.speed;
        int writes = 0;
        for (int i = 0; i < 20; ++i) writes += Pass(position += static_cast<int64_t>(441 * c.speed));
        EXPECT_EQ(writes, c.expectedWrites);
    }
}

TEST_F(PlaybackClockTest, SeekingMovesThePositionOnlyWhilePaused) {
    Instrument* tone = Constant("tone", 100, 1000);
    for (MixerVoice& v : m_Game->m_Voices) v.m_Instrument = tone;
    // An audio thread runs: the sleeps below stand in for its passes.
    m_Game->m_AudioSetUp = true;
    m_Game->m_AudioThreadFinished = false;
    m_Clock.onSleep = [](uint64_t) {
        float block[200];
        audio_callback<2>(nullptr, block, sizeof block, true);
    };
    m_Game->m_SongSamplePosition = 1000;

    m_Game->SeekSong(50000);
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 1000);
    EXPECT_EQ(m_Game->m_Voices[5].m_Instrument, tone);
    EXPECT_EQ(m_Game->m_MainToAudioEvents.size_approx(), 0u);

    m_Game->m_Paused = true;
    m_Game->SeekSong(50000);
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 50000);
    EXPECT_EQ(m_Game->m_SimulatedSample, 50000);
    EXPECT_TRUE(m_Game->m_RegenerateCommandsOnUnpause);
    EXPECT_EQ(m_Game->GetSongTimeSamples(), 50000);
    for (const MixerVoice& v : m_Game->m_Voices) EXPECT_EQ(v.m_Instrument, nullptr);
}

TEST_F(PlaybackClockTest, SeekBySecondsAndBeatsMoveFromTheStoredPosition) {
    t_CurrentSong = m_Song.get();
    const int64_t start = 88200;
    struct Case {
        const char* name;
        bool paused;
        std::function<void(Game&)> seek;
        int64_t expected;
    };
    const int64_t beatsTarget = m_Song->PositionToSamples(m_Song->SamplesToPosition(start) + 2.0);
    const Case cases[] = {
        {"seconds, playing", false, [](Game& g) { g.SeekBySeconds(1.5f); }, start},
        {"beats, playing", false, [](Game& g) { g.SeekByBeats(2.0f); }, start},
        {"seconds, paused", true, [](Game& g) { g.SeekBySeconds(1.5f); }, start + 66150},
        {"seconds back, paused", true, [](Game& g) { g.SeekBySeconds(-0.5f); }, start - 22050},
        {"beats, paused", true, [](Game& g) { g.SeekByBeats(2.0f); }, beatsTarget},
    };
    ASSERT_GT(beatsTarget, start);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Game->m_Paused = c.paused;
        m_Game->m_SongSamplePosition = start;
        c.seek(*m_Game);
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), c.expected);
    }
}

// A sound card plays on its own schedule: an output thread that wakes late still
// fills the buffer the device asked for at its time, so song time must not slip
// by the lateness. The output thread runs here on the null device and a fake
// clock; its tenth and twentieth wake-ups come 4 and 30 ms late.
TEST_F(PlaybackClockTest, ALateOutputWakeUpDoesNotShiftSongTime) {
    platform::AudioCaptureRing ring;
    platform::SetAudioDeviceFactory([&ring](bool exclusive) -> std::unique_ptr<platform::AudioDevice> {
        return std::make_unique<platform::NullAudioDevice>(exclusive, &ring);
    });
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(*m_Song).release());
    t_CurrentSong = m_Song.get();
    std::vector<double> offsets;  // song time less clock time, in samples, at each wait
    m_Clock.onSleep = [&, sleeps = 0](uint64_t) mutable {
        ++sleeps;
        if (sleeps > 3)
            offsets.push_back(static_cast<double>(m_Game->GetSongTimeSamples()) -
                              static_cast<double>(m_Clock.NowMicroseconds()) * 0.0441);
        if (sleeps == 10) m_Clock.AdvanceUs(4000);
        if (sleeps == 20) m_Clock.AdvanceUs(30000);
        if (sleeps == 40) PostAudioEvent(AudioThreadEvent(Event_Quit, nullptr), false);
    };
    AudioThreadArgument argument;
    std::copy(std::begin(g_LoadData16), std::end(g_LoadData16), argument.callbacks16);
    std::copy(std::begin(g_LoadDataFloat), std::end(g_LoadDataFloat), argument.callbacksFloat);
    AudioThreadEntry(argument);

    ASSERT_GT(offsets.size(), 30u);
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], offsets[0], 2.0) << "wait " << i + 4;
}

// The output thread on real threads: a scripted device with a 20 ms period.
class OutputThreadTest : public AudioOutputHarness {
protected:
    void SetUp() override {
        AudioOutputHarness::SetUp();
        m_Game->m_AudioMode = 1;
        ScriptedAudioDevice::Script script;
        script.defaultPeriod = 200000;
        script.bufferFrames = 882;
        UseScript(script);
    }
    void TearDown() override {
        m_Game->TearDownAudio();
        AudioOutputHarness::TearDown();
    }
    using ScriptedAudioDevice = platform::ScriptedAudioDevice;
};

TEST_F(OutputThreadTest, ASeekRightAfterPausingLandsExactly) {
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(*m_Song).release());
    t_CurrentSong = m_Song.get();
    m_Game->SetUpAudio();
    ASSERT_TRUE(m_Game->m_AudioSetUp.load());
    while (m_Game->m_SongSamplePosition.load() < 2000) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (int64_t target : {100000, 7, 123456}) {
        m_Game->m_Paused = true;
        PostAudioEvent(AudioThreadEvent(Event_Pause, nullptr), true);
        m_Game->SeekSong(target);
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), target);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), target);
        EXPECT_EQ(m_Game->GetSongTimeSamples(), target);
        m_Game->m_Paused = false;
        PostAudioEvent(AudioThreadEvent(Event_Unpause, nullptr), true);
        while (m_Game->m_SongSamplePosition.load() == target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(OutputThreadTest, SetUpRightAfterTearDownNeverOverlaps) {
    for (int i = 0; i < 5; ++i) {
        m_Game->SetUpAudio();
        m_Game->TearDownAudio();
        EXPECT_FALSE(m_Game->m_AudioOutputThread.joinable());
    }
    EXPECT_EQ(m_Tap.opened.load(), 5);
    EXPECT_EQ(m_Tap.maxLive.load(), 1);
    EXPECT_EQ(m_Tap.live.load(), 0);
}

}  // namespace
