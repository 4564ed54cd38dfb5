// Note command generation, the difficulty rating and the nearest-command lookup.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "core/ScreenMessage.h"
#include "library/SongData.h"
#include "song/Song.h"

namespace {

constexpr float kBpm = 128.0f;
constexpr int kBeats = 384;  // three minutes at 128 BPM

// Builds a silent instrument: the array starts zeroed, with one 32-bit word per frame at 44100
// frames a second, so 0.3 s gives 13230 frames.
Instrument* AddInstrument(Song& song, const std::string& name, double seconds, bool keySound) {
    auto sample = std::make_unique<Sample>(std::string());
    sample->m_FrameCount = static_cast<uint32_t>(seconds * 44100.0);
    sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
    totalSampleSize += sample->m_FrameCount;
    auto instrument = std::make_unique<Instrument>(name, name + ".wav", std::move(sample), false);
    instrument->m_KeySound = keySound;
    instrument->m_Slices.emplace_back(0.0f);
    // The raw pointer is taken before the move empties the unique_ptr. From then on m_Instruments
    // owns the instrument, and m_InstrumentList and the notes merely point to it.
    Instrument* raw = instrument.get();
    song.m_Instruments.emplace(name, std::move(instrument));
    song.m_InstrumentList.push_back(raw);
    return raw;
}

void AddNote(Song& song, Instrument* instrument, float beat, int channel) {
    auto note = std::make_unique<InstrumentNote>();
    note->m_Instrument = instrument;
    note->m_Position = Position(beat);
    note->m_Channel = channel;
    song.m_InstrumentNotes.push_back(std::move(note));
}

// A three-minute song in memory: a backing track sliced at every note, a kit
// note on every sixteenth and about 2000 notes to hit (columns on sixteenths,
// a wide note on every third, holds, and orange and blue zig-zags).
class GenerationBenchSong {
public:
    GenerationBenchSong() {
        g_Game = &m_Game;
        // Any nodes the entry starts with are dropped, so the tempo set at beat 0 is the only one.
        m_Entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        m_Entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), kBpm, 0);
        m_Song = std::make_unique<Song>(&m_Entry);
        m_Song->RebuildTempoMap();
        // 384 beats at 128 BPM last 180 s; the two extra seconds let the backing run past the last
        // note.
        Instrument* backing = AddInstrument(*m_Song, "backing", kBeats * 60.0 / kBpm + 2.0, false);
        Instrument* kit[3] = {AddInstrument(*m_Song, "kick", 0.3, true), AddInstrument(*m_Song, "snare", 0.3, true),
                              AddInstrument(*m_Song, "hat", 0.1, true)};
        AddNote(*m_Song, backing, 0.0f, 0);
        // This must stay a reference: the new list is assigned through it into the song's own
        // pattern slot.
        auto& pattern = m_Song->GetPattern(0, 0, 0);
        pattern = std::make_unique<Song::ButtonList>();
        // 1536 sixteenths give one button each, and the wide notes outside the zig-zag bars add
        // 448, which makes 1984 buttons.
        for (int i = 0; i < kBeats * 4; ++i) {
            const float beat = i * 0.25f;
            const int channel = 1 + i % 3;
            AddNote(*m_Song, kit[i % 3], beat, channel);
            Button b;
            b.m_Channel = channel;
            b.m_Position = Position(beat);
            const int bar = i / 16;
            // One bar in eight is a zig-zag: bars 4, 20 and so on alternate types 5 and 6, bars
            // 12, 28 and so on types 7 and 8. These bars get neither holds nor wide notes.
            if (bar % 8 == 4) {
                b.m_ButtonType = ((bar / 8) % 2 ? 7 : 5) + i % 2;
                b.m_ZigZagMagnitude = 1.0f;
            } else {
                b.m_ButtonType = i % 4;
                if (i % 32 == 5) b.m_HoldDuration = Position(1.0f);
            }
            pattern->push_back(b);
            if (i % 3 == 0 && bar % 8 != 4) {
                b.m_ButtonType = 4;
                // The wide note reuses b, so a hold length set above has to be cleared. At i =
                // 165, for example, the column note is a one-beat hold and the wide note beside it
                // must not be.
                b.m_HoldDuration = Position(0.0f);
                pattern->push_back(b);
            }
        }
        m_Buttons = pattern->size();
    }
    // The song goes first, while g_Game and the entry it was built on are still alive. The
    // leftover snapshots are taken next, and the global is cleared last, before m_Game itself is
    // destroyed.
    ~GenerationBenchSong() {
        m_Song.reset();
        Drain();
        g_Game = nullptr;
    }
    // Stands in for the audio thread, which is not there to take the snapshots each generation
    // leaves. The timing loops call it every pass to keep them from piling up, so its cost is part
    // of the measured time.
    static void Drain() {
        while (TakeCommandSnapshot()) {
        }
    }

    Game m_Game;
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
    size_t m_Buttons = 0;
};

}  // namespace

