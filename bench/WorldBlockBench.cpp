// The set-piece file, the world block, the duplicate check and the world editor's selection.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "BenchGame.h"
#include "contentgen/DemoSetPieces.h"
#include "editors/WorldEditor.h"
#include "editors/worldcommands/RemoveDoublesCommand.h"
#include "graphics/Model.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/Song.h"
#include "world/WorldObjectGroup.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

namespace {

namespace fs = std::filesystem;

// A folder holding the game's SetPieces.json and the generated models, the
// working folder while alive.
class DemoSetPieceFolder {
public:
    DemoSetPieceFolder() {
        m_Previous = fs::current_path();
        m_Path = fs::temp_directory_path() / ("korvane-bench-setpieces-" + std::to_string(::getpid()));
        fs::create_directories(m_Path / "Objects");
        const fs::path content = fs::path(__FILE__).parent_path().parent_path() / "content";
        fs::copy_file(content / "Objects" / "SetPieces.json", m_Path / "Objects" / "SetPieces.json",
                      fs::copy_options::overwrite_existing);
        m_Ok = contentgen::WriteSetPieceModels(m_Path.string());
        fs::current_path(m_Path);
    }
    ~DemoSetPieceFolder() {
        fs::current_path(m_Previous);
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    bool m_Ok = false;

private:
    fs::path m_Path, m_Previous;
};

void Unload() {
    UnloadSetPieces(false, "");
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    g_Environments.clear();
}

// Three set pieces of three models each, 5000 objects over them, off and on the track.
nlohmann::json FiveThousandObjects() {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i) {
        const float x = static_cast<float>(i);
        nlohmann::json object = {{"typename", "Piece " + std::to_string(i % 3)},
                                 {"position", {{{"p", 0}, {"i", 0}, {"v", {x, 0, 2 * x}}}}},
                                 {"eulerOrientation", {{{"p", 0}, {"i", 0}, {"v", {0, x, 0}}}}},
                                 {"scale", {{{"p", 0}, {"i", 0}, {"v", {1, 1, 1}}}}}};
        nlohmann::json materials = nlohmann::json::array();
        for (int m = 0; m < 3; ++m)
            materials.push_back({{"modelName", "m" + std::to_string(m)},
                                 {"Enabled", true},
                                 {"Color", {{{"p", 0}, {"i", 0}, {"v", {1, 0.5, 0, 1}}}}}});
        object["materials"] = materials;
        if (i % 4 == 0) {
            object["onTrack"] = true;
            object["trackPosition"] = x;
            object["repeat"] = 2;
        }
        objects.push_back(std::move(object));
    }
    return {{"world", {{"objects", objects}, {"Groups", {{{"Indices", {0, 1, 2}}}}}}}};
}

void AddPieces() {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    for (int t = 0; t < 3; ++t) {
        auto type = std::make_shared<WorldObjectType>();
        type->Name = "Piece " + std::to_string(t);
        for (int m = 0; m < 3; ++m) {
            auto model = std::make_unique<Model>(4);
            SetPieceModel entry;
            entry.model = model.get();
            entry.name = "m" + std::to_string(m);
            type->m_SetPieceModels.push_back(std::move(entry));
            type->m_Models.push_back(model.get());
            g_SetPieceModels.push_back({std::move(model), type.get()});
        }
        g_SetPieceTypes.push_back(type);
    }
}

struct WorldBench {
    WorldBench() {
        Unload();
        bench.game->m_WorldEditor = std::make_unique<WorldEditor>();
        AddPieces();
    }
    ~WorldBench() {
        bench.game->m_WorldEditor.reset();
        Unload();
    }
    BenchGame bench;
    SongData entry;
};

}  // namespace

