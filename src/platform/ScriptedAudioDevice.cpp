/*
 * Plays the part of an audio device from a prepared Script and keeps a Record of what its user did
 * with it. Device calls take m_Mutex and most go through Enter, which logs the name and returns
 * any scripted failure before other state changes. Data flows from Initialize, which sizes
 * m_Buffer, through GetBuffer, which lends it out, to ReleaseBuffer, which appends the bytes to
 * the record. WaitForBuffer paces this loop on the platform clock, and Recorded hands out a copy
 * at any point.
 */
#include "platform/ScriptedAudioDevice.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Time.h"

namespace platform {

ScriptedAudioDevice::ScriptedAudioDevice(Script script) : m_Script(std::move(script)) {}

ScriptedAudioDevice::~ScriptedAudioDevice() {
    if (m_FaultingSpan) munmap(m_FaultingSpan, m_FaultingSpanBytes);
}

// Logs the name before looking up the failure, so failed calls show in the record too. Callers
// must already hold m_Mutex, as it takes no lock itself.
int ScriptedAudioDevice::Enter(const char* call) {
    m_Record.calls.push_back(call);
    auto it = m_Script.failures.find(call);
    return it == m_Script.failures.end() ? kAudioOk : it->second;
}

int ScriptedAudioDevice::IsFormatSupported(const AudioFormat&, std::optional<AudioFormat>* closest) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Logged directly rather than through Enter: this answer comes from formatAnswer, and an entry
    // in the failures map has no effect here.
    m_Record.calls.push_back("IsFormatSupported");
    if (closest) *closest = m_Script.formatAnswer == kAudioOk ? std::nullopt : m_Script.closest;
    return m_Script.formatAnswer;
}

int ScriptedAudioDevice::GetDevicePeriod(int64_t* defaultPeriod, int64_t* minimumPeriod) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("GetDevicePeriod")) return err;
    if (defaultPeriod) *defaultPeriod = m_Script.defaultPeriod;
    if (minimumPeriod) *minimumPeriod = m_Script.minimumPeriod;
    return kAudioOk;
}

int ScriptedAudioDevice::Initialize(int64_t bufferDuration, int64_t periodicity, const AudioFormat& format) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("Initialize")) return err;
    m_Record.initializedFormat = format;
    m_Record.bufferDuration = bufferDuration;
    m_Record.periodicity = periodicity;
    // A format without blockAlign gets it from its other fields: six channels of 24 bits give 6 *
    // 24 / 8 = 18 bytes a frame.
    m_BlockAlign = format.blockAlign ? format.blockAlign : format.channels * format.bitsPerSample / 8;
    m_Buffer.assign(static_cast<size_t>(m_Script.bufferFrames) * m_BlockAlign, 0);
    return kAudioOk;
}

int ScriptedAudioDevice::GetBufferSize(uint32_t* frames) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("GetBufferSize")) return err;
    *frames = m_Script.bufferFrames;
    return kAudioOk;
}

int ScriptedAudioDevice::GetCurrentPadding(uint32_t* frames) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("GetCurrentPadding")) return err;
    // The index moves on with each successful call and is clamped to the last entry: paddings
    // {441, 0} answer 441, 0, 0 and so on.
    const auto& p = m_Script.paddings;
    *frames = p.empty() ? 0 : p[std::min(m_PaddingIndex, p.size() - 1)];
    ++m_PaddingIndex;
    return kAudioOk;
}

int ScriptedAudioDevice::GetBuffer(uint32_t frames, uint8_t** data) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("GetBuffer")) return err;
    // m_Buffer is empty until Initialize has succeeded, so asking for data earlier is refused as
    // well as asking for too many frames.
    if (frames > m_Script.bufferFrames || m_Buffer.empty()) return -EINVAL;
    m_HeldFrames = frames;
    // Calls refused above are not counted. The counter equals faultingBuffer at most once, so a
    // single span is mapped, and the destructor unmaps it.
    if (++m_GetBufferCalls == m_Script.faultingBuffer) {
        // Memory that may not be touched: the first write into it faults.
        m_FaultingSpanBytes = std::max<size_t>(m_Buffer.size(), 1);
        void* span = mmap(nullptr, m_FaultingSpanBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (span == MAP_FAILED) return -errno;
        m_FaultingSpan = span;
        *data = static_cast<uint8_t*>(span);
        return kAudioOk;
    }
    // Stale bytes show whether the caller really fills the span.
    std::memset(m_Buffer.data(), 0xCD, m_Buffer.size());
    *data = m_Buffer.data();
    return kAudioOk;
}

int ScriptedAudioDevice::ReleaseBuffer(uint32_t frames, bool silent) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("ReleaseBuffer")) return err;
    // Fewer frames than were lent may be released, but not more. Clearing the held count makes a
    // second release of one or more frames fail until the next GetBuffer.
    if (frames > m_HeldFrames) return -EINVAL;
    m_HeldFrames = 0;
    m_Record.releasedFrames.push_back(frames);
    m_Record.releasedSilent.push_back(silent);
    size_t bytes = static_cast<size_t>(frames) * m_BlockAlign;
    if (silent)
        m_Record.written.insert(m_Record.written.end(), bytes, 0);
    else
        m_Record.written.insert(m_Record.written.end(), m_Buffer.begin(), m_Buffer.begin() + bytes);
    return kAudioOk;
}

int ScriptedAudioDevice::Start() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("Start")) return err;
    m_Record.started = true;
    return kAudioOk;
}

int ScriptedAudioDevice::Stop() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int err = Enter("Stop")) return err;
    m_Record.started = false;
    return kAudioOk;
}

AudioWait ScriptedAudioDevice::WaitForBuffer(uint32_t timeoutMs) {
    // The callback runs without the lock because m_Mutex is not recursive: a callback that calls
    // Recorded or another locking method would otherwise deadlock.
    if (m_Script.onWait) {
        int wait;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            wait = m_Record.waits;
        }
        m_Script.onWait(wait);
    }
    bool stalled;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (Enter("WaitForBuffer")) return AudioWait::Failed;
        // The count is tested before it goes up: with readyWaits 2, waits 0 and 1 are Ready and
        // wait 2 is the first to time out. A scripted failure returns earlier and leaves the count
        // alone.
        stalled = m_Script.readyWaits >= 0 && m_Record.waits >= m_Script.readyWaits;
        ++m_Record.waits;
    }
    // The wait takes device time either way, through the platform clock.
    ClockSource& clock = CurrentClock();
    if (stalled) {
        clock.SleepMicroseconds(static_cast<uint64_t>(timeoutMs) * 1000);
        return AudioWait::TimedOut;
    }
    // Periods are in units of 100 ns, so the default 100000 becomes 10000 microseconds, or 10 ms.
    clock.SleepMicroseconds(static_cast<uint64_t>(m_Script.defaultPeriod / 10));
    return AudioWait::Ready;
}

ScriptedAudioDevice::Record ScriptedAudioDevice::Recorded() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Record;
}

}  // namespace platform