static void BM_Song_GenerateCommandsThreeMinutes2000Notes(benchmark::State& state) {
    GenerationBenchSong bench;
    for (auto _ : state) {
        bench.m_Song->GenerateCommands(false, false);
        GenerationBenchSong::Drain();
    }
    state.counters["buttons"] = static_cast<double>(bench.m_Buttons);
    state.counters["playable"] = bench.m_Game.m_PlayerCars[0].m_Judgements.m_Notes.Load();
    state.counters["commands"] = static_cast<double>(bench.m_Song->m_PlayerCommands[0].size());
}
BENCHMARK(BM_Song_GenerateCommandsThreeMinutes2000Notes)->Unit(benchmark::kMillisecond);

// The same song played by ear: every note gets its call cue and its
// confirmation cue (cue sounds of 1 s).
static void BM_Song_GenerateCommandsCallAndResponseThreeMinutes2000Notes(benchmark::State& state) {
    GenerationBenchSong bench;
    // Every slot of every cue kit is filled before the first generation, with silent sounds that
    // need no files.
    for (auto& kit : bench.m_Game.m_CueKits)
        for (auto& sound : kit) {
            auto sample = std::make_unique<Sample>(std::string());
            sample->m_FrameCount = 44100;
            sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
            sound = std::make_unique<Instrument>("cue", "cue.wav", std::move(sample), false);
        }
    bench.m_Game.m_GameMode = 1;
    for (auto _ : state) {
        bench.m_Song->GenerateCommands(false, false);
        GenerationBenchSong::Drain();
    }
    state.counters["playable"] = bench.m_Game.m_PlayerCars[0].m_Judgements.m_Notes.Load();
    state.counters["commands"] = static_cast<double>(bench.m_Song->m_PlayerCommands[0].size());
}
BENCHMARK(BM_Song_GenerateCommandsCallAndResponseThreeMinutes2000Notes)->Unit(benchmark::kMillisecond);

// The editor's save (and autosave) of that song as a user track, with the
// backup rotation of an existing file.
static void BM_Song_SaveUserTrackWithBackups(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("korvane-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // The inner scope destroys the song and game before the folder is removed.
        GenerationBenchSong bench;
        bench.m_Entry.m_IsUgc = true;
        bench.m_Entry.m_Key = folder.string();
        // An untimed first save puts the file in place, so even the first timed save has an
        // existing one to rotate into the backups.
        bench.m_Song->Save();
        for (auto _ : state) {
            if (!bench.m_Song->Save()) state.SkipWithError("save failed");
            std::unique_ptr<ScreenMessage> message;
            // Messages are emptied out on each pass, since no screen here shows them and the queue
            // would otherwise keep what it was given.
            while (bench.m_Game.m_ScreenMessages.try_dequeue(message)) {
            }
            GenerationBenchSong::Drain();
        }
        state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "track.json"));
    }
    // With an error code, a failed clean-up is ignored instead of throwing out of the benchmark.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_Song_SaveUserTrackWithBackups)->Unit(benchmark::kMillisecond);

static void BM_Song_ComputeRatingWholeSong(benchmark::State& state) {
    GenerationBenchSong bench;
    // Generation runs once outside the loop, so the rating alone is timed.
    bench.m_Song->GenerateCommands(false, false);
    for (auto _ : state) benchmark::DoNotOptimize(bench.m_Song->ComputeRating(0));
}
BENCHMARK(BM_Song_ComputeRatingWholeSong)->Unit(benchmark::kMillisecond);

// An eight-bar stretch, as the song editor's difficulty graph asks.
static void BM_Song_ComputeRatingEightBars(benchmark::State& state) {
    // Beats 128 to 160 are bars 32 to 39 of the generated song, one minute in. The stretch
    // includes a zig-zag bar, number 36, so it mixes the note kinds as the whole song does.
    GenerationBenchSong bench;
    bench.m_Song->GenerateCommands(false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.m_Song->ComputeRating(0, Position(128.0f), Position(160.0f), true));
}
BENCHMARK(BM_Song_ComputeRatingEightBars)->Unit(benchmark::kMicrosecond);

static void BM_Song_FindNearestCommand5000(benchmark::State& state) {
    Song song;
    // Commands are pushed straight into player 0's list in ascending order, without a generation.
    // They lie 1323 samples apart, which is 0.03 s at 44100 Hz.
    for (int i = 0; i < 5000; ++i)
        song.m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(i * 1323, Position(i * 0.25f)));
    std::vector<int64_t> queries;
    // The wrapped product scatters the queries below 6615000 = 5000 * 1323, so they span the whole
    // list, whose last command is at 6613677.
    for (uint32_t i = 0; i < 4096; ++i) queries.push_back((i * 2654435761u) % 6615000u);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(song.FindNearestCommand(queries[i], 0));
        // The mask works as a modulo because the query count, 4096, is a power of two.
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_Song_FindNearestCommand5000);
