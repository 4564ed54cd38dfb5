#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

namespace platform {

// A device that plays out a script, for the output thread's edge cases: odd
// formats (48000 Hz float, 24-bit, six channels), failing calls, changing
// padding and a device that stops asking for data.
class ScriptedAudioDevice : public AudioDevice {
public:
    struct Script {
        bool exclusive = false;
        // What the format check answers: kAudioOk, or kAudioClosestMatch with
        // `closest` (none when unset), or a negative code.
        int formatAnswer = kAudioOk;
        std::optional<AudioFormat> closest;
        int64_t defaultPeriod = 100000;
        int64_t minimumPeriod = 30000;
        uint32_t bufferFrames = 441;
        // Padding per GetCurrentPadding call; the last value repeats; empty is 0.
        std::vector<uint32_t> paddings;
        // Waits that answer Ready before the device stalls (times out); -1 never.
        int readyWaits = -1;
        // Calls that fail, by name ("Initialize", "GetBuffer", "Start", ...), with their code.
        std::map<std::string, int> failures;
        // The GetBuffer call (counted from 1) that hands out a span that faults
        // when written; -1 never.
        int faultingBuffer = -1;
        // Runs at the start of every wait with the wait's number (from 0), on the
        // thread that waits: tests drive the output loop pass by pass from here.
        std::function<void(int)> onWait;
    };

    explicit ScriptedAudioDevice(Script script);
    ~ScriptedAudioDevice() override;

    const char* Name() const override { return "scripted"; }
    bool IsExclusive() const override { return m_Script.exclusive; }
    int IsFormatSupported(const AudioFormat& wanted, std::optional<AudioFormat>* closest) override;
    int GetDevicePeriod(int64_t* defaultPeriod, int64_t* minimumPeriod) override;
    int Initialize(int64_t bufferDuration, int64_t periodicity, const AudioFormat& format) override;
    int GetBufferSize(uint32_t* frames) override;
    int GetCurrentPadding(uint32_t* frames) override;
    int GetBuffer(uint32_t frames, uint8_t** data) override;
    int ReleaseBuffer(uint32_t frames, bool silent) override;
    int Start() override;
    int Stop() override;
    AudioWait WaitForBuffer(uint32_t timeoutMs) override;

    // What the device saw; safe to read from another thread.
    struct Record {
        std::vector<std::string> calls;          // call names in order
        std::optional<AudioFormat> initializedFormat;
        int64_t bufferDuration = 0;
        int64_t periodicity = 0;
        std::vector<uint32_t> releasedFrames;    // per ReleaseBuffer
        std::vector<bool> releasedSilent;
        std::vector<uint8_t> written;            // every released byte, in order
        bool started = false;
        int waits = 0;
    };
    Record Recorded() const;

private:
    int Enter(const char* call);

    Script m_Script;
    mutable std::mutex m_Mutex;
    Record m_Record;
    size_t m_PaddingIndex = 0;
    uint32_t m_HeldFrames = 0;
    uint32_t m_BlockAlign = 0;
    std::vector<uint8_t> m_Buffer;
    int m_GetBufferCalls = 0;
    void* m_FaultingSpan = nullptr;
    size_t m_FaultingSpanBytes = 0;
};

}  // namespace platform
