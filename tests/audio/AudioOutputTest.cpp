// The output thread over scripted devices: formats, the loop's events, stalls and
// the conversion paths.
#include <cstring>

#include "AudioOutputTestSupport.h"
#include "core/MainLoop.h"
#include "support/TestSupport.h"
#include "platform/NullAudioDevice.h"
#include "platform/SpeechRing.h"
#include "ui/Screen.h"

using platform::AudioFormat;
using platform::ScriptedAudioDevice;

namespace {

// The tests script a fake device, let Run play until a quit or a stall ends the loop, and then
// read what the device received from m_Tap.record.
class AudioOutputTest : public AudioOutputHarness {};

struct FormatCase {
    const char* name;
    bool exclusive;
    std::optional<AudioFormat> closest;  // none: the wanted format is accepted
    bool plays;
    const char* logged;
    int64_t step;  // mix frames one 441-frame pass is published as
};

TEST_F(AudioOutputTest, FormatsPickTheirPathOrFail) {
    // The steps are 441 device frames converted to the mix rate of 44100: at 44100 they stay 441,
    // at 48000 they are 441 * 44100 / 48000, about 405. Formats that fail have no step.
    const FormatCase cases[] = {
        {"16-bit stereo 44100", true, std::nullopt, true, "using pcm\n", 441},
        {"48000 float extensible", false, platform::MakeExtensibleFormat(true, 2, 48000, 32), true, "using float\n",
         405},
        {"24-bit integer, exclusive", true, platform::MakeExtensibleFormat(false, 2, 48000, 24), false,
         "ERROR: Found 24 sample size for INTEGER audio.  expected 16\n", 0},
        {"24-bit integer, shared", false, platform::MakeExtensibleFormat(false, 2, 48000, 24), false,
         "ERROR: Found 24 sample size for INTEGER audio.  expected 16\n", 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAudioDevice::Script script;
        // With this answer the device refuses the wanted format and offers its own in its place.
        if (c.closest) {
            script.formatAnswer = platform::kAudioClosestMatch;
            script.closest = c.closest;
        }
        // Waits count from 0. Waits 0 to 2 are each followed by a pass and wait 3 brings the quit,
        // so with the buffer filled before the start four buffers are released.
        script.onWait = QuitAt(3);
        UseScript(script);
        const int64_t start = 4410000;
        m_Game->m_SongSamplePosition = start;
        testsupport::LogCapture capture;
        Run(c.exclusive);
        const std::string log = capture.Text();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        const std::vector<std::string> messages = DrainScreenMessages();
        if (c.plays) {
            ASSERT_TRUE(m_Tap.record.initializedFormat);
            EXPECT_EQ(*m_Tap.record.initializedFormat, c.closest.value_or(platform::WantedAudioFormat()));
            EXPECT_EQ(m_Tap.record.releasedFrames.size(), 4u);
            // A pass of 441 device frames takes 441 / ratio mix frames, less what
            // waits in the converter (under one 100-frame block).
            const int64_t step = g_NewestPlaybackPosition.load()->samplePosition - start;
            // Together the two bounds allow 342 to 441 frames at 44100 and 306 to 405 at 48000.
            EXPECT_LE(step, c.step);
            EXPECT_GT(step, c.step - 100);
            EXPECT_EQ(m_Game->m_OutputSampleRate.load(), static_cast<int32_t>(m_Tap.record.initializedFormat->samplesPerSec));
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_NE(log.find("ERROR audio failed to initialize\n"), std::string::npos);
            EXPECT_TRUE(m_Tap.record.releasedFrames.empty());
            std::vector<std::string> expected{"Audio failed to initialize!  Check log.txt"};
            // The advice to switch modes makes sense only if exclusive mode was asked for, so
            // shared mode gets the first message alone.
            if (c.exclusive) {
                expected.push_back("Real-time audio does not work on all machines.");
                expected.push_back("Try standard audio mode in game settings.");
            }
            EXPECT_EQ(messages, expected);
        }
        // Holds for failed formats too: every way out of the thread logs its end and clears the
        // running flag, which the main loop relies on.
        EXPECT_NE(log.find("audio thread ending\n"), std::string::npos);
        EXPECT_FALSE(m_Game->m_AudioRunning.load());
    }
}

TEST_F(AudioOutputTest, SixChannelsCarryTheMixOnTheFirstTwoOnly) {
    ScriptedAudioDevice::Script script;
    script.formatAnswer = platform::kAudioClosestMatch;
    script.closest = platform::MakeExtensibleFormat(true, 6, 48000, 32);
    script.onWait = QuitAt(6);
    UseScript(script);
    StartTone();
    Run(false);
    // The device recorded raw bytes. They are copied into floats, four bytes each, rather than
    // read through a cast pointer.
    std::vector<float> samples(m_Tap.record.written.size() / 4);
    std::memcpy(samples.data(), m_Tap.record.written.data(), samples.size() * 4);
    float loudest[6] = {};
    // Samples are interleaved by frame, so the index modulo 6 is the channel: sample 8 is channel
    // 2 of the second frame.
    for (size_t i = 0; i < samples.size(); ++i) loudest[i % 6] = std::max(loudest[i % 6], std::fabs(samples[i]));
    EXPECT_GT(loudest[0], 0.05f);
    EXPECT_GT(loudest[1], 0.05f);
    // Exact zero is required, since the extra channels must be silent and not merely quiet.
    for (int c = 2; c < 6; ++c) EXPECT_EQ(loudest[c], 0.0f) << c;
}

TEST_F(AudioOutputTest, PausedPassesAreSilentYetEventsAreEchoed) {
    ScriptedAudioDevice::Script script;
    // Built outside the hook so that its id is known when the echo is compared.
    const AudioThreadEvent clear(Event_ClearAllVoices, nullptr);
    // The hook runs inside the output loop's own wait, so the clear is queued directly; waiting
    // here for its echo would hold up the loop that has to send it.
    script.onWait = QuitAt(5, [&](int w) {
        if (w == 2) {
            PostAudioEvent(AudioThreadEvent(Event_Pause, nullptr), false);
            m_Game->m_MainToAudioEvents.enqueue(clear);
        }
    });
    UseScript(script);
    StartTone();
    Run(true);
    // The buffer before the start, then one pass per wait up to the quit.
    ASSERT_EQ(m_Tap.record.releasedFrames.size(), 6u);
    EXPECT_FALSE(AllZero(PassBytes(1)));
    EXPECT_FALSE(AllZero(PassBytes(2)));
    // Pass 0 is the buffer before the start and pass n follows wait n - 1. The pause posted in
    // wait 2 therefore silences pass 3 and all after it.
    for (size_t pass = 3; pass < 6; ++pass) EXPECT_TRUE(AllZero(PassBytes(pass))) << pass;
    AudioThreadEvent echo;
    ASSERT_TRUE(m_Game->m_AudioToMainEvents.try_dequeue(echo));
    EXPECT_EQ(echo.m_Id, clear.m_Id);
    // The clear was carried out during the pause, not just acknowledged.
    EXPECT_EQ(m_Game->m_Voices[2].m_Instrument, nullptr);
}

TEST_F(AudioOutputTest, QuitEndsTheLoopAtTheNextPass) {
    ScriptedAudioDevice::Script script;
    script.onWait = QuitAt(3);
    UseScript(script);
    testsupport::LogCapture capture;
    Run(false);
    // Waits 0 to 3. The last one posts the quit, and no buffer is filled after it.
    EXPECT_EQ(m_Tap.record.waits, 4);
    EXPECT_EQ(m_Tap.record.releasedFrames.size(), 4u);  // the first buffer and three passes
    EXPECT_EQ(m_Tap.record.calls.back(), "Stop");
    const std::string log = capture.Text();
    EXPECT_LT(log.find("audio preExit\n"), log.find("audio thread ending\n"));
    EXPECT_EQ(log.find("ERROR audio failed"), std::string::npos);
}

// The least a screen needs in order to stand in for a menu in the main loop.
class StillScreen : public Screen {
public:
    const char* GetName() const override { return "StillScreen"; }
};

TEST_F(AudioOutputTest, AStallEndsSharedModeLoudlyExclusiveQuietlyAndThenTheRace) {
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        ScriptedAudioDevice::Script script;
        // The device stops signalling after three waits. No quit is posted, so only the stall can
        // end the loop.
        script.readyWaits = 3;
        UseScript(script);
        testsupport::LogCapture capture;
        Run(exclusive);
        const std::string log = capture.Text();
        EXPECT_EQ(m_Tap.record.calls.back(), "Stop");
        EXPECT_FALSE(m_Game->m_AudioRunning.load());
        const std::vector<std::string> messages = DrainScreenMessages();
        // Shared mode reports the stall with the start-up failure message although it had already
        // played; exclusive mode ends without a message.
        if (exclusive) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(log.find("ERROR audio failed to initialize\n"), std::string::npos);
        } else {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], "Audio failed to initialize!  Check log.txt");
        }
        EXPECT_NE(log.find("audio thread ending\n"), std::string::npos);

        // A menu never checks; the first race iteration ends the game.
        MainLoopState state;
        m_Game->m_CurrentScreen = std::make_unique<StillScreen>();
        // The song is set for both iterations, so the screen is the only thing that differs
        // between going on and ending the game.
        t_CurrentSong = m_Song.get();
        EXPECT_EQ(RunMainLoopIteration(*m_Game, state), LoopIterationEnd::Continue);
        m_Game->m_CurrentScreen.reset();
        testsupport::LogCapture race;
        EXPECT_EQ(RunMainLoopIteration(*m_Game, state), LoopIterationEnd::AudioStopped);
        EXPECT_NE(race.Text().find("ERROR - audio thread is not running\n"), std::string::npos);
        // The pointer must not carry over into the next round or another test.
        t_CurrentSong = nullptr;
    }
}

