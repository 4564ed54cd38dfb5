// Building the catalogue of a large pack and saving the scores of a large catalogue.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

#include "contentgen/AudioWriters.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "library/ProductManager.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionScreen.h"
#include "library/SortMethod.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A game whose asset and game folder is a fresh temp folder (the working
// directory while it lives).
class LibraryBenchGame {
public:
    explicit LibraryBenchGame(const char* name) {
        m_Path = fs::temp_directory_path() / (std::string("korvane-bench-") + name + "-" + std::to_string(::getpid()));
        fs::create_directories(m_Path);
        m_OldDir = fs::current_path();
        fs::current_path(m_Path);
        m_Game.m_AssetFolder = m_Path.string() + "/";
        g_Game = &m_Game;
    }
    ~LibraryBenchGame() {
        ClearSongLibrary();
        ProductManager::Get().m_InstalledProducts = {""};
        g_Game = nullptr;
        fs::current_path(m_OldDir);
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    std::string Root() const { return m_Path.string(); }
    Game m_Game;

private:
    fs::path m_Path;
    fs::path m_OldDir;
};

json Summary(int i) {
    static const char* const kNames[5] = {"beginner", "easy", "medium", "hard", "expert"};
    json buttons = json::array();
    for (int d = 0; d < 5; ++d)
        buttons.push_back({{"name", kNames[d]},
                           {"rating", 10.0 + d * 15.0 + i % 7},
                           {"buttoncount", 100 + d * 80 + i % 13},
                           {"holdcount", d * 4},
                           {"buttonPatternHash", 0x5EED0000ull + static_cast<uint64_t>(i) * 8u + d}});
    return json{{"name", "Song " + std::to_string(i)},
                {"artist", "Bench Artist"},
                {"bpm", 120 + i % 60},
                {"PreviewVolume", 0.5},
                {"gameVersion", 2},
                {"buttons", buttons}};
}

// Records at every difficulty of one timing mode.
json Records() {
    json records = json::object();
    for (const char* d : {"beginner", "easy", "medium", "hard", "expert"})
        records[d] = {{"score", 0.9}, {"fullcombo", true}, {"bestTime4", 120.5}, {"bestRivalBeaten4", 3}};
    return records;
}

}  // namespace

// An expansion of 500 song folders, each with its songdata.json, and a scores
// file with records for all of them.
static void BM_Library_DigUpSongData500Folders(benchmark::State& state) {
    constexpr int kFolders = 500;
    LibraryBenchGame bench("catalogue");
    json names = json::array();
    json scores = {{"version", 1}};
    for (int i = 0; i < kFolders; ++i) {
        const std::string key = "Song" + std::to_string(i);
        names.push_back(key);
        contentgen::WriteText(bench.Root() + "/DLC/BenchPack/Songs/" + key + "/songdata.json", Summary(i).dump(1, '\t'));
        for (const char* timing : {"scores", "scores_medium", "scores_loose"}) scores[timing][key] = Records();
    }
    contentgen::WriteText(bench.Root() + "/DLC/BenchPack/Songs/tracknames.json",
                          json{{"DLCName", "BenchPack"}, {"SongNames", names}}.dump());
    contentgen::WriteText(bench.Root() + "/saves/scores.json", scores.dump());
    bench.m_Game.m_DlcFolderByName["BenchPack"] = "BenchPack";
    for (auto _ : state) {
        DigUpSongData("BenchPack");
        benchmark::DoNotOptimize(g_SongList.data());
    }
    if (g_SongList.size() != kFolders) state.SkipWithError("not every folder became an entry");
    state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_Library_DigUpSongData500Folders)->Unit(benchmark::kMillisecond);

// 2000 songs with records at every difficulty in all three timing modes.
static void BM_Library_SaveScores2000Songs(benchmark::State& state) {
    constexpr int kSongs = 2000;
    LibraryBenchGame bench("scores");
    for (int i = 0; i < kSongs; ++i) {
        auto song = std::make_unique<SongData>();
        song->m_Key = song->m_ScoreKey = "Song" + std::to_string(i);
        for (int d = 0; d < 5; ++d)
            for (int t = 0; t < 3; ++t) {
                song->m_Score[d][t] = 0.5f + 0.001f * static_cast<float>(i % 400);
                song->m_FullCombo[d][t] = (i + d) % 2 == 0;
                song->m_BestTime[d][t] = 100.0f + static_cast<float>(i % 97);
                song->m_BestRivalsBeaten[d][t] = i % 7;
            }
        g_SongList.push_back(std::move(song));
    }
    for (auto _ : state) SaveScores();
    if (!fs::exists(bench.Root() + "/saves/scores.json")) state.SkipWithError("no scores.json written");
}
BENCHMARK(BM_Library_SaveScores2000Songs)->Unit(benchmark::kMillisecond);

