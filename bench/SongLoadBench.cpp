// Loading a long song, and reading a long WAV from a zip pack against the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "content/ZipWriter.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSynth.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/SideBySide.h"
#include "library/SongData.h"
#include "song/Song.h"

namespace fs = std::filesystem;
using namespace contentgen;

namespace {

constexpr double kSongBpm = 128.0;
constexpr int kMeasures = 96;  // three minutes at 128 BPM

// The asset folder of the benchmarks: a 3-minute song with a 3-minute Ogg
// backing and a WAV kit with about 2000 notes, the same song file without its
// sound files, and a zip pack holding a 3-minute WAV deflated. Made once.
class LongSongFolder {
public:
    static LongSongFolder& Get() {
        static LongSongFolder folder;
        return folder;
    }
    ~LongSongFolder() {
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    std::string Asset() const { return m_Path.string() + "/"; }

private:
    LongSongFolder() {
        m_Path = fs::temp_directory_path() / ("korvane-bench-song-" + std::to_string(::getpid()));
        const std::string root = m_Path.string();
        const size_t frames = FramesForBeats(kMeasures * 4.0, kSongBpm);
        Stereo backing(frames);
        const Stereo bar = BackingBar(kSongBpm, {57, 60, 64}, 5);
        for (size_t at = 0; at < frames; at += bar.Frames()) backing.Mix(bar, at);
        const Pcm backingPcm = Render(backing);
        WriteBytes(root + "/Songs/Long/backing.ogg", MakeOgg(backingPcm, 2, kRate, 0x42454E43));
        WriteBytes(root + "/Songs/Long/kick.wav", MakeWav(Render(Kick()), 2, kRate));
        WriteBytes(root + "/Songs/Long/snare.wav", MakeWav(Render(Snare(3)), 2, kRate));
        WriteBytes(root + "/Songs/Long/hat.wav", MakeWav(Render(Hat(4)), 2, kRate));

        using nlohmann::json;
        json song = {{"version", 3}, {"bpm", kSongBpm}};
        song["instruments"] = json::array({{{"name", "backing"}, {"sample", "backing.ogg"}, {"keySound", false}},
                                           {{"name", "kick"}, {"sample", "kick.wav"}},
                                           {{"name", "snare"}, {"sample", "snare.wav"}},
                                           {{"name", "hat"}, {"sample", "hat.wav"}}});
        json notes = json::array({{{"instrument", "backing"}, {"channel", 0}, {"position", 0}}});
        json buttons = json::array();
        for (int eighth = 0; eighth < kMeasures * 8; ++eighth) {
            const double beat = eighth * 0.5;
            const char* name = eighth % 4 == 0 ? "kick" : eighth % 4 == 2 ? "snare" : "hat";
            notes.push_back({{"instrument", name}, {"channel", 1 + eighth % 3}, {"position", beat}});
            notes.push_back({{"instrument", "hat"}, {"channel", 3}, {"position", beat}});
            notes.push_back({{"instrument", "hat"}, {"channel", 3}, {"position", beat + 0.25}});
            buttons.push_back({{"c", 1 + eighth % 3}, {"b", eighth % 4}, {"p", beat}});
        }
        song["patterns"] = json::array({{{"notes", notes}}});
        song["buttons"] = json::array({{{"name", "expert"}, {"mode", "standard"}, {"buttons", buttons}}});
        WriteText(root + "/Songs/Long/song.json", song.dump());
        WriteText(root + "/Songs/Bare/song.json", song.dump());

        ZipWriter zip;
        zip.AddFolder("Songs/");
        zip.AddFolder("Songs/Long/");
        const std::vector<uint8_t> wav = MakeWav(backingPcm, 2, kRate);
        zip.AddFile("Songs/Long/backing.wav", wav, ZipWriter::Method::Deflate);
        WriteBytes(root + "/DLC/Pack.zip", zip.Finish());
        WriteBytes(root + "/Songs/Long/backing.wav", wav);
    }
    fs::path m_Path;
};

// A game whose asset folder is the benchmark folder, for one benchmark.
class SongLoadBenchGame {
public:
    SongLoadBenchGame() {
        m_Game.m_AssetFolder = LongSongFolder::Get().Asset();
        g_Game = &m_Game;
        m_Game.Initialize(m_Game.m_AssetFolder.c_str());
    }
    ~SongLoadBenchGame() { g_Game = nullptr; }
    Game m_Game;
};

void LoadSong(benchmark::State& state, const char* key) {
    SongLoadBenchGame game;
    SongData entry;
    entry.m_Key = key;
    size_t notes = 0;
    for (auto _ : state) {
        Song song(key, &entry);
        notes = song.m_InstrumentNotes.size();
        benchmark::DoNotOptimize(song.m_Instruments.size());
    }
    state.counters["notes"] = static_cast<double>(notes);
}

}  // namespace

// With every sample decoded: the Ogg backing and the WAV kit.
static void BM_Song_LoadThreeMinutesWithDecoding(benchmark::State& state) {
    LoadSong(state, "Long");
    state.counters["threads"] = LoadThreadCount();
}
BENCHMARK(BM_Song_LoadThreeMinutesWithDecoding)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same load on one thread, as before loads went side by side: the figure the
// one above is compared with.
static void BM_Song_LoadThreeMinutesWithDecodingSerial(benchmark::State& state) {
    SetLoadThreadLimit(1);
    LoadSong(state, "Long");
    SetLoadThreadLimit(0);
}
BENCHMARK(BM_Song_LoadThreeMinutesWithDecodingSerial)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same song file with no sound files beside it: reading, notes and tempo only.
static void BM_Song_LoadThreeMinutesWithoutDecoding(benchmark::State& state) { LoadSong(state, "Bare"); }
BENCHMARK(BM_Song_LoadThreeMinutesWithoutDecoding)->Unit(benchmark::kMillisecond);

static void BM_FileSystem_LoadWavSamplesThreeMinutes(benchmark::State& state) {
    SongLoadBenchGame game;
    const std::string asset = LongSongFolder::Get().Asset();
    const std::string path =
        asset + (state.range(0) ? "DLC\\Pack.zip\\Songs\\Long\\backing.wav" : "Songs\\Long\\backing.wav");
    for (auto _ : state) {
        uint32_t frames = 0;
        auto data = LoadWavSamples(path, frames);
        if (!data) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data.get());
    }
    state.SetLabel(state.range(0) ? "deflated in a zip pack" : "on disk");
}
BENCHMARK(BM_FileSystem_LoadWavSamplesThreeMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
