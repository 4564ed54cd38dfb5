#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "BenchRace.h"
#include "BusyVoices.h"
#include "audio/AudioConversion.h"
#include "audio/AudioPositionRecord.h"
#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/MixerPath.h"
#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "race/Car.h"
#include "song/Song.h"

namespace {

// A Game playing a demo song at expert from its start, as in a race, with the
// voices its notes leave free busy on looping tones, as in a dense song: every
// one of the 64 voices is the song's or a tone's.
struct BusyGame {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::unique_ptr<RaceBenchSong> song;
    std::vector<std::unique_ptr<Instrument>> instruments;
    AudioPositionRecord record;
    std::vector<int> toneSlots;

    explicit BusyGame(int32_t outputRate) {
        g_Game = game.get();
        game->m_OutputSampleRate = outputRate;
        for (Car& rig : game->m_PlayerRigs) rig.m_RigLevel = 4;
        song = std::make_unique<RaceBenchSong>("Velkaron");
        g_NewestPlaybackPosition.store(&record);
        Song& playing = song->Get();
        bool songSlot[kMixerVoiceCount] = {};
        for (const auto& command : playing.m_PlayerCommands[0])
            for (const SongNote& note : command->m_Notes)
                if (note.m_Voice >= 0 && note.m_Voice < kMixerVoiceCount) songSlot[note.m_Voice] = true;
        for (int slot = 0; slot < kMixerVoiceCount; ++slot)
            if (!songSlot[slot]) toneSlots.push_back(slot);
        if (!toneSlots.empty()) benchsupport::QueueBusyVoices(playing, instruments, false, toneSlots);
        SnapshotCommandLists(playing.m_PlayerCommands[0], playing.m_PlayerCommands[1]);
        Rewind();
    }
    ~BusyGame() {
        g_NewestPlaybackPosition.store(nullptr);
        delete g_CommandSnapshot;
        g_CommandSnapshot = nullptr;
        for (MixerVoice& voice : game->m_Voices) voice.m_Instrument = nullptr;
        instruments.clear();
        song.reset();
        g_Game = nullptr;
    }
    // Back to a second before the first note, every command to come.
    void Rewind() {
        const auto& commands = song->Get().m_PlayerCommands[0];
        const int64_t start = commands.empty() ? 0 : commands.front()->m_Time - 44100;
        game->m_SongSamplePosition.store(start);
        game->m_StoredSongPosition = start;
        game->ResyncCommandCursor();
    }
    bool SongOver() const {
        return static_cast<size_t>(game->m_CommandCursor.load()) >= song->Get().m_PlayerCommands[0].size();
    }
};

// One device pass of 10 ms of audio at the device's rate: mixer, converter
// (converter type 1, SRC_SINC_MEDIUM_QUALITY) and publication. The counter
// "core_share" is the CPU time per second of audio, as a share of one core.
// Argument 1 keeps the mixer to its AVX2 loop on a processor with AVX-512.
void LoadDataPass(benchmark::State& state, int32_t outputRate, bool isFloat) {
    LimitMixerToAvx2(state.range(0) != 0);
    const bool widest = MixerUsesAvx512();
    BusyGame busy(outputRate);
    AudioConversion conversion(1);
    const uint32_t frames = static_cast<uint32_t>(outputRate / 100);
    std::vector<uint8_t> buffer(frames * 2 * (isFloat ? 4 : 2));
    const LoadDataCallback load = isFloat ? g_LoadDataFloat[2] : g_LoadData16[2];
    int64_t rewinds = 0;
    for (auto _ : state) {
        load(&conversion, buffer.data(), static_cast<uint32_t>(buffer.size()), false);
        benchmark::DoNotOptimize(buffer.data());
        if (busy.SongOver()) {
            state.PauseTiming();
            busy.Rewind();
            ++rewinds;
            state.ResumeTiming();
        }
    }
    int busyTones = 0;
    for (int slot : busy.toneSlots) busyTones += busy.game->m_Voices[slot].m_Instrument != nullptr;
    if (busyTones != static_cast<int>(busy.toneSlots.size())) state.SkipWithError("tone voices not all busy");
    LimitMixerToAvx2(false);
    state.SetLabel(widest ? "AVX-512" : "AVX2");
    state.counters["song_commands"] =
        static_cast<double>(rewinds * static_cast<int64_t>(busy.song->Get().m_PlayerCommands[0].size()) +
                            busy.game->m_CommandCursor.load());
    state.counters["song_position_s"] = static_cast<double>(busy.game->m_SongSamplePosition.load()) / 44100.0;
    state.counters["song_voices"] = static_cast<double>(kMixerVoiceCount - static_cast<int>(busy.toneSlots.size()));
    // Iterations per second of audio: 100 passes of 10 ms.
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_Audio_LoadData16BitStereo(benchmark::State& state) { LoadDataPass(state, 44100, false); }
BENCHMARK(BM_Audio_LoadData16BitStereo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_Audio_LoadDataFloatResampled48000(benchmark::State& state) { LoadDataPass(state, 48000, true); }
BENCHMARK(BM_Audio_LoadDataFloatResampled48000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
