#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "BusyVoices.h"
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
        benchsupport::QueueBusyVoices(holder, instruments, false);
    }
    ~BusyGame() {
        g_NewestPlaybackPosition.store(nullptr);
        g_Game = nullptr;
    }
};

// One device pass of 10 ms of audio at the device's rate: mixer, converter
// (converter type 1, SRC_SINC_MEDIUM_QUALITY) and publication. The counter
// "core_share" is the CPU time per second of audio, as a share of one core.
void LoadDataPass(benchmark::State& state, int32_t outputRate, bool isFloat) {
    BusyGame busy(outputRate);
    AudioConversion conversion(1);
    const uint32_t frames = static_cast<uint32_t>(outputRate / 100);
    std::vector<uint8_t> buffer(frames * 2 * (isFloat ? 4 : 2));
    const LoadDataCallback load = isFloat ? g_LoadDataFloat[2] : g_LoadData16[2];
    for (auto _ : state) {
        load(&conversion, buffer.data(), static_cast<uint32_t>(buffer.size()), false);
        benchmark::DoNotOptimize(buffer.data());
    }
    int busyVoices = 0;
    for (const auto& v : busy.game->m_Voices) busyVoices += v.m_Instrument != nullptr;
    if (busyVoices != kMixerVoiceCount) state.SkipWithError("note voices not all busy");
    // Iterations per second of audio: 100 passes of 10 ms.
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_Audio_LoadData16BitStereo(benchmark::State& state) { LoadDataPass(state, 44100, false); }
BENCHMARK(BM_Audio_LoadData16BitStereo)->Unit(benchmark::kMicrosecond);

static void BM_Audio_LoadDataFloatResampled48000(benchmark::State& state) { LoadDataPass(state, 48000, true); }
BENCHMARK(BM_Audio_LoadDataFloatResampled48000)->Unit(benchmark::kMicrosecond);

// Song time read on another thread while the audio thread publishes. The
// publisher writes a fresh record on every call (each position is far off the
// extrapolation), once per `state.range(0)` microseconds, or flat out for 0: a
// real device pass comes every few milliseconds.
static void BM_Audio_GetSongTimeSamplesWhilePublishing(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    game->m_MixSampleRate = 44100;
    g_NewestPlaybackPosition.store(&g_PlaybackPositions[g_PlaybackPositionIndex]);
    const auto period = std::chrono::microseconds(state.range(0));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> published{0};
    std::thread publisher([&] {
        int64_t position = 0;
        auto next = std::chrono::steady_clock::now();
        while (!stop.load(std::memory_order_relaxed)) {
            position += 44100;
            PublishPlaybackPosition(position);
            published.fetch_add(1, std::memory_order_relaxed);
            if (period.count() > 0) {
                next += period;
                std::this_thread::sleep_until(next);
            }
        }
    });
    while (published.load() == 0) std::this_thread::yield();
    int64_t sum = 0;
    for (auto _ : state) {
        sum += game->GetSongTimeSamples();
        benchmark::DoNotOptimize(sum);
    }
    stop.store(true);
    publisher.join();
    state.counters["publications"] = static_cast<double>(published.load());
    g_NewestPlaybackPosition.store(nullptr);
    g_Game = nullptr;
}
BENCHMARK(BM_Audio_GetSongTimeSamplesWhilePublishing)->Arg(0)->Arg(1000)->Unit(benchmark::kNanosecond);