TEST_F(AudioOutputTest, AnOversized16BitPassIsSilence) {
    ScriptedAudioDevice::Script script;
    script.formatAnswer = platform::kAudioClosestMatch;
    script.closest = platform::MakePlainFormat(platform::kWaveFormatPcm, 8, 44100, 16);
    // 1300 frames of 8 channels are 10400 samples, the number in the message below.
    script.bufferFrames = 1300;
    script.onWait = QuitAt(3);
    UseScript(script);
    StartTone();
    Run(true);
    // The loop keeps running and releasing buffers. A pass that does not fit costs its sound, not
    // the audio thread.
    ASSERT_EQ(m_Tap.record.releasedFrames.size(), 4u);
    EXPECT_TRUE(AllZero(m_Tap.record.written));
    // One message for the whole run, although several passes were too large.
    EXPECT_EQ(DrainScreenMessages(), std::vector<std::string>{"audio conversion buffer too small 10400"});
}

// The converter takes frames / ratio mix frames per pass, so that is what a pass
// is published as, on both paths.
TEST_F(AudioOutputTest, APassIsPublishedAsTheMixFramesItTakes) {
    for (bool isFloat : {true, false}) {
        SCOPED_TRACE(isFloat ? "float" : "16-bit");
        platform::FakeClock clock(5000000);
        platform::ScopedClockSource scoped(&clock);
        m_Game->m_OutputSampleRate = 48000;
        m_Game->m_CurrentGameSpeed = 2.0;
        m_Game->m_GameSpeed = 2.0;
        AudioConversion conversion(1);
        // Sized for the larger case, stereo floats; the 16-bit pass fills only half of it.
        std::vector<float> buffer(480 * 2);
        const int64_t start = 4410000;
        m_Game->m_SongSamplePosition = start;
        // Points the newest position at a cleared entry, so a value left by an earlier run cannot
        // pass for this one's.
        g_PlaybackPositions[0] = {0, 0};
        g_NewestPlaybackPosition.store(&g_PlaybackPositions[0]);
        const LoadDataCallback load = isFloat ? g_LoadDataFloat[2] : g_LoadData16[2];
        // The size is in bytes: 8 per stereo float frame and 4 per 16-bit one, so both paths get
        // 480 frames.
        load(&conversion, reinterpret_cast<uint8_t*>(buffer.data()), isFloat ? 480 * 8 : 480 * 4, false);
        // 480 frames at 48000 are 10 ms, or 441 mix frames at 44100; at game speed 2.0 that
        // doubles to 882. The tolerance of one frame covers rounding.
        EXPECT_NEAR(static_cast<double>(g_NewestPlaybackPosition.load()->samplePosition - start), 882.0, 1.0);
    }
}

