/*
 * Times reading one entry from a large zip, hashing buffers of two sizes, and a round trip of the
 * settings file. The two cases that use files first switch to a scratch folder, so their relative
 * names resolve there. The folder is removed and the old working folder restored when the
 * benchmark function returns.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "content/ZipWriter.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "world/BookmarkedColors.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder that becomes the working folder for one benchmark.
class ScratchFolder {
public:
    // The old working folder is saved before the switch. The process id in the name keeps
    // benchmarks running at the same time apart.
    ScratchFolder() : m_Previous(fs::current_path()) {
        m_Path = fs::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()));
        fs::create_directories(m_Path);
        fs::current_path(m_Path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // Leaves the folder before deleting it. The error_code overloads report failure without
        // throwing, which matters in a destructor.
        fs::current_path(m_Previous, ec);
        fs::remove_all(m_Path, ec);
    }

private:
    fs::path m_Previous;
    fs::path m_Path;
};

}  // namespace

static void BM_FileSystem_ReadZipEntryLastOf1000(benchmark::State& state) {
    ScratchFolder scratch;
    ZipWriter zip;
    // The fixed seed gives the same archive on each run. Bodies draw on eight letters, so they
    // compress but still leave real inflating to do.
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; ++i) {
        std::string body(2048, ' ');
        for (auto& c : body) c = static_cast<char>('a' + rng() % 8);
        zip.AddFile("Songs/Song" + std::to_string(i) + "/song.json", body, ZipWriter::Method::Deflate);
    }
    zip.WriteTo("pack.zip");
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // The path joins archive and entry with backslashes, while the entry was added as
        // "Songs/Song999/song.json".
        if (!FileSystem::ReadZipEntry("pack.zip\\Songs\\Song999\\song.json", bytes)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_FileSystem_ReadZipEntryLastOf1000)->Unit(benchmark::kMillisecond);

static void BM_FileSystem_MurmurHash64A(benchmark::State& state) {
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)));
    // The cast keeps the low byte: i = 2 gives 262, stored as 6.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131);
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(data.data(), static_cast<int32_t>(data.size()), 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FileSystem_MurmurHash64A)->Arg(64)->Arg(1 << 20);

static void BM_Settings_LoadAndSaveFullFile(benchmark::State& state) {
    // Declared before the game, so the game is destroyed while the scratch folder still exists.
    ScratchFolder scratch;
    Game game;
    game.ResetKeyboardBindings();
    game.ResetControllerBindingsA();
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 7; ++r) {
            game.m_RigCustomization[p][r].m_ColorMask = 15;
            game.m_RigCustomization[p][r].m_Colors[2][1] = 128;
        }
    g_BookmarkedColors.assign(16, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    // Writes the file once so that the first timed load has something to read.
    game.SaveSettings(false);
    for (auto _ : state) {
        game.LoadSettings();
        game.SaveSettings(false);
    }
}
BENCHMARK(BM_Settings_LoadAndSaveFullFile)->Unit(benchmark::kMillisecond);
