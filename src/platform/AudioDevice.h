#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/AudioFormat.h"

namespace platform {

// Result codes: 0 success, 1 "not as asked, here is the closest match",
// negative values are errno codes (the output thread logs them after "EXIT_ON_ERROR ").
constexpr int kAudioOk = 0;
constexpr int kAudioClosestMatch = 1;

enum class AudioWait { Ready, TimedOut, Failed };

// The default output device, in the shape the audio output thread drives it:
// ask for a format (or take the closest match), read the device periods,
// initialise, then per pass wait, read the padding, take a span of the buffer,
// fill it and hand it back. Only the audio thread calls it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual const char* Name() const = 0;
    virtual bool IsExclusive() const = 0;

    // kAudioOk when `wanted` plays as it is; kAudioClosestMatch with `closest`
    // set to what the device offers instead; negative on failure. `closest` is
    // left empty when the device has nothing to offer.
    virtual int IsFormatSupported(const AudioFormat& wanted, std::optional<AudioFormat>* closest) = 0;

    // Periods in 100-nanosecond units.
    virtual int GetDevicePeriod(int64_t* defaultPeriod, int64_t* minimumPeriod) = 0;

    // Sets the device up for event-driven output in `format`. `bufferDuration`
    // and `periodicity` are in 100-nanosecond units, as GetDevicePeriod gives them.
    virtual int Initialize(int64_t bufferDuration, int64_t periodicity, const AudioFormat& format) = 0;

    // Frames in the buffer the loop fills (the whole of it in exclusive mode).
    virtual int GetBufferSize(uint32_t* frames) = 0;
    // Frames queued and not yet played.
    virtual int GetCurrentPadding(uint32_t* frames) = 0;

    // A writable span of `frames` frames, valid until ReleaseBuffer.
    virtual int GetBuffer(uint32_t frames, uint8_t** data) = 0;
    // Queues the span for playing; `silent` plays zeros instead of its contents.
    virtual int ReleaseBuffer(uint32_t frames, bool silent) = 0;

    virtual int Start() = 0;
    virtual int Stop() = 0;

    // Blocks until the device wants the next buffer, at most `timeoutMs`.
    virtual AudioWait WaitForBuffer(uint32_t timeoutMs) = 0;

    // When, on the platform clock (microseconds), the device wanted the buffer the
    // last wait granted. A thread that wakes late still fills a buffer the device
    // plays on its own schedule, so song time is stamped with this, not with the
    // wake-up. A device that cannot tell answers the time of the call.
    virtual uint64_t BufferDueMicroseconds();
};

// Opens the default output device: plughw in exclusive mode, "default" in shared
// mode. With KORVANE_AUDIO=null, or when no PCM opens, the null device stands in.
std::unique_ptr<AudioDevice> OpenDefaultAudioDevice(bool exclusive);

// Tests replace what OpenDefaultAudioDevice returns; an empty function restores it.
using AudioDeviceFactory = std::function<std::unique_ptr<AudioDevice>(bool exclusive)>;
void SetAudioDeviceFactory(AudioDeviceFactory factory);

}  // namespace platform
