/*
 * Emulates a sound card in memory. After Initialize and Start, a playback loop calls
 * WaitForBuffer, fills the block from GetBuffer and hands it back through ReleaseBuffer, which
 * copies it into the capture ring. The ring has its own mutex, so another thread can Take samples
 * while the device pushes. Errors are negative errno values.
 */
#include "platform/NullAudioDevice.h"

#include <algorithm>
#include <cerrno>

#include "platform/Time.h"

namespace platform {

// At least one slot, because Push and Take divide by the buffer size.
AudioCaptureRing::AudioCaptureRing(size_t capacitySamples) : m_Data(std::max<size_t>(capacitySamples, 1)) {}

void AudioCaptureRing::Push(const int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Counted before the loop, so samples that are soon overwritten still add to the total.
    m_Total += count;
    for (size_t i = 0; i < count; ++i) {
        // In a full ring this is the slot of the oldest sample: with 4 slots, start 0 and size 4,
        // the write lands in slot 0 and the start moves to 1.
        size_t end = (m_Start + m_Size) % m_Data.size();
        m_Data[end] = samples ? samples[i] : 0;
        if (m_Size < m_Data.size())
            ++m_Size;
        else
            m_Start = (m_Start + 1) % m_Data.size();  // full: the oldest sample goes
    }
}

void AudioCaptureRing::PushSilence(size_t count) { Push(nullptr, count); }

std::vector<int16_t> AudioCaptureRing::Take() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<int16_t> out;
    out.reserve(m_Size);
    for (size_t i = 0; i < m_Size; ++i) out.push_back(m_Data[(m_Start + i) % m_Data.size()]);
    m_Start = 0;
    m_Size = 0;
    return out;
}

uint64_t AudioCaptureRing::TotalPushed() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Total;
}

void AudioCaptureRing::Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Start = 0;
    m_Size = 0;
    m_Total = 0;
}

AudioCaptureRing& NullDeviceCapture() {
    static AudioCaptureRing ring;
    return ring;
}

namespace {
bool IsNullDeviceFormat(const AudioFormat& f) {
    return f.IsPcm() && f.channels == 2 && f.samplesPerSec == 44100 && f.bitsPerSample == 16;
}
}  // namespace

NullAudioDevice::NullAudioDevice(bool exclusive, AudioCaptureRing* capture)
    : m_Exclusive(exclusive), m_Capture(capture), m_Buffer(kBufferFrames * 2) {}

int NullAudioDevice::IsFormatSupported(const AudioFormat& wanted, std::optional<AudioFormat>* closest) {
    // Cleared first, so an exact match leaves no suggestion behind.
    if (closest) closest->reset();
    if (IsNullDeviceFormat(wanted)) return kAudioOk;
    if (closest) *closest = WantedAudioFormat();
    return kAudioClosestMatch;
}

int NullAudioDevice::GetDevicePeriod(int64_t* defaultPeriod, int64_t* minimumPeriod) {
    if (defaultPeriod) *defaultPeriod = kPeriod100ns;
    if (minimumPeriod) *minimumPeriod = kPeriod100ns;
    return kAudioOk;
}

int NullAudioDevice::Initialize(int64_t, int64_t, const AudioFormat& format) {
    // Nothing resets this flag, so a device can be initialized once; the format of a second call
    // is not looked at.
    if (m_Initialized) return -EALREADY;
    if (!IsNullDeviceFormat(format)) return -EINVAL;
    m_Initialized = true;
    return kAudioOk;
}

int NullAudioDevice::GetBufferSize(uint32_t* frames) {
    if (!m_Initialized) return -EBADFD;
    *frames = kBufferFrames;
    return kAudioOk;
}

int NullAudioDevice::GetCurrentPadding(uint32_t* frames) {
    if (!m_Initialized) return -EBADFD;
    *frames = 0;  // every buffer "plays" at once
    return kAudioOk;
}

int NullAudioDevice::GetBuffer(uint32_t frames, uint8_t** data) {
    if (!m_Initialized) return -EBADFD;
    if (frames > kBufferFrames) return -EINVAL;
    m_HeldFrames = frames;
    *data = reinterpret_cast<uint8_t*>(m_Buffer.data());
    return kAudioOk;
}

int NullAudioDevice::ReleaseBuffer(uint32_t frames, bool silent) {
    if (!m_Initialized) return -EBADFD;
    // A refused release keeps the held count, so the caller may still release the right number.
    if (frames > m_HeldFrames) return -EINVAL;
    m_HeldFrames = 0;
    // The pass after a restart has published its song time: the restart is over.
    if (const uint32_t sequence = m_RestartSequence.load(std::memory_order_relaxed); sequence & 1u)
        m_RestartSequence.store(sequence + 1, std::memory_order_release);
    // The ring counts samples, not frames: 441 stereo frames are 882 samples.
    if (silent)
        m_Capture->PushSilence(frames * 2);
    else
        m_Capture->Push(m_Buffer.data(), frames * 2);
    return kAudioOk;
}

int NullAudioDevice::Start() {
    if (!m_Initialized) return -EBADFD;
    m_Started = true;
    // The period is in 100 ns units, so dividing by 10 gives 10000 microseconds.
    m_DeadlineUs = CurrentClock().NowMicroseconds() + kPeriod100ns / 10;
    return kAudioOk;
}

int NullAudioDevice::Stop() {
    m_Started = false;
    return kAudioOk;
}

AudioWait NullAudioDevice::WaitForBuffer(uint32_t timeoutMs) {
    ClockSource& clock = CurrentClock();
    if (!m_Started) {
        // Sleeps the timeout out, so a loop polling a stopped device does not spin.
        clock.SleepMicroseconds(static_cast<uint64_t>(timeoutMs) * 1000);
        return AudioWait::TimedOut;
    }
    const uint64_t period = kPeriod100ns / 10;
    uint64_t now = clock.NowMicroseconds();
    if (now < m_DeadlineUs) {
        clock.SleepMicroseconds(m_DeadlineUs - now);
    } else if (now - m_DeadlineUs > 5 * period) {
        // Far behind (a stall, a debugger): catching up would only burst; start
        // the cadence again from now. A late wake-up of a few buffers is caught up,
        // so song time keeps to the wall clock as on a sound card.
        m_DeadlineUs = now;
        // Setting the low bit leaves an already odd value alone, so two restarts before a release
        // count as one.
        m_RestartSequence.store((m_RestartSequence.load(std::memory_order_relaxed) | 1u), std::memory_order_release);
    }
    // The due time is the planned deadline, not the wake-up time. With a deadline of 20000 and the
    // clock at 45000, three waits return at once, due at 20000, 30000 and 40000; the next sleeps
    // until 50000.
    m_DueUs = m_DeadlineUs;
    m_DeadlineUs += period;
    return AudioWait::Ready;
}

}  // namespace platform
