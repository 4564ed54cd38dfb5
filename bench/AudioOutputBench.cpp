#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/AudioConversion.h"
#include "audio/AudioPositionRecord.h"
#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "core/Game.h"
#include "song/Song.h"

namespace {

// A Game with all 64 voices busy on looping tones, as in a dense song.
struct BusyGame {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    Song holder;
    std::vector<std::unique_ptr<Instrument>> instruments;
    AudioPositionRecord record;

    BusyGame(int32_t outputRate) {
        g_Game = game.get();
        game->m_OutputSampleRate = outputRate;
        g_NewestPlaybackPosition.store(&record);
        for (int slot = 0; slot < kMixerVoiceCount; ++slot) {
            auto sample = std::make_unique<Sample>(std::string());
            sample->m_Data.reset(new uint32_t[44100]);
            for (uint32_t i = 0; i < 44100; ++i) {
                const auto v = static_cast<int16_t>(2000.0 * std::sin(6.283185307179586 * 110.0 * (1 + slot % 7) * i / 44100.0));
                sample->m_Data[i] = static_cast<uint16_t>(v) * 0x10001u;
            }
            sample->m_FrameCount = 44100;
            sample->m_Song = &holder;
            instruments.push_back(std::make_unique<Instrument>("tone", "tone.wav", std::move(sample), true));
            SongNote n;
            n.m_Instrument = instruments.back().get();
            n.m_Voice = slot;
            n.m_LoopsLeft = -1;
            n.m_StartNow = true;
            g_NoteQueue.enqueue(n);
        }
    }
    ~BusyGame() {
        g_NewestPlaybackPosition.store(nullptr);
        g_Game = nullptr;
    }
};

// One device pass of 441 frames (10 ms of audio): mixer, converter and publication.
void LoadDataPass(benchmark::State& state, int32_t outputRate, bool isFloat) {
    BusyGame busy(outputRate);
    AudioConversion conversion(1);
    const uint32_t frames = 441;
    std::vector<uint8_t> buffer(frames * 2 * (isFloat ? 4 : 2));
    const LoadDataCallback load = isFloat ? g_LoadDataFloat[2] : g_LoadData16[2];
    for (auto _ : state) {
        load(&conversion, buffer.data(), static_cast<uint32_t>(buffer.size()), false);
        benchmark::DoNotOptimize(buffer.data());
    }
}

}  // namespace

static void BM_Audio_LoadData16BitStereo(benchmark::State& state) { LoadDataPass(state, 44100, false); }
BENCHMARK(BM_Audio_LoadData16BitStereo)->Unit(benchmark::kMicrosecond);

static void BM_Audio_LoadDataFloatResampled48000(benchmark::State& state) { LoadDataPass(state, 48000, true); }
BENCHMARK(BM_Audio_LoadDataFloatResampled48000)->Unit(benchmark::kMicrosecond);
