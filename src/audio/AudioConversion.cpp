/*
 * Converts the 44100 Hz float mix to the device's rate, sample type and channel count, and adds
 * speech on top. Data is pulled, not pushed: LoadData asks libsamplerate for device frames, which
 * calls ResamplerPull for as many 100-frame mix blocks as it needs, and MixSpeech works the same
 * way through SpeechPull. What must last between passes is kept in the output thread's
 * AudioConversion. SetFormat comes first, since it picks the LoadData instance and stores the
 * output rate from which LoadData derives its ratio.
 */
#include "audio/AudioConversion.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/AudioPositionRecord.h"
#include "audio/Mixer.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "platform/SpeechRing.h"

namespace {

// The higher setting is the cheaper one: 2 selects the fastest sinc converter, 1 the medium
// quality one.
int LibsamplerateType(int converterType) {
    return converterType >= 2 ? SRC_SINC_FASTEST : SRC_SINC_MEDIUM_QUALITY;
}

// Speech arrives in runs of this many samples at most.
constexpr size_t kSpeechChunk = 256;

// Input callback of the speech converter. With 100 samples waiting in the ring, the block holds
// those 100 followed by 156 zeros. The samples stay in the conversion's own vectors because
// libsamplerate goes on reading them after the return.
long SpeechPull(void* context, float** data) {
    auto* conversion = static_cast<AudioConversion*>(context);
    platform::SpeechRing& ring = platform::SpeechOutput();
    size_t got = ring.Read(conversion->m_SpeechRaw.data(), kSpeechChunk);
    // Between sentences the converter keeps running on silence.
    std::fill(conversion->m_SpeechRaw.begin() + static_cast<std::ptrdiff_t>(got), conversion->m_SpeechRaw.end(),
              int16_t{0});
    src_short_to_float_array(conversion->m_SpeechRaw.data(), conversion->m_SpeechIn.data(),
                             static_cast<int>(kSpeechChunk));
    *data = conversion->m_SpeechIn.data();
    // The full block is reported even when the ring was empty, because a count of 0 tells
    // libsamplerate that the input has ended.
    return static_cast<long>(kSpeechChunk);
}

}  // namespace

AudioConversion::AudioConversion(int converterType)
    : m_ConverterType(std::clamp(converterType, 1, 2)),
      m_SpeechRaw(kSpeechChunk),
      m_SpeechIn(kSpeechChunk) {}

AudioConversion::~AudioConversion() {
    if (m_Resampler) src_delete(m_Resampler);
    if (m_SpeechResampler) src_delete(m_SpeechResampler);
}

// Adds to what the buffer already holds, so it has to run after LoadData has filled it.
void AudioConversion::MixSpeech(uint8_t* buffer, uint32_t frames, int channels, bool isFloat, int deviceRate) {
    platform::SpeechRing& ring = platform::SpeechOutput();
    if (ring.Pending() == 0) {
        // Once the converter has played out its tail there is nothing to add.
        if (m_SpeechIdlePasses > 8) return;
        // Nine passes with an empty ring take the counter from 0 to 9 and still run the converter;
        // from the tenth on the method returns early.
        ++m_SpeechIdlePasses;
    } else {
        // After such a break the converter's history belongs to old speech, so it is cleared
        // before new samples go in.
        if (m_SpeechIdlePasses > 8 && m_SpeechResampler) src_reset(m_SpeechResampler);
        m_SpeechIdlePasses = 0;
    }
    // Created on first use; if that fails, the pass goes without speech and the next one tries
    // again.
    if (!m_SpeechResampler) {
        int error = 0;
        m_SpeechResampler = src_callback_new(SpeechPull, LibsamplerateType(m_ConverterType), 1, &error, this);
        if (!m_SpeechResampler) return;
    }
    // The floor of 1 keeps the division below defined. The ratio is output over input: 22050 Hz
    // speech on a 48000 Hz device gives about 2.18.
    const int speechRate = std::max(1, ring.SampleRate());
    const double ratio = static_cast<double>(deviceRate) / speechRate;
    if (m_SpeechOut.size() < frames) m_SpeechOut.resize(frames);
    long made = src_callback_read(m_SpeechResampler, ratio, static_cast<long>(frames), m_SpeechOut.data());
    if (made <= 0) return;
    // A mono device gets the speech on its one channel; on wider layouts the channels from 2
    // upwards stay untouched.
    const int speakers = std::min(channels, 2);
    for (long f = 0; f < made; ++f) {
        const float s = m_SpeechOut[static_cast<size_t>(f)];
        if (isFloat) {
            float* frame = reinterpret_cast<float*>(buffer) + static_cast<size_t>(f) * channels;
            for (int c = 0; c < speakers; ++c) frame[c] = std::clamp(frame[c] + s, -1.0f, 1.0f);
        } else {
            int16_t* frame = reinterpret_cast<int16_t*>(buffer) + static_cast<size_t>(f) * channels;
            // Summed as int so that it can be clamped before narrowing: s = 0.5 adds 16384, and a
            // mix sample of 30000 then gives 46384, stored as 32767.
            const int add = static_cast<int>(std::lrint(s * 32768.0f));
            for (int c = 0; c < speakers; ++c)
                frame[c] = static_cast<int16_t>(std::clamp(frame[c] + add, -32768, 32767));
        }
    }
}

