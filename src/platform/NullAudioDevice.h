#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/AudioDevice.h"

namespace platform {

// Where the null device puts what it "plays": the newest samples, interleaved
// 16-bit stereo, so tests can hear the game without a sound card.
class AudioCaptureRing {
public:
    explicit AudioCaptureRing(size_t capacitySamples = 44100 * 2 * 10);

    void Push(const int16_t* samples, size_t count);
    void PushSilence(size_t count);
    // Takes everything captured so far (oldest first) and empties the ring.
    std::vector<int16_t> Take();
    // Samples pushed since the last Clear, including any the ring has dropped.
    uint64_t TotalPushed() const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<int16_t> m_Data;
    size_t m_Start = 0;
    size_t m_Size = 0;
    uint64_t m_Total = 0;
};

// The ring every null device writes to.
AudioCaptureRing& NullDeviceCapture();

// A device with no hardware behind it: 16-bit stereo 44100 Hz, a 441-frame
// (10 ms) buffer that is always empty, and waits paced by the platform clock to
// absolute 10 ms deadlines, so song time runs as it would on a sound card.
class NullAudioDevice : public AudioDevice {
public:
    static constexpr uint32_t kBufferFrames = 441;
    static constexpr int64_t kPeriod100ns = 100000;

    explicit NullAudioDevice(bool exclusive, AudioCaptureRing* capture = &NullDeviceCapture());

    const char* Name() const override { return "null"; }
    bool IsExclusive() const override { return m_Exclusive; }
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
    uint64_t BufferDueMicroseconds() override { return m_DueUs; }
    // Twice the times the cadence started again after the thread was held up for
    // more than five buffers: each time, song time falls behind the wall clock by
    // the gap, as a sound card's under-run delays what it plays. Odd from the
    // restart until the buffer after it is released: until then the song time
    // published is still the old cadence's. Any thread.
    uint32_t CadenceRestartSequence() const { return m_RestartSequence.load(std::memory_order_acquire); }

private:
    bool m_Exclusive;
    AudioCaptureRing* m_Capture;
    bool m_Initialized = false;
    bool m_Started = false;
    uint32_t m_HeldFrames = 0;
    uint64_t m_DeadlineUs = 0;
    uint64_t m_DueUs = 0;  // the deadline the last wait was for
    std::atomic<uint32_t> m_RestartSequence{0};
    std::vector<int16_t> m_Buffer;
};

}  // namespace platform
