// Building the catalogue of a large pack, saving the scores of a large catalogue,
// the expansion scan, the courses, and the arcade list's rows, frame and info texts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <memory>

#include "audio/Mixer.h"
#include "content/DataScramble.h"
#include "content/ZipWriter.h"
#include "contentgen/AudioWriters.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "library/Course.h"
#include "library/LibraryStartup.h"
#include "library/ProductManager.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionScreen.h"
#include "library/SortMethod.h"
#include "library/SongSelectionAssets.h"
#include "library/TrackInfoTexts.h"
#include "library/UserTracks.h"
// The tests' recording canvas: a frame without a window.
#include "../tests/library/RecordingCanvas.h"
#include "audio/Mixer.h"
#include "song/SongNote.h"
#include "ui/RecordingNarrator.h"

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

// 1000 user-track folders three levels deep (10 groups of 10 of 10), each with a
// track.json, and a scores file holding 500 records.
static void BM_Library_DigUpUgc1000Folders(benchmark::State& state) {
    LibraryBenchGame bench("ugc");
    bench.m_Game.m_AssetFolder = ".\\";
    json scores = {{"version", 1}};
    int n = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c, ++n) {
                const std::string folder = "Tracks/G" + std::to_string(a) + "/S" + std::to_string(b) + "/T" +
                                           std::to_string(c);
                contentgen::WriteText(bench.Root() + "/" + folder + "/track.json", Summary(n).dump(1, '\t'));
                if (n % 2 == 0)
                    scores["scores"]["Tracks\\G" + std::to_string(a) + "\\S" + std::to_string(b) + "\\T" +
                                     std::to_string(c)] = Records();
            }
    contentgen::WriteText(bench.Root() + "/saves/scores.json", scores.dump());
    for (auto _ : state) {
        DigUpUgc();
        benchmark::DoNotOptimize(g_SongList.data());
    }
    if (g_SongList.size() != 1000) state.SkipWithError("not every track folder became an entry");
    // 1110 folders: the 1000 tracks and the 110 group folders (each found is logged).
    state.SetItemsProcessed(state.iterations() * 1110);
}
BENCHMARK(BM_Library_DigUpUgc1000Folders)->Unit(benchmark::kMillisecond);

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

// A new track beside 1000 songs: the folder, the file, and the row rebuild under
// the row-list lock. The lock's share is timed apart ("lock_ms": the list
// rebuild and the selection of the new row).
static void BM_Library_CreateNewTrack1000Songs(benchmark::State& state) {
    LibraryBenchGame bench("new-track");
    bench.m_Game.m_AssetFolder = ".\\";
    FillArcadeCatalogue(bench.m_Game);
    g_SongList.resize(1000);
    RecordingNarrator narrator;
    int n = 0;
    double lockSeconds = 0.0;
    for (auto _ : state) {
        if (!CreateNewTrack("Bench Track " + std::to_string(n++))) state.SkipWithError("no track made");
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
            BuildSongMenuItems();
        }
        lockSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_SongList.pop_back();
        narrator.requests.clear();
        state.ResumeTiming();
    }
    state.counters["lock_ms"] = n ? lockSeconds * 1000.0 / n : 0.0;
    g_SongMenuItems.clear();
}
BENCHMARK(BM_Library_CreateNewTrack1000Songs)->Unit(benchmark::kMillisecond);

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

namespace {

// The arcade list over the 2000 songs, set up as the game opens it, with the
// preview already asked for so that no loader starts while measuring.
std::unique_ptr<SongSelectionScreen> OpenBenchList(Game& game) {
    game.m_SortMethod = SortMethod_Alphabetical;
    game.m_Narration = 1;
    game.m_LastInputDevice = 1;
    auto screen = std::make_unique<SongSelectionScreen>(false);
    screen->SetUp();
    screen->m_LastMoveTime = game.GetClockMilliseconds() - 1000;
    screen->Update();
    return screen;
}

void DrainBenchQueues(RecordingNarrator& narrator) {
    SongNote note;
    while (g_NoteQueue.try_dequeue(note)) {
    }
    narrator.requests.clear();
}

}  // namespace