TEST_F(AudioOutputTest, WhilePausedTheConverterIsFedSilenceNotTheLastBlock) {
    platform::FakeClock clock(5000000);
    platform::ScopedClockSource scoped(&clock);
    m_Game->m_OutputSampleRate = 48000;
    AudioConversion conversion(1);
    std::vector<float> buffer(480 * 2);
    auto pass = [&](bool paused) {
        g_LoadDataFloat[2](&conversion, reinterpret_cast<uint8_t*>(buffer.data()), 480 * 8, paused);
    };
    // Looks at the block last fed to the converter and not at its output, which may still contain
    // older samples just after the pause.
    auto loudestPulled = [&] {
        float loudest = 0.0f;
        for (int i = 0; i < AudioConversion::kPullFrames * 2; ++i)
            loudest = std::max(loudest, std::fabs(conversion.m_PullBuffer[i]));
        return loudest;
    };
    StartTone();
    for (int i = 0; i < 3; ++i) pass(false);
    // Shows that the tone really reached this buffer; otherwise the zero expected after the pause
    // would prove nothing.
    EXPECT_GT(loudestPulled(), 0.05f);
    // Whatever the converter still holds at the unpause plays then: it must not
    // be the block mixed before the pause over again.
    for (int i = 0; i < 3; ++i) pass(true);
    EXPECT_EQ(loudestPulled(), 0.0f);
}