// Input callback of the mix converter, called from inside src_callback_read in LoadData. It relies
// on LoadData having set m_Paused for the pass.
template <int N>
long ResamplerPull(void* context, float** data) {
    auto* conversion = static_cast<AudioConversion*>(context);
    // Size of one block in bytes, at 4 per float sample: stereo takes 100 * 4 * 2 = 800. The pull
    // buffer has room for 8 channels, the largest N in use.
    constexpr uint32_t kPullBytes = static_cast<uint32_t>(AudioConversion::kPullFrames) * 4u * N;
    audio_callback<N>(nullptr, conversion->m_PullBuffer, kPullBytes, conversion->m_Paused);
    // A paused mixer writes nothing: the converter must not keep the last block
    // to play again after the pause.
    if (conversion->m_Paused) std::fill_n(conversion->m_PullBuffer, AudioConversion::kPullFrames * N, 0.0f);
    // Silent blocks count as well, because they enter the converter like the others and
    // m_ConsumedFrames counts them on the way out.
    conversion->m_PulledFrames += AudioConversion::kPullFrames;
    *data = conversion->m_PullBuffer;
    return AudioConversion::kPullFrames;
}

// One device pass: work out the ratio, predict the song position the pass will reach, run the
// converter, then publish that position. The float variant converts straight into the device
// buffer, the 16-bit one goes through m_ConversionBuffer.
template <bool Float, int N>
void LoadData(void* context, uint8_t* buffer, uint32_t byteCount, bool paused) {
    auto* conversion = static_cast<AudioConversion*>(context);
    Game& game = *Game::Get();
    // Created here rather than in the constructor because the channel count N is known only to
    // this instance.
    if (!conversion->m_Resampler) {
        int error = 0;
        conversion->m_Resampler =
            src_callback_new(ResamplerPull<N>, LibsamplerateType(conversion->m_ConverterType), N, &error, conversion);
    }
    constexpr uint32_t kSampleBytes = Float ? 4 : 2;
    const uint32_t frames = byteCount / (kSampleBytes * N);
    const double speed = game.m_CurrentGameSpeed.load(std::memory_order_relaxed);
    const int32_t outputRate = game.m_OutputSampleRate.load(std::memory_order_relaxed);
    // Output frames per mix frame. At 48000 Hz and speed 1 this is about 1.088; at speed 2 it
    // halves to 0.544, so the same device time uses up twice the mix. The range test below is
    // written negated so that NaN fails it too, as does the infinity from a speed of 0.
    float ratio = static_cast<float>(static_cast<double>(static_cast<float>(outputRate) / 44100.0f) / speed);
    // A speed of 0 or a wild one would stop the converter for good.
    if (!(ratio >= 1.0f / 256.0f && ratio <= 256.0f)) ratio = static_cast<float>(outputRate) / 44100.0f;

    // What this pass will have mixed: the converter takes frames / ratio mix frames.
    const double buffered = static_cast<double>(conversion->m_PulledFrames) - conversion->m_ConsumedFrames;
    // The smallest amount ever seen waiting serves as the baseline; only what exceeds it counts as
    // swing.
    conversion->m_LeastBuffered = std::min(conversion->m_LeastBuffered, buffered);
    // Read before the converter runs, because its pulls move the song position. At a ratio of 1, a
    // pass of 480 frames adds 480; if 60 frames wait in the converter and the least so far was 20,
    // the surplus 40 is taken off again.
    const int64_t position = game.m_SongSamplePosition.load(std::memory_order_relaxed) +
                             static_cast<int64_t>(static_cast<float>(frames) / ratio) -
                             static_cast<int64_t>(buffered - conversion->m_LeastBuffered);

    if constexpr (!Float) {
        // The buffer holds 10000 samples over all channels, which is 5000 stereo frames or 1250
        // frames of 8 channels.
        if (static_cast<uint64_t>(frames) * N > AudioConversion::kConversionBufferSamples) {
            if (!conversion->m_BufferTooSmallReported) {
                conversion->m_BufferTooSmallReported = true;
                game.PostScreenMessage("audio conversion buffer too small " + std::to_string(frames * N), false);
            }
            // Silence, not whatever the device left in its buffer.
            std::memset(buffer, 0, static_cast<size_t>(frames) * kSampleBytes * N);
            // Leaves before the converter runs, so the frame counters stand still and no position
            // is published.
            return;
        }
    }

    // Must be set before src_callback_read, which calls ResamplerPull, where it is read.
    conversion->m_Paused = paused;
    float* target = Float ? reinterpret_cast<float*>(buffer) : conversion->m_ConversionBuffer;
    long made = 0;
    if (conversion->m_Resampler) made = src_callback_read(conversion->m_Resampler, ratio, frames, target);
    // A negative count would turn into a huge one in the unsigned comparison below, and the
    // silence fill would be skipped.
    if (made < 0) made = 0;
    // Dividing by the ratio turns device frames back into mix frames, the unit of m_PulledFrames:
    // 480 frames at 1.088 are about 441.
    conversion->m_ConsumedFrames += static_cast<double>(made) / ratio;
    if (static_cast<uint32_t>(made) < frames)
        std::fill(target + static_cast<size_t>(made) * N, target + static_cast<size_t>(frames) * N, 0.0f);
    if constexpr (!Float)
        src_float_to_short_array(conversion->m_ConversionBuffer, reinterpret_cast<short*>(buffer),
                                 static_cast<int>(frames * N));

    // RunOutputLoop sets the due time before each pass. The first fill in AudioThreadMain comes
    // before that and still has the initial -1.
    if (conversion->m_BufferDueMicroseconds >= 0)
        PublishPlaybackPosition(position, conversion->m_BufferDueMicroseconds);
    else
        PublishPlaybackPosition(position);
}