namespace {

// 2000 songs in five packs, one in ten user-made, with mixed-case artists, names
// sharing long prefixes and ratings at every difficulty.
void FillArcadeCatalogue(Game& game) {
    static const char* const kPacks[5] = {"", "Act3Pack", "Act4Pack", "BrivoPack", "CorvellanTrackPackA"};
    for (int i = 0; i < 2000; ++i) {
        auto song = std::make_unique<SongData>();
        song->m_Key = "Song" + std::to_string(i);
        song->m_Name = (i % 2 ? "the long shared name of track " : "Another Track ") + std::to_string(i * 7919 % 2000);
        song->m_PackName = kPacks[i % 5];
        song->m_IsUgc = i % 10 == 0;
        song->m_Artist = i % 3 ? "Bench Artist " + std::to_string(i % 40) : "BENCH ARTIST " + std::to_string(i % 40);
        song->m_HighestBPM = static_cast<float>(100 + i % 80);
        for (int d = 0; d < 5; ++d) {
            song->m_Rating[d] = static_cast<float>(5 + d * 10 + i % 9);
            song->m_Score[d][1] = static_cast<float>(i % 100) / 100.0f;
            song->m_BestTime[d][1] = static_cast<float>(i % 50);
        }
        g_SongList.push_back(std::move(song));
    }
    game.m_HighestUnlockedDifficulty = 2;
    game.m_PlayerCars[0].m_RigLevel = 2;
    game.m_RaceMode = 1;
}

}  // namespace

// The list rebuild of one sort mode (Difficulty gives up to three rows a song),
// under the lock the render thread draws the list with. Taking over the last
// list's rows is the game after the first opening; from empty, the first
// opening, every row made anew (the last rows freed outside the timing).
static void RunBuildSongMenuItems(benchmark::State& state, const char* folder, bool fromEmpty) {
    LibraryBenchGame bench(folder);
    FillArcadeCatalogue(bench.m_Game);
    bench.m_Game.m_SortMethod = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (fromEmpty) {
            state.PauseTiming();
            g_SongMenuItems.clear();
            state.ResumeTiming();
        }
        ProtectedObjectAccess<std::vector<std::unique_ptr<SongMenuItem>>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        BuildSongMenuItems();
        benchmark::DoNotOptimize(rows->data());
    }
    state.SetLabel(g_SortMethodNames.at(bench.m_Game.m_SortMethod));
    state.counters["rows"] = static_cast<double>(g_SongMenuItems.size());
    g_SongMenuItems.clear();
}

static void BM_Library_BuildSongMenuItems2000Songs(benchmark::State& state) {
    RunBuildSongMenuItems(state, "arcade-rows", false);
}
BENCHMARK(BM_Library_BuildSongMenuItems2000Songs)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

static void BM_Library_BuildSongMenuItems2000SongsFromEmpty(benchmark::State& state) {
    RunBuildSongMenuItems(state, "arcade-rows-empty", true);
}
BENCHMARK(BM_Library_BuildSongMenuItems2000SongsFromEmpty)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A search that matches no row walks the whole list once.
static void BM_Library_SearchNext2000Rows(benchmark::State& state) {
    LibraryBenchGame bench("arcade-search");
    FillArcadeCatalogue(bench.m_Game);
    bench.m_Game.m_SortMethod = SortMethod_Alphabetical;
    BuildSongMenuItems();
    g_SelectedItemIndex = 0;
    auto screen = std::make_unique<SongSelectionScreen>(false);
    screen->m_SearchBox.SetText("no such track");
    for (auto _ : state) benchmark::DoNotOptimize(screen->SearchNext());
    if (g_SongMenuItems.size() != 2000) state.SkipWithError("not 2000 rows");
    screen.reset();
    g_SongMenuItems.clear();
    g_SelectedItemIndex = -1;
}
BENCHMARK(BM_Library_SearchNext2000Rows)->Unit(benchmark::kMicrosecond);
