/*
 * Plays interleaved samples through an ALSA PCM for the audio output thread. IsFormatSupported and
 * GetDevicePeriod probe the opened PCM without configuring it; Initialize then settles the layout
 * that the buffer calls rely on. Each pass waits, reads the padding, takes the staging buffer and
 * hands it back to be written. Waits and padding reads also note the free room and its time, from
 * which GetBuffer works out when the buffer was due. Start and Stop switch whether a write may set
 * the stream going, so the first buffer can be queued beforehand. Failures come back as negative
 * errno codes.
 */
#include "platform/AlsaAudioDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/PlatformLog.h"
#include "platform/Time.h"

namespace platform {

namespace {

// Periods here are in 100-nanosecond units, while ALSA takes microseconds, hence the factors of 10
// further down.
constexpr int64_t kSharedPeriod100ns = 100000;  // 10 ms
constexpr int64_t kFloorPeriod100ns = 30000;    // 3 ms: below this under-runs win
// Upper bound of the shared buffer. Four 10 ms periods at 44100 Hz are 1764 frames and fit; at
// 192000 Hz they would be 7680, so the bound leaves room for fewer periods.
constexpr snd_pcm_uframes_t kSharedBufferMaxFrames = 5000;

// Sends the ALSA library's own messages to the game's log. Text beyond 511 characters is cut off,
// and an `err` of zero means the message carries no error code.
void AlsaErrorHandler(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    (void)file;
    (void)line;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    std::string message = std::string("ALSA: ") + (function ? function : "") + ": " + text;
    if (err) message += std::string(" (") + snd_strerror(err) + ")";
    Log(message + "\n");
}

// The handler belongs to the whole process, not to one PCM, so it is set once however many devices
// are opened.
void InstallAlsaErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&AlsaErrorHandler); });
}

// Returns a negative code even when `err` is not one, so callers that test for < 0 still see the
// failure.
int LogFailure(const char* call, int err) {
    Log(std::string("Audio: ") + call + " failed: " + snd_strerror(err) + "\n");
    return err < 0 ? err : -EIO;
}

// The ALSA sample format of a wave format; UNKNOWN when ALSA has none.
snd_pcm_format_t AlsaFormatOf(const AudioFormat& f) {
    if (f.IsFloat()) return f.bitsPerSample == 32 ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_UNKNOWN;
    if (!f.IsPcm()) return SND_PCM_FORMAT_UNKNOWN;
    switch (f.bitsPerSample) {
        case 8: return SND_PCM_FORMAT_U8;
        case 16: return SND_PCM_FORMAT_S16_LE;
        // Three packed bytes per sample, which agrees with the bitsPerSample / 8 that Initialize
        // uses for the frame size; ALSA's plain S24_LE takes four.
        case 24: return SND_PCM_FORMAT_S24_3LE;
        case 32: return SND_PCM_FORMAT_S32_LE;
        default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

// Owns one hardware parameter block, so the many early returns below need no cleanup of their own.
struct HwParams {
    snd_pcm_hw_params_t* p = nullptr;
    HwParams() { snd_pcm_hw_params_malloc(&p); }
    ~HwParams() { snd_pcm_hw_params_free(p); }
};

}  // namespace

// With 882 frames free, 441 to fill and 44100 Hz, the 441 extra frames took 10000 us to play, so
// the buffer was due 10000 us before the look. The product is taken in 64 bits because 5000 *
// 1000000 already exceeds 32. A lateness greater than the clock reading gives 0 instead of
// wrapping round.
uint64_t AlsaBufferDueUs(uint64_t readAtUs, uint32_t availFrames, uint32_t fillFrames, uint32_t rate) {
    if (rate == 0 || availFrames <= fillFrames) return readAtUs;
    const uint64_t lateUs = static_cast<uint64_t>(availFrames - fillFrames) * 1000000u / rate;
    return readAtUs - std::min(readAtUs, lateUs);
}

std::unique_ptr<AlsaAudioDevice> AlsaAudioDevice::Open(const std::string& pcmName, bool exclusive, int* error) {
    InstallAlsaErrorHandler();
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        Log("Audio: snd_pcm_open(" + pcmName + ") failed: " + snd_strerror(err) + "\n");
        if (error) *error = err;
        return nullptr;
    }
    // ReleaseBuffer relies on blocking writes: snd_pcm_writei then waits for room instead of
    // failing with -EAGAIN.
    err = snd_pcm_nonblock(pcm, 0);
    if (err < 0) {
        LogFailure("snd_pcm_nonblock", err);
        // No object owns the handle yet, so it has to be closed here.
        snd_pcm_close(pcm);
        if (error) *error = err;
        return nullptr;
    }
    if (error) *error = 0;
    return std::unique_ptr<AlsaAudioDevice>(new AlsaAudioDevice(pcm, pcmName, exclusive));
}

