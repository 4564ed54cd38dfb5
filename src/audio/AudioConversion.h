#pragma once
#include <cstdint>
#include <vector>

#include "platform/AudioFormat.h"

struct SRC_STATE_tag;

// Fills `byteCount` bytes of the device buffer with the mix, converted to the
// device's rate, sample type and channel count. The context is the output
// thread's AudioConversion.
using LoadDataCallback = void (*)(void* context, uint8_t* buffer, uint32_t byteCount, bool paused);

// What one output thread converts with: the mix converter and its pull buffer,
// the 16-bit path's conversion buffer, and the speech converter. Each thread owns
// its own, so two threads never share a converter, and the converters go with it.
class AudioConversion {
public:
    static constexpr int kPullFrames = 100;
    static constexpr int kConversionBufferSamples = 10000;

    // `converterType` is the "sampleRateConversionQuality" setting, clamped to 1..2.
    explicit AudioConversion(int converterType);
    ~AudioConversion();
    AudioConversion(const AudioConversion&) = delete;
    AudioConversion& operator=(const AudioConversion&) = delete;

    // Adds the speech waiting in platform::SpeechOutput() to channels 0 and 1 of
    // `frames` device frames, saturating.
    void MixSpeech(uint8_t* buffer, uint32_t frames, int channels, bool isFloat, int deviceRate);

    SRC_STATE_tag* m_Resampler = nullptr;
    int m_ConverterType = 1;
    bool m_Paused = false;
    float m_PullBuffer[kPullFrames * 8] = {};
    float m_ConversionBuffer[kConversionBufferSamples] = {};
    bool m_BufferTooSmallReported = false;
    // Mix frames pulled into the converter and taken out of it (in mix frames).
    // The mix is pulled in blocks of 100, so what waits inside the converter
    // swings by up to a block from pass to pass; the position a pass publishes
    // leaves that swing out.
    int64_t m_PulledFrames = 0;
    double m_ConsumedFrames = 0.0;
    double m_LeastBuffered = 1e18;
    // Game-clock microseconds at which the device wanted this pass's buffer, which
    // the published position is stamped with; negative: the time of the pass.
    int64_t m_BufferDueMicroseconds = -1;

    SRC_STATE_tag* m_SpeechResampler = nullptr;
    int m_SpeechIdlePasses = 0;
    std::vector<int16_t> m_SpeechRaw;
    std::vector<float> m_SpeechIn;
    std::vector<float> m_SpeechOut;
};

// LoadData for 16-bit integer (Float false) or 32-bit float samples and N channels.
template <bool Float, int N>
void LoadData(void* context, uint8_t* buffer, uint32_t byteCount, bool paused);

// Entry N is the LoadData for N channels; entry 0 is null.
extern const LoadDataCallback g_LoadData16[9];
extern const LoadDataCallback g_LoadDataFloat[9];

// The converter's input: one 100-frame block of the N-channel mix.
template <int N>
long ResamplerPull(void* context, float** data);

// Picks the LoadData that serves `format`, logging the format as it goes.
// 0 with the bytes per frame and the callback, 1 when the format cannot be served.
int SetFormat(const platform::AudioFormat& format, const LoadDataCallback callbacks16[9],
              const LoadDataCallback callbacksFloat[9], uint32_t* bytesPerFrame, LoadDataCallback* callback);
