/*
 * Times audio mixing at two scales: a whole device callback under full voice load, and the band
 * filters and limiters alone, one frame per iteration. The first benchmark queues its notes and
 * effects, runs one untimed callback so the voices start, then times further callbacks. Busy-voice
 * counts around the loop turn a partly idle run into an error.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BusyVoices.h"
#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "song/Song.h"

// One 100-frame stereo block with every note voice and every effect voice busy,
// the effects spread over the five chains.
static void BM_Audio_MixBlock64Notes64Effects(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    Song holder;
    std::vector<std::unique_ptr<Instrument>> instruments;
    benchsupport::QueueBusyVoices(holder, instruments, true);
    SoundEffect effect;
    effect.m_Data.reset(new uint32_t[44100]);
    benchsupport::FillTone(effect.m_Data.get(), 44100, 330.0);
    effect.m_FrameCount = 44100;
    // Without looping, 44100 frames at normal speed would run out after 441 blocks of 100 frames,
    // leaving later iterations less to mix.
    effect.m_Loop = true;
    SoundEffectPlayer& effects = SoundEffectPlayer::Get();
    for (int i = 0; i < SoundEffectPlayer::kVoiceCount; ++i) effects.PlayEffect(&effect, -1, 0.2f, i % 5, 1.0f, 0.1f);

    float out[200];
    g_AudioCallbacks[2](nullptr, out, sizeof out, false);
    int busy = 0;
    for (const auto& v : effects.m_Voices) busy += v.m_Effect != nullptr;
    if (busy != SoundEffectPlayer::kVoiceCount) state.SkipWithError("effect voices not all busy");
    for (auto _ : state) {
        g_AudioCallbacks[2](nullptr, out, sizeof out, false);
        benchmark::DoNotOptimize(out);
    }
    int notes = 0;
    for (const auto& v : game->m_Voices) notes += v.m_Instrument != nullptr;
    if (notes != kMixerVoiceCount) state.SkipWithError("note voices not all busy");
    // The player is a singleton that outlives the local effect, so its voices must let go of it
    // before this function returns.
    effects.StopAll();
    int16_t frame[2];
    effects.Mix(frame, 0);
    g_Game = nullptr;
}
BENCHMARK(BM_Audio_MixBlock64Notes64Effects)->Unit(benchmark::kMicrosecond);

// The three-band split of both channels and the four limiters, per stereo frame.
static void BM_Audio_BandsAndLimitersPerFrame(benchmark::State& state) {
    LowHighPassFilter lowL(197.5f, true), lowR(197.5f, true), highL(3005.0f, false), highR(3005.0f, false);
    BandPassFilter midL(202.5, 2995.0, 44100.0), midR(202.5, 2995.0, 44100.0);
    StereoLimiter low, mid, high, master;
    int64_t now = 0;
    double x = 0.1;
    for (auto _ : state) {
        // Alternates in sign while slowly shrinking: 0.1, -0.0998, 0.0998. The added 0.0001 makes
        // it settle near 0.00005 instead of decaying towards zero, where denormal numbers could
        // distort the timing.
        x = -x * 0.999 + 0.0001;
        double ll = lowL.Process(x), hl = highL.Process(x), ml = midL.Process(x);
        double lr = lowR.Process(-x), hr = highR.Process(-x), mr = midR.Process(-x);
        // Each limiter takes left and right together and writes over its inputs, so the master
        // sums limited bands.
        low.Process(ll, lr, &ll, &lr, 1.0, now);
        mid.Process(ml, mr, &ml, &mr, 1.0, now);
        high.Process(hl, hr, &hl, &hr, 1.0, now);
        double ol = 0.0, orr = 0.0;
        master.Process(ll + ml + hl, lr + mr + hr, &ol, &orr, 1.0, now);
        benchmark::DoNotOptimize(ol);
        benchmark::DoNotOptimize(orr);
        ++now;
    }
}
BENCHMARK(BM_Audio_BandsAndLimitersPerFrame)->Unit(benchmark::kNanosecond);
