#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "audio/AudioPositionRecord.h"
#include "core/ScreenMessage.h"
#include "platform/AudioDevice.h"
#include "platform/ScriptedAudioDevice.h"
#include "platform/Time.h"
#include "support/LogCapture.h"
#include "MixerTestSupport.h"

// What a scripted device saw, kept after the output thread has freed it, and how
// many such devices were alive at once.
struct DeviceTap {
    platform::ScriptedAudioDevice::Record record;
    std::atomic<int> live{0};
    std::atomic<int> maxLive{0};
    std::atomic<int> opened{0};
};

class TappedDevice : public platform::ScriptedAudioDevice {
public:
    TappedDevice(Script script, DeviceTap* tap) : ScriptedAudioDevice(std::move(script)), m_Tap(tap) {
        int now = ++m_Tap->live;
        ++m_Tap->opened;
        int seen = m_Tap->maxLive.load();
        while (now > seen && !m_Tap->maxLive.compare_exchange_weak(seen, now)) {
        }
    }
    ~TappedDevice() override {
        m_Tap->record = Recorded();
        --m_Tap->live;
    }

private:
    DeviceTap* m_Tap;
};

// The mixer harness with the output thread's device replaced by a script. Run()
// drives one output thread's whole life on the test thread, on a fake clock, so
// every wait and sleep is instant; the script's onWait steps it pass by pass.
class AudioOutputHarness : public MixerHarness {
protected:
    void SetUp() override {
        MixerHarness::SetUp();
        g_NewestPlaybackPosition.store(&g_PlaybackPositions[0]);
        g_PlaybackPositions[0] = {0, 0};
        g_PlaybackPositionIndex = 0;
        DrainScreenMessages();
    }
    void TearDown() override {
        platform::SetAudioDeviceFactory({});
        g_NewestPlaybackPosition.store(nullptr);
        MixerHarness::TearDown();
    }

    void UseScript(platform::ScriptedAudioDevice::Script script) {
        platform::SetAudioDeviceFactory([this, script](bool exclusive) -> std::unique_ptr<platform::AudioDevice> {
            platform::ScriptedAudioDevice::Script s = script;
            s.exclusive = exclusive;
            return std::make_unique<TappedDevice>(s, &m_Tap);
        });
    }

    // Runs the output thread's body here until it ends.
    void Run(bool exclusive) {
        platform::FakeClock clock(1000000);
        platform::ScopedClockSource scoped(&clock);
        m_Game->m_AudioMode = exclusive ? 0 : 1;
        AudioThreadArgument argument;
        argument.exclusive = exclusive;
        std::copy(std::begin(g_LoadData16), std::end(g_LoadData16), argument.callbacks16);
        std::copy(std::begin(g_LoadDataFloat), std::end(g_LoadDataFloat), argument.callbacksFloat);
        AudioThreadEntry(argument);
    }

    // Ends the loop at the wait with this number.
    static std::function<void(int)> QuitAt(int wait, std::function<void(int)> before = {}) {
        return [wait, before](int w) {
            if (before) before(w);
            if (w == wait) PostAudioEvent(AudioThreadEvent(Event_Quit, nullptr), false);
        };
    }

    std::vector<std::string> DrainScreenMessages() {
        std::vector<std::string> texts;
        std::unique_ptr<ScreenMessage> message;
        while (m_Game->m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
        return texts;
    }

    // The bytes released in pass `pass` (0 is the buffer filled before the start).
    std::vector<uint8_t> PassBytes(size_t pass) const {
        const auto& r = m_Tap.record;
        size_t offset = 0;
        for (size_t i = 0; i < pass; ++i) offset += r.releasedFrames[i] * BlockAlign();
        size_t bytes = r.releasedFrames[pass] * BlockAlign();
        return std::vector<uint8_t>(r.written.begin() + offset, r.written.begin() + offset + bytes);
    }
    size_t BlockAlign() const {
        const auto& f = *m_Tap.record.initializedFormat;
        return f.channels * f.bitsPerSample / 8u;
    }

    // A voice that never stops: a square wave in slot 2.
    void StartTone() {
        Instrument* tone = MakeInstrument(
            "tone", 4410, [](uint32_t i) { return (i / 20) % 2 ? 12000 : -12000; },
            [](uint32_t i) { return (i / 20) % 2 ? 12000 : -12000; });
        SongNote n;
        n.m_Instrument = tone;
        n.m_Voice = 2;
        n.m_LoopsLeft = -1;
        n.m_StartNow = true;
        g_NoteQueue.enqueue(n);
    }

    DeviceTap m_Tap;
};

// The output harness on a fake game clock that starts at one second.
class FakeClockAudioHarness : public AudioOutputHarness {
protected:
    void SetUp() override {
        AudioOutputHarness::SetUp();
        platform::SetClockSource(&m_Clock);
        m_Game->m_ClockStartUs = 0;
    }
    void TearDown() override {
        platform::SetClockSource(nullptr);
        AudioOutputHarness::TearDown();
    }

    platform::FakeClock m_Clock{1000000};
};

inline bool AllZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}