// One frame of the list with a busy input: 16 key presses and 16 controller
// presses that choose no move (keys the list does not use, the gamepad's X).
static void BM_Library_SongSelectionUpdate2000Rows(benchmark::State& state) {
    LibraryBenchGame bench("arcade-update");
    FillArcadeCatalogue(bench.m_Game);
    RecordingNarrator narrator;
    auto screen = OpenBenchList(bench.m_Game);
    std::vector<sf::Event> keys(16);
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].type = sf::Event::KeyPressed;
        keys[i].key.code = i % 2 ? sf::Keyboard::F3 : sf::Keyboard::Q;
    }
    const std::vector<ControllerEvent> pads(16, ControllerEvent{0, 0, 4});
    for (auto _ : state) {
        bench.m_Game.m_FrameEvents = keys;
        bench.m_Game.m_FrameControllerEvents = pads;
        screen->Update();
    }
    if (g_SelectedItemIndex != 0) state.SkipWithError("the list moved");
    DrainBenchQueues(narrator);
    screen.reset();
    g_SongMenuItems.clear();
    g_SelectedItemIndex = -1;
}
BENCHMARK(BM_Library_SongSelectionUpdate2000Rows)->Unit(benchmark::kMicrosecond);

// One move to the next row: the move, the difficulty rows rebuilt, the move
// sound and the narration queued.
static void BM_Library_NextEntry2000Rows(benchmark::State& state) {
    LibraryBenchGame bench("arcade-next");
    FillArcadeCatalogue(bench.m_Game);
    RecordingNarrator narrator;
    auto screen = OpenBenchList(bench.m_Game);
    bench.m_Game.m_FrameEvents.clear();
    bench.m_Game.m_FrameControllerEvents.clear();
    for (auto _ : state) {
        screen->m_PendingAction = SongSelectionScreen::Action_NextEntry;
        screen->Update();
        state.PauseTiming();
        DrainBenchQueues(narrator);
        state.ResumeTiming();
    }
    screen.reset();
    g_SongMenuItems.clear();
    g_SelectedItemIndex = -1;
}
BENCHMARK(BM_Library_NextEntry2000Rows)->Unit(benchmark::kMicrosecond);

// One frame of the arcade list with 2,000 rows, drawn onto the tests' recording
// canvas (no GL): the row lock is held for the whole frame, so this is how long
// the main thread's update can wait for it.
static void BM_Library_SongSelectionDraw2000Rows(benchmark::State& state) {
    LibraryBenchGame bench("arcade-draw");
    FillArcadeCatalogue(bench.m_Game);
    bench.m_Game.m_windowWidth = 1280;
    bench.m_Game.m_windowHeight = 720;
    bench.m_Game.m_LayoutWidth = 1152;
    bench.m_Game.m_SortMethod = SortMethod_Alphabetical;
    BuildSongMenuItems();
    g_SelectedItemIndex = 1000;
    RecordingCanvas canvas;
    auto screen = std::make_unique<SongSelectionScreen>(false);
    screen->m_SetUpTime = 1;
    screen->Draw();  // the info texts' first fill
    for (auto _ : state) {
        canvas.pieces.clear();
        screen->Draw();
        benchmark::DoNotOptimize(canvas.pieces.data());
    }
    state.counters["pieces"] = static_cast<double>(canvas.pieces.size());
    if (g_SongMenuItems.size() != 2000) state.SkipWithError("not 2000 rows");
    screen.reset();
    g_SongMenuItems.clear();
    g_SelectedItemIndex = -1;
}
BENCHMARK(BM_Library_SongSelectionDraw2000Rows)->Unit(benchmark::kMicrosecond);

// The info texts asked for again with nothing changed: every text keeps its
// string and colour, so none is laid out again.
static void BM_Library_UpdateTrackInfoTextsUnchanged(benchmark::State& state) {
    LibraryBenchGame bench("arcade-info");
    FillArcadeCatalogue(bench.m_Game);
    const PlayableBase* song = g_SongList[7].get();
    UpdateTrackInfoTexts(song);
    RenderText* texts[] = {&g_TrackTitleText, &g_ScoreLabelText, &g_ScoreValueText, &g_ArtistValueText,
                           &g_CreatorValueText, &g_WebsiteText, &g_DifficultyNameText, &g_RatingText,
                           &g_HighestRatingText, &g_NoteCountText, &g_BpmText};
    for (RenderText* text : texts) text->m_Dirty = false;
    for (auto _ : state) UpdateTrackInfoTexts(song);
    int relaidOut = 0;
    for (RenderText* text : texts) relaidOut += text->m_Dirty ? 1 : 0;
    state.counters["relaid_out"] = relaidOut;
    if (relaidOut != 0) state.SkipWithError("a text was laid out again");
}
BENCHMARK(BM_Library_UpdateTrackInfoTextsUnchanged)->Unit(benchmark::kMicrosecond);

