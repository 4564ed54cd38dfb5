/*
 * Tests the audio device layer: the format records, the null device, the ALSA back end and the
 * scripted device. The devices are driven in one order: Initialize, GetBufferSize, a GetBuffer and
 * ReleaseBuffer pair for each fill, Start, then WaitForBuffer before the next fill. In the checks
 * on device calls a negative result is a failure. Pacing tests install a fake clock, so waits move
 * time forward without sleeping and deadlines can be compared exactly. The log sink, clock source,
 * environment and device factory outlive a single call, so each test that changes one puts it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AlsaAudioDevice.h"
#include "platform/AudioDevice.h"
#include "platform/NullAudioDevice.h"
#include "platform/PlatformLog.h"
#include "platform/ScriptedAudioDevice.h"
#include "platform/Time.h"

namespace {

// Collects platform log lines for the life of the object.
class LogCapture {
public:
    LogCapture() {
        // The sink keeps a pointer to this object, so the object must stay in place until its
        // destructor removes the sink.
        platform::SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Lines.push_back(line);
        });
    }
    // Clears the sink instead of bringing back an earlier one, so captures must not be nested.
    ~LogCapture() { platform::SetLogSink(nullptr); }
    // Returns a copy made under the lock, so the caller can walk it while more lines arrive.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

// Sets an environment variable for the life of the object, then restores the old value or unsets
// the variable.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_Name(name) {
        const char* old = std::getenv(name);
        // Copied before setenv runs, because setenv may invalidate the pointer that getenv
        // returned.
        if (old) m_Old = old;
        // Kept apart from the text, so that a variable that was set but empty is restored as empty
        // and not removed.
        m_HadOld = old != nullptr;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_HadOld)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_HadOld = false;
};

}  // namespace

TEST(PlatformAudioFormat, SubFormatsAndRecords) {
    // The format tag becomes the first field of the GUID, and the rest stays the same: tag 1 gives
    // 00000001, tag 3 gives 00000003.
    EXPECT_EQ(platform::SubFormatFromTag(platform::kWaveFormatPcm).Text(),
              "{00000001-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(platform::SubFormatFromTag(platform::kWaveFormatIeeeFloat).Text(),
              "{00000003-0000-0010-8000-00AA00389B71}");

    platform::AudioFormat wanted = platform::WantedAudioFormat();
    EXPECT_EQ(wanted.formatTag, 1);
    EXPECT_EQ(wanted.channels, 2);
    EXPECT_EQ(wanted.samplesPerSec, 44100u);
    // Two channels of 2 bytes make a 4-byte frame, and 44100 frames of 4 bytes make 176400 bytes
    // per second.
    EXPECT_EQ(wanted.avgBytesPerSec, 176400u);
    EXPECT_EQ(wanted.blockAlign, 4);
    EXPECT_EQ(wanted.bitsPerSample, 16);
    EXPECT_EQ(wanted.cbSize, 0);
    EXPECT_FALSE(wanted.IsFloat());

    platform::AudioFormat f = platform::MakeExtensibleFormat(true, 6, 48000, 32);
    // An extensible record has this tag for integer and float samples alike, so IsFloat cannot
    // decide by the tag alone.
    EXPECT_EQ(f.formatTag, 0xFFFE);
    EXPECT_EQ(f.cbSize, 22);
    // Six channels of 4 bytes each. The mask 0x3F below has six bits set, one for each channel.
    EXPECT_EQ(f.blockAlign, 24);
    EXPECT_EQ(f.avgBytesPerSec, 48000u * 24);
    EXPECT_EQ(f.channelMask, 0x3Fu);
    EXPECT_EQ(f.validBitsPerSample, 32);
    EXPECT_TRUE(f.IsFloat());
    EXPECT_TRUE(platform::MakePlainFormat(3, 2, 44100, 32).IsFloat());
}

TEST(PlatformNullAudio, AnswersLikeA16BitStereoDevice) {
    platform::AudioCaptureRing ring;
    platform::NullAudioDevice device(false, &ring);
    std::optional<platform::AudioFormat> closest;
    EXPECT_EQ(device.IsFormatSupported(platform::WantedAudioFormat(), &closest), platform::kAudioOk);
    // An exact match leaves the suggestion empty; it is filled only when the answer is the closest
    // match.
    EXPECT_FALSE(closest.has_value());
    EXPECT_EQ(device.IsFormatSupported(platform::MakeExtensibleFormat(true, 2, 48000, 32), &closest),
              platform::kAudioClosestMatch);
    ASSERT_TRUE(closest.has_value());
    EXPECT_EQ(*closest, platform::WantedAudioFormat());

    int64_t def = 0, min = 0;
    EXPECT_EQ(device.GetDevicePeriod(&def, &min), 0);
    // Periods count units of 100 ns, so 100000 is 10 ms. At 44100 Hz that gives the 441 frames
    // expected below.
    EXPECT_EQ(def, 100000);
    EXPECT_EQ(min, 100000);
    // The refused format must leave the device usable, since the next Initialize has to succeed.
    EXPECT_LT(device.Initialize(def, 0, platform::MakeExtensibleFormat(true, 2, 48000, 32)), 0);
    ASSERT_EQ(device.Initialize(def, 0, platform::WantedAudioFormat()), 0);

    // Padding starts at 99 so that the 0 expected below must come from the call.
    uint32_t frames = 0, padding = 99;
    ASSERT_EQ(device.GetBufferSize(&frames), 0);
    EXPECT_EQ(frames, 441u);
    ASSERT_EQ(device.GetCurrentPadding(&padding), 0);
    EXPECT_EQ(padding, 0u);
    uint8_t* data = nullptr;
    // One frame more than the buffer holds is refused.
    EXPECT_LT(device.GetBuffer(442, &data), 0);

    // One buffer of a ramp, then one released as silence.
    ASSERT_EQ(device.GetBuffer(441, &data), 0);
    auto* samples = reinterpret_cast<int16_t*>(data);
    // 441 stereo frames are 882 samples, numbered from 1 so that no sample of the ramp looks like
    // silence.
    for (int i = 0; i < 882; ++i) samples[i] = static_cast<int16_t>(i + 1);
    ASSERT_EQ(device.ReleaseBuffer(441, false), 0);
    ASSERT_EQ(device.GetBuffer(100, &data), 0);
    // Fills 100 frames of 4 bytes with non-zero data. The silent flag on release must win, so the
    // ring gets zeros and not these bytes.
    std::memset(data, 0x55, 400);
    ASSERT_EQ(device.ReleaseBuffer(100, true), 0);

    std::vector<int16_t> got = ring.Take();
    ASSERT_EQ(got.size(), 882u + 200u);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[881], 882);
    for (size_t i = 882; i < got.size(); ++i) ASSERT_EQ(got[i], 0);
    // Counts samples over the ring's life, so Take empties the ring without lowering the total.
    EXPECT_EQ(ring.TotalPushed(), 1082u);
    EXPECT_TRUE(ring.Take().empty());
}

TEST(PlatformNullAudio, CaptureRingKeepsTheNewestSamples) {
    // The capacity is 4 samples. Pushing 6 drops the oldest two, 1 and 2, but the total still
    // counts all 6.
    platform::AudioCaptureRing ring(4);
    const int16_t a[6] = {1, 2, 3, 4, 5, 6};
    ring.Push(a, 6);
    EXPECT_EQ(ring.Take(), (std::vector<int16_t>{3, 4, 5, 6}));
    EXPECT_EQ(ring.TotalPushed(), 6u);
}

TEST(PlatformNullAudio, WaitsArePacedToAbsoluteDeadlines) {
    platform::FakeClock clock(5'000'000);
    // Installed before the device is made and started, so that its deadlines come from the fake
    // clock.
    platform::ScopedClockSource scoped(&clock);
    platform::AudioCaptureRing ring;
    platform::NullAudioDevice device(true, &ring);
    ASSERT_EQ(device.Initialize(100000, 100000, platform::WantedAudioFormat()), 0);
    ASSERT_EQ(device.Start(), 0);

    // Work inside each pass does not push the cadence back.
    for (int pass = 1; pass <= 3; ++pass) {
        clock.AdvanceUs(3000);
        ASSERT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
        // Each pass works for 3 ms and the wait covers the other 7 ms. Sleeping a full period
        // after the work would give 13 ms per pass.
        EXPECT_EQ(clock.NowMicroseconds(), 5'000'000u + pass * 10'000u);
    }
    // Slightly late: no sleep, and the cadence holds.
    clock.AdvanceUs(14'000);
    ASSERT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
    // The third pass ended at 5,030,000, so the next buffer was due at 5,040,000. The wait begins
    // 4 ms after that and returns without moving the clock.
    EXPECT_EQ(clock.NowMicroseconds(), 5'044'000u);
    EXPECT_EQ(device.BufferDueMicroseconds(), 5'040'000u);  // the buffer is still the one due then
    ASSERT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
    // Counted from the due time of 5,040,000 and not from the late return at 5,044,000.
    EXPECT_EQ(clock.NowMicroseconds(), 5'050'000u);
    // A long stall restarts from now rather than bursting to catch up.
    clock.AdvanceUs(75'000);
    ASSERT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
    EXPECT_EQ(clock.NowMicroseconds(), 5'125'000u);
    // The buffer had been due at 5,060,000, which is 65 ms earlier. The due time jumps to now, and
    // the next wait ends one period later.
    EXPECT_EQ(device.BufferDueMicroseconds(), 5'125'000u);
    ASSERT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
    EXPECT_EQ(clock.NowMicroseconds(), 5'135'000u);

    // Stopped, a wait is a time-out after the full wait.
    ASSERT_EQ(device.Stop(), 0);
    EXPECT_EQ(device.WaitForBuffer(2000), platform::AudioWait::TimedOut);
    // The wait is given in milliseconds and the clock runs in microseconds: 5,135,000 plus
    // 2,000,000.
    EXPECT_EQ(clock.NowMicroseconds(), 7'135'000u);
}

TEST(PlatformNullAudio, OpenedWhenAskedForWithItsLogLines) {
    // Must be set before the device is opened, since it is what selects the null device here.
    ScopedEnv env("KORVANE_AUDIO", "null");
    struct Case {
        bool exclusive;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, {"Audio: no output device, using the null device\n"}},
        {true,
         {"Audio: no output device, using the null device\n", "Real-time audio does not work on all machines.\n",
          "Try standard audio mode in game settings.\n"}},
    };
    for (const Case& c : cases) {
        // A new capture per case, because the lines are compared as a whole list. Exclusive mode
        // adds two lines of advice to the first.
        LogCapture log;
        std::unique_ptr<platform::AudioDevice> device = platform::OpenDefaultAudioDevice(c.exclusive);
        ASSERT_TRUE(device);
        EXPECT_STREQ(device->Name(), "null");
        EXPECT_EQ(device->IsExclusive(), c.exclusive);
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

TEST(PlatformNullAudio, FactoryOverrideReachesTheOutputPath) {
    platform::SetAudioDeviceFactory([](bool exclusive) {
        // Passes the requested mode on through the script, so the check on IsExclusive shows that
        // the argument reached the factory.
        platform::ScriptedAudioDevice::Script script;
        script.exclusive = exclusive;
        return std::make_unique<platform::ScriptedAudioDevice>(script);
    });
    auto device = platform::OpenDefaultAudioDevice(true);
    EXPECT_STREQ(device->Name(), "scripted");
    EXPECT_TRUE(device->IsExclusive());
    // Removes the override for later tests. The checks above use EXPECT, which does not leave the
    // test early, so a failed one still gets here.
    platform::SetAudioDeviceFactory(nullptr);
}

TEST(PlatformAlsaAudio, UnknownPcmFailsAtOnceAndIsLogged) {
    LogCapture log;
    int err = 0;
    auto device = platform::AlsaAudioDevice::Open("korvane_no_such_pcm", false, &err);
    EXPECT_FALSE(device);
    EXPECT_LT(err, 0);
    bool logged = false;
    // Looks for the text inside each line, so other log lines and the error detail after "failed"
    // do not matter.
    for (const std::string& line : log.Lines())
        if (line.find("snd_pcm_open(korvane_no_such_pcm) failed") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

// ALSA's "null" PCM needs no sound card, so the real back end runs in CI.
TEST(PlatformAlsaAudio, SharedModeOnTheNullPcm) {
    int err = 0;
    auto device = platform::AlsaAudioDevice::Open("null", false, &err);
    if (!device) GTEST_SKIP() << "ALSA null PCM not available";
    std::optional<platform::AudioFormat> closest;
    EXPECT_EQ(device->IsFormatSupported(platform::WantedAudioFormat(), &closest), platform::kAudioOk);
    int64_t def = 0, min = 0;
    ASSERT_EQ(device->GetDevicePeriod(&def, &min), 0);
    // In units of 100 ns, so the shortest period must be at least 3 ms.
    EXPECT_GE(min, 30000);
    EXPECT_GE(def, min);
    ASSERT_EQ(device->Initialize(def, 0, platform::WantedAudioFormat()), 0);
    uint32_t frames = 0;
    ASSERT_EQ(device->GetBufferSize(&frames), 0);
    EXPECT_GT(frames, 0u);
    // At 44100 Hz, 5000 frames are about 113 ms, which puts a ceiling on the delay in shared mode.
    EXPECT_LE(frames, 5000u);
    EXPECT_EQ(frames, device->AlsaBufferFrames());
    EXPECT_GE(device->AlsaBufferFrames() / device->PeriodFrames(), 2u);

    uint32_t padding = 0;
    ASSERT_EQ(device->GetCurrentPadding(&padding), 0);
    EXPECT_EQ(padding, 0u);
    uint8_t* data = nullptr;
    // Fills the whole buffer before Start, so playback begins with data in place.
    ASSERT_EQ(device->GetBuffer(frames, &data), 0);
    std::memset(data, 0, frames * 4);
    ASSERT_EQ(device->ReleaseBuffer(frames, false), 0);
    ASSERT_EQ(device->Start(), 0);
    // Ready and a time-out are both accepted: how fast the null PCM frees room is not what this
    // checks.
    EXPECT_NE(device->WaitForBuffer(2000), platform::AudioWait::Failed);
    ASSERT_EQ(device->GetCurrentPadding(&padding), 0);
    // The room left is frames minus padding. Both are unsigned, so a padding above the buffer size
    // would wrap to a huge request.
    EXPECT_LE(padding, frames);
    ASSERT_EQ(device->GetBuffer(frames - padding, &data), 0);
    ASSERT_EQ(device->ReleaseBuffer(frames - padding, true), 0);
    EXPECT_EQ(device->Stop(), 0);
}

// A late wake-up still fills a buffer the card plays on its own schedule: the
// buffer was due when the free room reached what the pass fills.
TEST(PlatformAlsaAudio, ABufferIsDueWhenTheFreeRoomReachedItsFill) {
    struct Case {
        uint64_t readAt;
        uint32_t avail, fill, rate;
        uint64_t due;
    };
    const Case cases[] = {
        {1000000, 480, 480, 48000, 1000000},    // on time: one period free, one period filled
        {1000000, 720, 480, 48000, 995000},     // 5 ms late in exclusive mode
        {1000000, 4410, 441, 44100, 910000},    // 90 ms late
        {1000000, 2000, 2000, 44100, 1000000},  // shared mode fills all that is free: due at the look
        {1000000, 300, 480, 48000, 1000000},    // less free than filled: no later than the look
        {1000000, 480000, 0, 48000, 0},         // never before the clock's start
        {1000000, 960, 480, 0, 1000000},        // no rate yet
    };
    for (const Case& c : cases) {
        // The due time is the read time less the time the card needs for the surplus frames, avail
        // minus fill. With 720 free and 480 filled, 240 frames at 48000 Hz take 5 ms, so 1000000
        // becomes 995000. For 480000 free and none filled the surplus is 10 s, more than the clock
        // has run, so the result stops at 0.
        EXPECT_EQ(platform::AlsaBufferDueUs(c.readAt, c.avail, c.fill, c.rate), c.due)
            << c.avail << " free, " << c.fill << " filled";
    }
}

TEST(PlatformAlsaAudio, ExclusiveModeOffersOnePeriod) {
    int err = 0;
    auto device = platform::AlsaAudioDevice::Open("null", true, &err);
    if (!device) GTEST_SKIP() << "ALSA null PCM not available";
    int64_t def = 0, min = 0;
    ASSERT_EQ(device->GetDevicePeriod(&def, &min), 0);
    ASSERT_EQ(device->Initialize(min, min, platform::MakeExtensibleFormat(true, 6, 48000, 32)), 0);
    uint32_t frames = 0;
    ASSERT_EQ(device->GetBufferSize(&frames), 0);
    // The caller is offered one period, while ALSA holds two: one can play while the other is
    // filled.
    EXPECT_EQ(frames, device->PeriodFrames());
    EXPECT_EQ(device->AlsaBufferFrames(), 2 * device->PeriodFrames());
    uint8_t* data = nullptr;
    ASSERT_EQ(device->GetBuffer(frames, &data), 0);
    // Six channels of 32 bits make 24 bytes per frame.
    std::memset(data, 0, frames * 24);
    ASSERT_EQ(device->ReleaseBuffer(frames, false), 0);
    ASSERT_EQ(device->Start(), 0);
    // The null PCM frees its whole buffer at once: the period after the first
    // was due before the pass looked.
    ASSERT_EQ(device->WaitForBuffer(2000), platform::AudioWait::Ready);
    ASSERT_EQ(device->GetBuffer(frames, &data), 0);
    const uint64_t now = platform::CurrentClock().NowMicroseconds();
    EXPECT_LT(device->BufferDueMicroseconds(), now);
    ASSERT_EQ(device->ReleaseBuffer(frames, true), 0);
    EXPECT_EQ(device->Stop(), 0);
}

TEST(PlatformScriptedAudio, PlaysItsScriptAndRecords) {
    platform::FakeClock clock;
    platform::ScopedClockSource scoped(&clock);
    platform::ScriptedAudioDevice::Script script;
    script.formatAnswer = platform::kAudioClosestMatch;
    script.closest = platform::MakeExtensibleFormat(false, 2, 44100, 24);
    script.bufferFrames = 480;
    // Each read of the padding takes the next value, and the last one repeats: three reads give
    // 100, 200, 200.
    script.paddings = {100, 200};
    script.readyWaits = 2;
    // Failures are looked up by method name, so Start returns -5 and the other calls go on as
    // usual.
    script.failures["Start"] = -5;
    platform::ScriptedAudioDevice device(script);

    std::optional<platform::AudioFormat> closest;
    EXPECT_EQ(device.IsFormatSupported(platform::WantedAudioFormat(), &closest), platform::kAudioClosestMatch);
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->bitsPerSample, 24);
    ASSERT_EQ(device.Initialize(100000, 0, *closest), 0);
    uint32_t padding = 0;
    device.GetCurrentPadding(&padding);
    EXPECT_EQ(padding, 100u);
    device.GetCurrentPadding(&padding);
    device.GetCurrentPadding(&padding);
    EXPECT_EQ(padding, 200u);
    uint8_t* data = nullptr;
    ASSERT_EQ(device.GetBuffer(2, &data), 0);
    // The chosen format has two channels of 3 bytes, so 2 frames are 12 bytes.
    std::memset(data, 7, 12);
    ASSERT_EQ(device.ReleaseBuffer(2, false), 0);
    EXPECT_EQ(device.Start(), -5);

    EXPECT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
    EXPECT_EQ(device.WaitForBuffer(2000), platform::AudioWait::Ready);
    uint64_t before = clock.NowMicroseconds();
    EXPECT_EQ(device.WaitForBuffer(2000), platform::AudioWait::TimedOut);
    // Once the two scripted ready waits are used up, a wait times out and moves the fake clock by
    // its full 2000 ms.
    EXPECT_EQ(clock.NowMicroseconds() - before, 2'000'000u);

    platform::ScriptedAudioDevice::Record rec = device.Recorded();
    EXPECT_EQ(rec.written, std::vector<uint8_t>(12, 7));
    EXPECT_EQ(rec.releasedFrames, std::vector<uint32_t>{2});
    // Start was called but returned the scripted failure, and a failed start must not be recorded
    // as started.
    EXPECT_FALSE(rec.started);
    // Two ready waits and the one that timed out: the record counts calls, whatever their result.
    EXPECT_EQ(rec.waits, 3);
    EXPECT_EQ(rec.calls.front(), "IsFormatSupported");
}