// The null in front lets a channel count index the row directly; SetFormat refuses 0 channels
// before it looks anything up.
#define KORVANE_LOAD_DATA_ROW(Float)                                                                         \
    {nullptr,           LoadData<Float, 1>, LoadData<Float, 2>, LoadData<Float, 3>, LoadData<Float, 4>, \
     LoadData<Float, 5>, LoadData<Float, 6>, LoadData<Float, 7>, LoadData<Float, 8>}

const LoadDataCallback g_LoadData16[9] = KORVANE_LOAD_DATA_ROW(false);
const LoadDataCallback g_LoadDataFloat[9] = KORVANE_LOAD_DATA_ROW(true);

#undef KORVANE_LOAD_DATA_ROW

namespace {

// Serves the log line only; each text brings its own line end.
const char* UnsupportedSubFormatName(const platform::AudioGuid& guid) {
    using platform::SubFormatFromTag;
    if (guid == SubFormatFromTag(platform::kWaveFormatDrm)) return "KSDATAFORMAT_SUBTYPE_DRM\n";
    if (guid == SubFormatFromTag(platform::kWaveFormatAlaw)) return "KSDATAFORMAT_SUBTYPE_ALAW\n";
    if (guid == SubFormatFromTag(platform::kWaveFormatMulaw)) return "KSDATAFORMAT_SUBTYPE_MULAW\n";
    if (guid == SubFormatFromTag(platform::kWaveFormatAdpcm)) return "KSDATAFORMAT_SUBTYPE_ADPCM\n";
    return "something else entirely\n";
}

}  // namespace