// 50 expansion folders and 50 archives, each with its dlcinfo and song names.
static void BM_Library_DigUpDlcFolders(benchmark::State& state) {
    constexpr int kEach = 50;
    LibraryBenchGame bench("dlc");
    std::vector<uint8_t> info = [] {
        const std::string text = json{{"dlcVersion", 1}, {"DLCTitle", "Bench Pack"}}.dump();
        std::vector<uint8_t> bytes(text.begin(), text.end());
        ScrambleWords(bytes, FileSystem::ScrambleKeyFromName("dlcinfo"));
        return bytes;
    }();
    for (int i = 0; i < kEach; ++i) {
        const std::string names = json{{"DLCName", "Folder" + std::to_string(i)}, {"SongNames", {"One"}}}.dump();
        contentgen::WriteBytes(bench.Root() + "/DLC/Folder" + std::to_string(i) + "/dlcinfo", info);
        contentgen::WriteText(bench.Root() + "/DLC/Folder" + std::to_string(i) + "/Songs/tracknames.json", names);
        ZipWriter zip;
        zip.AddFile("dlcinfo", info);
        zip.AddFolder("Songs/");
        zip.AddFile("Songs/tracknames.json",
                    json{{"DLCName", "Archive" + std::to_string(i)}, {"SongNames", {"One"}}}.dump());
        contentgen::WriteBytes(bench.Root() + "/DLC/Archive" + std::to_string(i) + ".zip", zip.Finish());
    }
    for (auto _ : state) {
        DigUpDlcFolders();
        benchmark::DoNotOptimize(bench.m_Game.m_ContentRoots.data());
    }
    if (bench.m_Game.m_ContentRoots.size() != 2 * kEach + 1) state.SkipWithError("not every expansion registered");
    state.SetItemsProcessed(state.iterations() * 2 * kEach);
    bench.m_Game.m_DlcFolderByName.clear();
}
BENCHMARK(BM_Library_DigUpDlcFolders)->Unit(benchmark::kMillisecond);

namespace {

// 1000 songs, the base keys among them, so that every course is built.
void FillCourseCatalogue() {
    for (int i = 0; i < 1000; ++i) {
        auto song = std::make_unique<SongData>();
        song->m_Key = song->m_ScoreKey =
            static_cast<size_t>(i) < g_BaseSongKeys.size() ? g_BaseSongKeys[static_cast<size_t>(i)] : "Song" + std::to_string(i);
        g_SongList.push_back(std::move(song));
    }
}

}  // namespace

// The course build with a scores file of 500 played songs and courses, read
// and parsed every time.
static void BM_Library_LoadCourses(benchmark::State& state) {
    LibraryBenchGame bench("courses");
    FillCourseCatalogue();
    json scores = {{"version", 1}, {"PlayersRankedCourseScoreRank", 300}};
    for (int i = 0; i < 500; ++i) {
        const std::string key = i < 20 ? "course__RankedCourse" + std::to_string(i % 10 + 1) : "Song" + std::to_string(i);
        for (const char* timing : {"scores", "scores_medium", "scores_loose"}) scores[timing][key] = Records();
    }
    contentgen::WriteText(bench.Root() + "/saves/scores.json", scores.dump());
    for (auto _ : state) {
        LoadCourses();
        benchmark::DoNotOptimize(g_CourseList.data());
    }
    if (g_CourseList.size() != 20) state.SkipWithError("not every course was built");
    g_CourseList.clear();
}
BENCHMARK(BM_Library_LoadCourses)->Unit(benchmark::kMillisecond);

// The lock of the last ranked course, asked for every drawn row.
static void BM_Library_CourseIsLocked(benchmark::State& state) {
    LibraryBenchGame bench("course-lock");
    FillCourseCatalogue();
    LoadCourses();
    const Course* last = FindCourse("RankedCourse10");
    if (!last) {
        state.SkipWithError("no course 10");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(last->IsLocked());
    g_CourseList.clear();
}
BENCHMARK(BM_Library_CourseIsLocked)->Unit(benchmark::kNanosecond);