AlsaAudioDevice::AlsaAudioDevice(_snd_pcm* pcm, std::string name, bool exclusive)
    : m_Pcm(pcm), m_Name(std::move(name)), m_Exclusive(exclusive) {}

// Dropping discards what is still queued, so destruction does not wait for it to play out.
AlsaAudioDevice::~AlsaAudioDevice() {
    if (m_Pcm) {
        snd_pcm_drop(m_Pcm);
        snd_pcm_close(m_Pcm);
    }
}

// Tries the wanted format first, then looks for a near one. It works on parameter blocks that are
// never installed, so the PCM stays unconfigured and Initialize still has a free choice.
int AlsaAudioDevice::IsFormatSupported(const AudioFormat& wanted, std::optional<AudioFormat>* closest) {
    if (closest) closest->reset();
    HwParams hw;
    int err = snd_pcm_hw_params_any(m_Pcm, hw.p);
    if (err < 0) return LogFailure("snd_pcm_hw_params_any", err);
    if (snd_pcm_hw_params_test_access(m_Pcm, hw.p, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
        return LogFailure("interleaved access", -EINVAL);

    snd_pcm_format_t format = AlsaFormatOf(wanted);
    if (format != SND_PCM_FORMAT_UNKNOWN && snd_pcm_hw_params_test_format(m_Pcm, hw.p, format) == 0 &&
        snd_pcm_hw_params_test_channels(m_Pcm, hw.p, wanted.channels) == 0 &&
        snd_pcm_hw_params_test_rate(m_Pcm, hw.p, wanted.samplesPerSec, 0) == 0) {
        // Each test alone passing does not prove the combination; set them.
        HwParams all;
        // Starts again from the full range; each set call narrows what the next one may choose, so
        // all four succeeding proves the combination.
        snd_pcm_hw_params_any(m_Pcm, all.p);
        if (snd_pcm_hw_params_set_access(m_Pcm, all.p, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
            snd_pcm_hw_params_set_format(m_Pcm, all.p, format) == 0 &&
            snd_pcm_hw_params_set_channels(m_Pcm, all.p, wanted.channels) == 0 &&
            snd_pcm_hw_params_set_rate(m_Pcm, all.p, wanted.samplesPerSec, 0) == 0)
            return kAudioOk;
    }

    // The closest the device plays: float or 16-bit, near stereo and 44100 Hz.
    const snd_pcm_format_t candidates[] = {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S16_LE};
    // Float is preferred. A card with just 16-bit stereo at 48000 Hz fails the float pass and is
    // offered as 2 channels, 48000 Hz, 16 bits.
    for (snd_pcm_format_t candidate : candidates) {
        HwParams near;
        snd_pcm_hw_params_any(m_Pcm, near.p);
        if (snd_pcm_hw_params_set_access(m_Pcm, near.p, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) continue;
        if (snd_pcm_hw_params_set_format(m_Pcm, near.p, candidate) < 0) continue;
        unsigned int channels = 2;
        if (snd_pcm_hw_params_set_channels_near(m_Pcm, near.p, &channels) < 0) continue;
        unsigned int rate = 44100;
        int dir = 0;
        if (snd_pcm_hw_params_set_rate_near(m_Pcm, near.p, &rate, &dir) < 0) continue;
        // The count must fit the 16-bit channels field; 65536 would be cut to 0.
        if (channels < 1 || channels > 0xFFFF) continue;
        bool isFloat = candidate == SND_PCM_FORMAT_FLOAT_LE;
        if (closest)
            *closest = MakeExtensibleFormat(isFloat, static_cast<uint16_t>(channels), rate, isFloat ? 32 : 16);
        return kAudioClosestMatch;
    }
    Log("Audio: " + m_Name + " plays neither float nor 16-bit samples\n");
    return -EINVAL;
}

int AlsaAudioDevice::GetDevicePeriod(int64_t* defaultPeriod, int64_t* minimumPeriod) {
    HwParams hw;
    int err = snd_pcm_hw_params_any(m_Pcm, hw.p);
    if (err < 0) return LogFailure("snd_pcm_hw_params_any", err);
    unsigned int minUs = 0;
    int dir = 0;
    err = snd_pcm_hw_params_get_period_time_min(hw.p, &minUs, &dir);
    if (err < 0) return LogFailure("snd_pcm_hw_params_get_period_time_min", err);
    // A card minimum of 1000 us becomes 10000 units and is raised to the 30000 floor. The default
    // is at least the minimum: a card that starts at 20000 us reports 200000 for both.
    int64_t minimum = std::max<int64_t>(static_cast<int64_t>(minUs) * 10, kFloorPeriod100ns);
    if (minimumPeriod) *minimumPeriod = minimum;
    if (defaultPeriod) *defaultPeriod = std::max(minimum, kSharedPeriod100ns);
    return kAudioOk;
}

// Narrows the hardware parameters step by step, installs them, then sets the wake-up and start
// rules. The periodicity argument is ignored. m_Initialized is set last, so after a failure part
// way the buffer calls keep answering -EBADFD; a second call after success gives -EALREADY.
int AlsaAudioDevice::Initialize(int64_t bufferDuration, int64_t, const AudioFormat& format) {
    if (m_Initialized) return -EALREADY;
    snd_pcm_format_t alsaFormat = AlsaFormatOf(format);
    if (alsaFormat == SND_PCM_FORMAT_UNKNOWN || format.channels == 0) return LogFailure("sample format", -EINVAL);

    HwParams hw;
    int err = snd_pcm_hw_params_any(m_Pcm, hw.p);
    if (err < 0) return LogFailure("snd_pcm_hw_params_any", err);
    if ((err = snd_pcm_hw_params_set_access(m_Pcm, hw.p, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return LogFailure("snd_pcm_hw_params_set_access", err);
    if ((err = snd_pcm_hw_params_set_format(m_Pcm, hw.p, alsaFormat)) < 0)
        return LogFailure("snd_pcm_hw_params_set_format", err);
    if ((err = snd_pcm_hw_params_set_channels(m_Pcm, hw.p, format.channels)) < 0)
        return LogFailure("snd_pcm_hw_params_set_channels", err);
    if ((err = snd_pcm_hw_params_set_rate(m_Pcm, hw.p, format.samplesPerSec, 0)) < 0)
        return LogFailure("snd_pcm_hw_params_set_rate", err);

    int64_t duration = bufferDuration > 0 ? bufferDuration : (m_Exclusive ? kFloorPeriod100ns : kSharedPeriod100ns);
    // From 100-nanosecond units to microseconds: 30000 becomes 3000.
    unsigned int periodUs = static_cast<unsigned int>(duration / 10);
    int dir = 0;
    // The order sets the priority, as each call narrows the choice left to the next. Exclusive
    // mode settles the two periods before their length.
    if (m_Exclusive) {
        // The smallest period the card allows (GetDevicePeriod's minimum), twice.
        unsigned int periods = 2;
        if ((err = snd_pcm_hw_params_set_periods_near(m_Pcm, hw.p, &periods, &dir)) < 0)
            return LogFailure("snd_pcm_hw_params_set_periods_near", err);
        if ((err = snd_pcm_hw_params_set_period_time_near(m_Pcm, hw.p, &periodUs, &dir)) < 0)
            return LogFailure("snd_pcm_hw_params_set_period_time_near", err);
    } else {
        // Shared mode limits the buffer first, then picks the period length, and takes as near to
        // four periods as still fit.
        snd_pcm_uframes_t maxFrames = kSharedBufferMaxFrames;
        if ((err = snd_pcm_hw_params_set_buffer_size_max(m_Pcm, hw.p, &maxFrames)) < 0)
            return LogFailure("snd_pcm_hw_params_set_buffer_size_max", err);
        if ((err = snd_pcm_hw_params_set_period_time_near(m_Pcm, hw.p, &periodUs, &dir)) < 0)
            return LogFailure("snd_pcm_hw_params_set_period_time_near", err);
        unsigned int periods = 4;
        if ((err = snd_pcm_hw_params_set_periods_near(m_Pcm, hw.p, &periods, &dir)) < 0)
            return LogFailure("snd_pcm_hw_params_set_periods_near", err);
    }
    // Installing the parameters also prepares the PCM, which is the state Start looks for.
    if ((err = snd_pcm_hw_params(m_Pcm, hw.p)) < 0) return LogFailure("snd_pcm_hw_params", err);

    // The "near" calls may have settled on other values than asked, so the real sizes are read
    // back.
    snd_pcm_uframes_t period = 0, buffer = 0;
    snd_pcm_hw_params_get_period_size(hw.p, &period, &dir);
    snd_pcm_hw_params_get_buffer_size(hw.p, &buffer);
    if (period == 0 || buffer < period) return LogFailure("period layout", -EINVAL);
    m_PeriodFrames = static_cast<uint32_t>(period);
    m_AlsaBufferFrames = static_cast<uint32_t>(buffer);
    // In exclusive mode the caller sees one period, although the ALSA buffer holds more: the rest
    // is what plays meanwhile.
    m_ReportedFrames = m_Exclusive ? m_PeriodFrames : m_AlsaBufferFrames;
    m_BlockAlign = static_cast<uint32_t>(format.channels) * (format.bitsPerSample / 8);
    m_Rate = format.samplesPerSec;

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if ((err = snd_pcm_sw_params_current(m_Pcm, sw)) < 0) return LogFailure("snd_pcm_sw_params_current", err);
    // Wake when a whole period is free: that is the device's "buffer event".
    if ((err = snd_pcm_sw_params_set_avail_min(m_Pcm, sw, period)) < 0)
        return LogFailure("snd_pcm_sw_params_set_avail_min", err);
    if ((err = snd_pcm_sw_params(m_Pcm, sw)) < 0) return LogFailure("snd_pcm_sw_params", err);
    // The first buffer is written before Start; it must not start playing early.
    if ((err = SetStartThreshold(false)) < 0) return err;

    // Room for the largest span GetBuffer grants, one reported buffer.
    m_Staging.assign(static_cast<size_t>(m_ReportedFrames) * m_BlockAlign, 0);
    m_Initialized = true;
    return kAudioOk;
}

// A threshold of 1 makes the first frame written start the stream. The boundary is more than the
// buffer can ever hold, so with it writes just queue. Beginning from the current parameters keeps
// the wake-up level set by Initialize.
int AlsaAudioDevice::SetStartThreshold(bool startOnWrite) {
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    int err = snd_pcm_sw_params_current(m_Pcm, sw);
    if (err < 0) return LogFailure("snd_pcm_sw_params_current", err);
    snd_pcm_uframes_t boundary = 0;
    snd_pcm_sw_params_get_boundary(sw, &boundary);
    err = snd_pcm_sw_params_set_start_threshold(m_Pcm, sw, startOnWrite ? 1 : boundary);
    if (err < 0) return LogFailure("snd_pcm_sw_params_set_start_threshold", err);
    err = snd_pcm_sw_params(m_Pcm, sw);
    if (err < 0) return LogFailure("snd_pcm_sw_params", err);
    return kAudioOk;
}

int AlsaAudioDevice::GetBufferSize(uint32_t* frames) {
    if (!m_Initialized) return -EBADFD;
    *frames = m_ReportedFrames;
    return kAudioOk;
}

// snd_pcm_recover deals with under-runs, suspends and interrupted calls, and returns other errors
// unchanged. After an under-run the stream is prepared but not running; the next write restarts it
// once Start has set the threshold to 1.
int AlsaAudioDevice::Recover(int err, const char* where) {
    ++m_Xruns;
    int result = snd_pcm_recover(m_Pcm, err, 1);
    if (result < 0) return LogFailure(where, result);
    Log(std::string("Audio: ") + where + ": " + snd_strerror(err) + ", recovered (" + std::to_string(m_Xruns) +
        " so far)\n");
    return kAudioOk;
}

// Time and room are stored as a pair because GetBuffer computes the due time from both.
void AlsaAudioDevice::NoteAvail(long avail) {
    m_AvailAtUs = CurrentClock().NowMicroseconds();
    // An under-run (negative) is recovered by the caller: the buffer is then empty.
    m_AvailFrames = avail < 0 ? m_AlsaBufferFrames : static_cast<uint32_t>(std::min<long>(avail, m_AlsaBufferFrames));
}

int AlsaAudioDevice::GetCurrentPadding(uint32_t* frames) {
    if (!m_Initialized) return -EBADFD;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(m_Pcm);
    if (avail < 0) {
        int err = Recover(static_cast<int>(avail), "snd_pcm_avail_update");
        if (err < 0) return err;
        avail = static_cast<snd_pcm_sframes_t>(m_AlsaBufferFrames);  // recovered: empty
    }
    NoteAvail(avail);
    // With 441 frames reported and 100 free, the padding is 341; with 441 or more free it is 0.
    uint32_t free = static_cast<uint32_t>(std::min<snd_pcm_sframes_t>(avail, m_AlsaBufferFrames));
    // Shared mode offers the whole ALSA buffer, exclusive mode one period of it.
    *frames = m_ReportedFrames - std::min(free, m_ReportedFrames);
    return kAudioOk;
}

int AlsaAudioDevice::GetBuffer(uint32_t frames, uint8_t** data) {
    if (!m_Initialized) return -EBADFD;
    if (frames > m_ReportedFrames) return -EINVAL;
    // Remembered so that ReleaseBuffer can refuse more frames than were handed out.
    m_HeldFrames = frames;
    // The fill size is known only now. If 500 frames were free at the last look and 441 are taken
    // at 44100 Hz, the buffer was due 1337 us before that look.
    m_DueUs = AlsaBufferDueUs(m_AvailAtUs, m_AvailFrames, frames, m_Rate);
    *data = m_Staging.data();
    return kAudioOk;
}

// Writes the staging buffer to the PCM, blocking until all of it is queued. Fewer frames than were
// taken are accepted, but the hold ends either way, so the rest cannot be released later.
int AlsaAudioDevice::ReleaseBuffer(uint32_t frames, bool silent) {
    if (!m_Initialized) return -EBADFD;
    if (frames > m_HeldFrames) return -EINVAL;
    m_HeldFrames = 0;
    if (silent) std::memset(m_Staging.data(), 0, static_cast<size_t>(frames) * m_BlockAlign);
    const uint8_t* data = m_Staging.data();
    snd_pcm_uframes_t left = frames;
    int attempts = 0;
    while (left > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(m_Pcm, data, left);
        if (written < 0) {
            // Three failed writes per call are recovered from; the fourth gives up, so a broken
            // device cannot hold the thread in this loop.
            if (++attempts > 3) return LogFailure("snd_pcm_writei", static_cast<int>(written));
            int err = Recover(static_cast<int>(written), "snd_pcm_writei");
            if (err < 0) return err;
            // Nothing was queued by the failed write, so the same frames are tried again.
            continue;
        }
        // A write may take just part of the frames; the loop goes on with the remainder.
        left -= static_cast<snd_pcm_uframes_t>(written);
        data += static_cast<size_t>(written) * m_BlockAlign;
    }
    return kAudioOk;
}

int AlsaAudioDevice::Start() {
    if (!m_Initialized) return -EBADFD;
    // From now on a stream recovered from an under-run restarts with its next write.
    int err = SetStartThreshold(true);
    if (err < 0) return err;
    // snd_pcm_start fails on a stream that already runs, so it is called in the prepared state
    // alone.
    if (snd_pcm_state(m_Pcm) == SND_PCM_STATE_PREPARED) {
        err = snd_pcm_start(m_Pcm);
        if (err < 0) return LogFailure("snd_pcm_start", err);
    }
    m_Started = true;
    return kAudioOk;
}

int AlsaAudioDevice::Stop() {
    if (!m_Initialized) return -EBADFD;
    m_Started = false;
    int err = snd_pcm_drop(m_Pcm);
    if (err < 0) return LogFailure("snd_pcm_drop", err);
    // Dropping leaves the PCM unprepared. Preparing it and putting the threshold back lets a first
    // buffer be queued before the next Start.
    snd_pcm_prepare(m_Pcm);
    SetStartThreshold(false);
    return kAudioOk;
}

AudioWait AlsaAudioDevice::WaitForBuffer(uint32_t timeoutMs) {
    if (!m_Initialized) return AudioWait::Failed;
    int result = snd_pcm_wait(m_Pcm, static_cast<int>(timeoutMs));
    if (result == 1) {
        // How far past the wake-up threshold the free room has grown says how
        // late this wake-up is; the hardware pointer is brought up to date first.
        NoteAvail(snd_pcm_avail(m_Pcm));
        return AudioWait::Ready;
    }
    // The noted room and time stay as they were at the previous look.
    if (result == 0) return AudioWait::TimedOut;
    if (result == -EPIPE || result == -ESTRPIPE || result == -EINTR) {
        // An under-run: the buffer is empty now, which is what the loop waits for.
        if (Recover(result, "snd_pcm_wait") < 0) return AudioWait::Failed;
        NoteAvail(snd_pcm_avail(m_Pcm));
        return AudioWait::Ready;
    }
    LogFailure("snd_pcm_wait", result);
    return AudioWait::Failed;
}

}  // namespace platform