// The world editor's construction reads it: the game's set pieces with their models.
static void BM_World_LoadSetPiecesDemoFile(benchmark::State& state) {
    DemoSetPieceFolder folder;
    if (!folder.m_Ok) {
        state.SkipWithError("the demo set-piece models could not be written");
        return;
    }
    BenchGame bench;
    uint64_t bytes = 0;
    for (auto _ : state) {
        LoadSetPiecesJson("Objects\\SetPieces.json", "");
        state.PauseTiming();
        bytes = 0;
        for (const OwnedSetPieceModel& entry : g_SetPieceModels) bytes += entry.model->GetMemoryUsage();
        Unload();
        state.ResumeTiming();
    }
    state.counters["model_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_World_LoadSetPiecesDemoFile)->Unit(benchmark::kMillisecond);

// A song load reads the world block on the loading thread.
static void BM_World_LoadWorld5000Objects(benchmark::State& state) {
    WorldBench world;
    const nlohmann::json root = FiveThousandObjects();
    for (auto _ : state) world.bench.game->m_WorldEditor->LoadWorld(root, nullptr);
}
BENCHMARK(BM_World_LoadWorld5000Objects)->Unit(benchmark::kMillisecond);

// Saving a song writes it on the main thread.
static void BM_World_SaveWorld5000Objects(benchmark::State& state) {
    WorldBench world;
    world.bench.game->m_WorldEditor->LoadWorld(FiveThousandObjects(), nullptr);
    for (auto _ : state) {
        nlohmann::json block;
        world.bench.game->m_WorldEditor->SaveWorld(block);
        benchmark::DoNotOptimize(block);
        // The song writer frees the block on the main thread once the file is
        // written: that is part of what a save costs.
        block = nullptr;
    }
}
BENCHMARK(BM_World_SaveWorld5000Objects)->Unit(benchmark::kMillisecond);

// Activation scans every pair of one type: the worst case, no duplicate found.
static void BM_World_DuplicateCheck2000Objects(benchmark::State& state) {
    WorldBench world;
    WorldObjectType* type = FindWorldObjectType("Piece 0", "");
    for (int i = 0; i < 2000; ++i) {
        Transform pose;
        pose.position = math::Vec3(static_cast<float>(i), 0.0f, 0.0f);
        CreateWorldObject(type, pose, true);
    }
    for (auto _ : state) benchmark::DoNotOptimize(world.bench.game->m_WorldEditor->FindDuplicateObjects());
}
BENCHMARK(BM_World_DuplicateCheck2000Objects)->Unit(benchmark::kMillisecond);

// "Remove Duplicate Objects" walks every pair: the worst case, a world of
// 5000 objects without a duplicate.
static void BM_World_RemoveDoubles5000Objects(benchmark::State& state) {
    WorldBench world;
    WorldEditor& editor = *world.bench.game->m_WorldEditor;
    // Posed as drawing leaves them, each in its own place; a quarter on the track.
    for (int i = 0; i < 5000; ++i) {
        Transform pose;
        pose.position = math::Vec3(static_cast<float>(i), 0.0f, 2.0f * static_cast<float>(i));
        auto object = CreateWorldObject(FindWorldObjectType("Piece " + std::to_string(i % 3), ""), pose, true);
        object->onTrack = i % 4 == 0;
    }
    for (auto _ : state) {
        RemoveDoublesCommand command(&editor);
        command.Do();
        benchmark::DoNotOptimize(command.m_Removed.size());
    }
    state.counters["objects"] = static_cast<double>(editor.WorldObjectCount());
}
BENCHMARK(BM_World_RemoveDoubles5000Objects)->Unit(benchmark::kMillisecond);

// Ctrl+A in a large world: every object selected, then the parameter columns
// rebuilt and the poses committed.
static void BM_World_SelectAll5000Objects(benchmark::State& state) {
    WorldBench world;
    WorldEditor& editor = *world.bench.game->m_WorldEditor;
    editor.LoadWorld(FiveThousandObjects(), nullptr);
    editor.m_EditorMode = 0;
    for (auto _ : state) {
        editor.SelectAll();
        benchmark::DoNotOptimize(editor.m_Selection.data());
    }
    state.counters["selected"] = static_cast<double>(editor.m_Selection.size());
}
BENCHMARK(BM_World_SelectAll5000Objects)->Unit(benchmark::kMicrosecond);

// "Paste" of 1000 copied objects, a quarter of them on the track, at the
// cursor of a 120 BPM song; each paste lands in an emptied world.
static void BM_World_Paste1000Objects(benchmark::State& state) {
    WorldBench world;
    WorldEditor& editor = *world.bench.game->m_WorldEditor;
    platform::MemoryClipboard clipboard;
    platform::SetClipboardBackend(&clipboard);
    world.entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
    world.entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
    Song song(&world.entry);
    song.RebuildTempoMap();
    t_CurrentSong = &song;
    for (int i = 0; i < 1000; ++i) {
        Transform pose;
        pose.position = math::Vec3(static_cast<float>(i), 0.0f, 2.0f * static_cast<float>(i));
        auto object = CreateWorldObject(FindWorldObjectType("Piece " + std::to_string(i % 3), ""), pose, true);
        if (i % 4 == 0) {
            object->onTrack = true;
            object->trackPosition = static_cast<float>(i % 64);
        }
    }
    editor.SelectAll();
    editor.CopySelection("", false);
    g_EditorCursor = Position(8.0f);
    auto clear = [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(world.bench.game->m_WorldObjectsMutex);
            world.bench.game->m_WorldObjects.clear();
        }
        for (const auto& group : editor.m_Groups) group->RemoveAllObjects();
        editor.m_Groups.clear();
    };
    size_t pasted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear();
        state.ResumeTiming();
        editor.Paste("", false);
        pasted = editor.WorldObjectCount();
    }
    state.counters["objects"] = static_cast<double>(pasted);
    editor.SelectOnly(nullptr);
    clear();
    t_CurrentSong = nullptr;
    platform::SetClipboardBackend(nullptr);
}
BENCHMARK(BM_World_Paste1000Objects)->Unit(benchmark::kMillisecond);