int SetFormat(const platform::AudioFormat& format, const LoadDataCallback callbacks16[9],
              const LoadDataCallback callbacksFloat[9], uint32_t* bytesPerFrame, LoadDataCallback* callback) {
    Logger& log = Logger::Get();
    log << "WAVEFORMATEX:\n";
    log << "\tcbSize:          " << static_cast<unsigned>(format.cbSize) << "\n";
    log << "\tnAvgBytesPerSec: " << static_cast<unsigned>(format.avgBytesPerSec) << "\n";
    log << "\tnBlockAlign:     " << static_cast<unsigned>(format.blockAlign) << "\n";
    log << "\tnChannels:       " << static_cast<unsigned>(format.channels) << "\n";
    log << "\tnSamplesPerSec:  " << static_cast<unsigned>(format.samplesPerSec) << "\n";
    log << "\twBitsPerSample:  " << static_cast<unsigned>(format.bitsPerSample) << "\n";
    log << "\twFormatTag:      " << static_cast<unsigned>(format.formatTag) << "\n";

    // Needed this early because AudioThreadMain fills the first buffer through LoadData before it
    // stores the rate itself.
    Game::Get()->m_OutputSampleRate.store(static_cast<int32_t>(format.samplesPerSec), std::memory_order_relaxed);

    bool isFloat = false;
    // The extensible tag only announces the longer structure; the sample type is then in
    // subFormat.
    if (format.formatTag == platform::kWaveFormatExtensible) {
        log << "WAVEFORMATEXTENSIBLE:\n";
        log << "\tdwChannelMask:       " << static_cast<unsigned>(format.channelMask) << "\n";
        // Both names show the same value because the two fields share a union in
        // WAVEFORMATEXTENSIBLE.
        log << "\twSamplesPerBlock:    " << static_cast<unsigned>(format.validBitsPerSample) << "\n";
        log << "\twValidBitsPerSample: " << static_cast<unsigned>(format.validBitsPerSample) << "\n";
        log << "\tSubFormat: " << format.subFormat.Text() << "\n";
        if (format.subFormat == platform::SubFormatFromTag(platform::kWaveFormatPcm)) {
            log << "using pcm\n";
        } else if (format.subFormat == platform::SubFormatFromTag(platform::kWaveFormatIeeeFloat)) {
            log << "using float\n";
            isFloat = true;
        } else {
            log << "ERROR: found unsupported SubFormat: " << UnsupportedSubFormatName(format.subFormat);
            return 1;
        }
    } else if (format.formatTag == platform::kWaveFormatPcm) {
        log << "using pcm\n";
    } else if (format.formatTag == platform::kWaveFormatIeeeFloat) {
        log << "using float\n";
        isFloat = true;
    } else {
        log << "ERROR: found unsupported wFormatTag " << static_cast<unsigned>(format.formatTag) << "\n";
        return 1;
    }

    // Has to precede the table lookups below, which have entries for 0 to 8 only.
    if (format.channels < 1 || format.channels > 8) {
        log << "ERROR: Found " << static_cast<unsigned>(format.channels) << " channels.  expected between 1 and 8\n";
        return 1;
    }
    if (isFloat) {
        *callback = callbacksFloat[format.channels];
        // *callback is already written at this point, so a caller must go by the return value and
        // not by the pointer.
        if (format.bitsPerSample != 32) {
            log << "ERROR: Found " << static_cast<unsigned>(format.bitsPerSample)
                << " sample size for FLOAT audio.  expected 32\n";
            return 1;
        }
    } else {
        *callback = callbacks16[format.channels];
        if (format.bitsPerSample != 16) {
            log << "ERROR: Found " << static_cast<unsigned>(format.bitsPerSample)
                << " sample size for INTEGER audio.  expected 16\n";
            return 1;
        }
    }
    *bytesPerFrame = static_cast<uint32_t>(format.channels) * format.bitsPerSample / 8;
    // Stereo float comes to 2 * 32 / 8 = 8 bytes per frame, six channels of 16 bits to 12.
    return 0;
}

// The header only declares the template, so code elsewhere can link against just the channel
// counts instantiated here.
template long ResamplerPull<1>(void*, float**);
template long ResamplerPull<2>(void*, float**);
template long ResamplerPull<3>(void*, float**);
template long ResamplerPull<4>(void*, float**);
template long ResamplerPull<5>(void*, float**);
template long ResamplerPull<6>(void*, float**);
template long ResamplerPull<7>(void*, float**);
template long ResamplerPull<8>(void*, float**);
