#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

struct _snd_pcm;

namespace platform {

// When the device wanted a buffer of `fillFrames`, given that `availFrames` were
// free when it was looked at, at `readAtUs`: the free room beyond what this
// buffer fills grew while the thread was late, so the buffer was due that long
// before the look (a whole refill was due at the look itself).
uint64_t AlsaBufferDueUs(uint64_t readAtUs, uint32_t availFrames, uint32_t fillFrames, uint32_t rate);

// The output device over an ALSA PCM. The reported buffer is one period in
// exclusive mode (two periods of the smallest size are set up, and the loop
// fills one while the other plays), and a buffer of about four 10 ms periods in
// shared mode, of which the loop fills the free part.
class AlsaAudioDevice : public AudioDevice {
public:
    // Opens `pcmName` without blocking (a busy device fails at once), then
    // switches it to blocking writes. Null with `error` set on failure.
    static std::unique_ptr<AlsaAudioDevice> Open(const std::string& pcmName, bool exclusive, int* error);
    ~AlsaAudioDevice() override;

    const char* Name() const override { return m_Name.c_str(); }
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

    // Frames per ALSA period and in the ALSA buffer, once initialised.
    uint32_t PeriodFrames() const { return m_PeriodFrames; }
    uint32_t AlsaBufferFrames() const { return m_AlsaBufferFrames; }
    // Under-runs recovered so far.
    uint32_t XrunCount() const { return m_Xruns; }

private:
    AlsaAudioDevice(_snd_pcm* pcm, std::string name, bool exclusive);
    int Recover(int err, const char* where);
    int SetStartThreshold(bool startOnWrite);
    // The free room as the device reports it now, remembered with its time.
    void NoteAvail(long avail);

    _snd_pcm* m_Pcm;
    std::string m_Name;
    bool m_Exclusive;
    bool m_Initialized = false;
    bool m_Started = false;
    uint32_t m_BlockAlign = 0;
    uint32_t m_PeriodFrames = 0;
    uint32_t m_AlsaBufferFrames = 0;
    uint32_t m_ReportedFrames = 0;
    uint32_t m_HeldFrames = 0;
    uint32_t m_Xruns = 0;
    uint32_t m_Rate = 0;
    uint32_t m_AvailFrames = 0;  // free room at the last look
    uint64_t m_AvailAtUs = 0;    // and when it was taken
    uint64_t m_DueUs = 0;        // when the buffer GetBuffer handed out was wanted
    std::vector<uint8_t> m_Staging;
};

}  // namespace platform