TEST_F(AudioOutputTest, SpeechPlaysOnTheNullDeviceWhilePaused) {
    platform::AudioCaptureRing ring;
    platform::SetAudioDeviceFactory([&ring](bool exclusive) -> std::unique_ptr<platform::AudioDevice> {
        return std::make_unique<platform::NullAudioDevice>(exclusive, &ring);
    });
    std::vector<int16_t> speech(2205);
    // A square wave that flips every 10 samples, so its peak is easy to tell from silence.
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = (i / 10) % 2 ? 9000 : -9000;
    // Drops speech queued by other tests, which would upset the pending count at the end.
    platform::SpeechOutput().Purge();
    platform::SpeechOutput().Push(speech.data(), speech.size());
    // Posted before the thread code starts, so the pause is already waiting when the loop begins
    // and the speech has to get through in spite of it.
    PostAudioEvent(AudioThreadEvent(Event_Pause, nullptr), false);

    platform::FakeClock clock(1000000);
    platform::ScopedClockSource scoped(&clock);
    // The fake clock makes the run independent of real time: the 30th sleep posts the quit that
    // lets AudioThreadEntry return.
    clock.onSleep = [this, sleeps = 0](uint64_t) mutable {
        if (++sleeps == 30) PostAudioEvent(AudioThreadEvent(Event_Quit, nullptr), false);
    };
    AudioThreadArgument argument;
    std::copy(std::begin(g_LoadData16), std::end(g_LoadData16), argument.callbacks16);
    std::copy(std::begin(g_LoadDataFloat), std::end(g_LoadDataFloat), argument.callbacksFloat);
    // Called directly on the test's thread, so everything has been captured by the time it
    // returns.
    AudioThreadEntry(argument);

    const std::vector<int16_t> heard = ring.Take();
    // More than 20 passes of 441 stereo frames, which rules out a loop that ended early.
    ASSERT_GT(heard.size(), 441u * 2 * 20);
    const int16_t loudest = *std::max_element(heard.begin(), heard.end());
    // Well below the 9000 pushed in, leaving room for conversion to change the level.
    EXPECT_GT(loudest, 4000);
    EXPECT_EQ(platform::SpeechOutput().Pending(), 0u);
}

}  // namespace

namespace {

TEST(AudioCrash, AFaultInTheAudioThreadEndsTheGameWithoutAMarker) {
    testsupport::TempDir dir;
    // The fault is raised in a child process, as it would otherwise take the test program down.
    auto r = testsupport::RunProgram({testsupport::CrashChildBinary()}, dir.Str(), false,
                                     {"KORVANE_CRASH_CHILD_AUDIO=1"});
    // A normal exit code: the fault ends the audio thread, and the game then shuts down in an
    // orderly way.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    // Later searches start from this position, so they match only text from the crash report
    // onwards.
    const size_t heading = log.find("ERROR CRASH Audio Thread Callstack:\n");
    ASSERT_NE(heading, std::string::npos) << log;
    EXPECT_NE(log.find("signal 11", heading), std::string::npos);
    EXPECT_NE(log.find("LoadData", heading), std::string::npos);
    // The report has to be written before the main loop notices the dead thread and ends the game.
    EXPECT_LT(heading, log.find("ERROR - audio thread is not running\n"));
    // Settings are still saved after the fault, as part of the ordinary shutdown.
    EXPECT_NE(log.find("saving settings\n", heading), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "crash"));
}

}  // namespace
