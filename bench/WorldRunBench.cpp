// The world's run time: drawing both passes, scattering scenery, the automatic
// track model and bending stretched set pieces along the track.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchContent.h"
#include "BenchGame.h"
#include "BenchWindow.h"
#include "contentgen/DemoSetPieces.h"
#include "contentgen/DemoStartupAssets.h"
#include "editors/WorldEditor.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "render/RaceFrame.h"
#include "song/Song.h"
#include "song/Track.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

namespace {

namespace fs = std::filesystem;

// The game's SetPieces.json with its generated models and the shader files in
// a folder of this run's own, the working and asset folder while alive.
class WorldRunFolder {
public:
    // The source content is found from the path this file was compiled under, two levels up, so
    // the source tree must still be there. The copying comes before the change of working folder
    // because that path may be relative. m_Ok covers the generated models and the shaders; a
    // failed copy throws instead.
    WorldRunFolder() {
        m_Previous = fs::current_path();
        m_Path = fs::temp_directory_path() / ("korvane-bench-worldrun-" + std::to_string(::getpid()));
        fs::create_directories(m_Path / "Objects");
        const fs::path content = fs::path(__FILE__).parent_path().parent_path() / "content";
        fs::copy_file(content / "Objects" / "SetPieces.json", m_Path / "Objects" / "SetPieces.json",
                      fs::copy_options::overwrite_existing);
        m_Ok = contentgen::WriteSetPieceModels(m_Path.string()) && contentgen::WriteWaterModel(m_Path.string()) &&
               LinkGameShaders(m_Path);
        fs::current_path(m_Path);
    }
    // The working folder is put back first, so that the folder being removed is no longer in use
    // as such. The error_code form keeps a failed removal from throwing out of the destructor.
    ~WorldRunFolder() {
        fs::current_path(m_Previous);
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    // Ends in a slash so that a file name can be appended directly.
    std::string Str() const { return m_Path.string() + "/"; }
    bool m_Ok = false;

private:
    fs::path m_Path, m_Previous;
};

// Runs before a benchmark as well as after it, because set pieces and environments are globals
// that outlive a single run. Afterwards the objects and the world editor go first, and only then
// the set pieces they use.
void UnloadWorld() {
    UnloadSetPieces(false, "");
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    g_Environments.clear();
}

// A song at 120 BPM on a straight track long enough for it.
struct WorldSong {
    explicit WorldSong(Game& game, double seconds) {
        entry.m_BPMChanges.Clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        entry.m_GameVersion = 2;
        entry.m_TrackModelAutogen = true;
        // The tempo map has to be rebuilt after the BPM change and before the conversion to
        // samples. At 120 BPM a second is two beats, so 600 seconds end at beat 1200.
        song.RebuildTempoMap();
        game.m_SongEndSample = song.PositionToSamples(seconds * 2.0);
        std::vector<TrackControlPoint> points;
        // Two points more than there are seconds: 300 seconds give 302 points 100 units apart, the
        // last at z 30100. The sine moves them sideways by at most 20 units.
        const int count = static_cast<int>(seconds) + 2;
        for (int i = 0; i < count; ++i) {
            TrackControlPoint point;
            point.position = math::Vec3(20.0f * std::sin(0.05f * static_cast<float>(i)), 0.0f, 100.0f * i);
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            points.push_back(point);
        }
        game.m_Track->m_ControlPoints = points;
        game.m_Track->RebuildSpline();
    }
    // Declared before song, so it is already constructed when song receives its address and is
    // destroyed after it.
    SongData entry;
    Song song{&entry};
};

// A box of 2,000 vertices along z 0..10, x -8..8: a stretched road piece.
Model* StretchedPiece() {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    auto type = std::make_shared<WorldObjectType>();
    type->Name = "bench road";
    type->StretchOverTrack = true;
    type->CenteredOnTrack = true;
    auto model = std::make_unique<Model>(4);
    // x takes seven steps from -8 to 8, y cycles through 0, 1 and 2, and z climbs evenly to 10 at
    // the last vertex. Vertex 8, for example, lies at about x -5.33, y 2, z 0.04.
    for (int i = 0; i < 2000; ++i) {
        Model::Data vertex;
        vertex.position = math::Vec3(-8.0f + 16.0f * static_cast<float>(i % 7) / 6.0f, static_cast<float>(i % 3),
                                     10.0f * static_cast<float>(i) / 1999.0f);
        vertex.normal = math::Vec3(0.0f, 1.0f, 0.0f);
        model->m_Data.push_back(vertex);
    }
    SetPieceModel entry;
    entry.model = model.get();
    type->m_SetPieceModels.push_back(std::move(entry));
    type->m_Models.push_back(model.get());
    type->m_ModelHeights.push_back({10.0f, 0.0f});
    // Read before the move below, which leaves model empty. From then on g_SetPieceModels owns the
    // model, and the bare pointers in the type's lists and the one returned are good only while
    // that entry exists.
    Model* raw = model.get();
    g_SetPieceModels.push_back({std::move(model), type.get(), ""});
    g_SetPieceTypes.push_back(type);
    return raw;
}

}  // namespace

// Both world passes of one race view: 2,000 scattered clouds and buildings of
// Velmora and 500 placed objects around the track, water on and drawn first.
static void BM_World_DrawPasses2000Autopopulated500Placed(benchmark::State& state) {
    // Checked before anything is set up, so there is nothing to undo.
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    WorldRunFolder folder;
    if (!folder.m_Ok) {
        state.SkipWithError("the set pieces or shaders could not be laid out");
        return;
    }
    UnloadWorld();
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = folder.Str();
    OpenBenchWindow(game, 1280, 720);
    // Constructing the editor reads the set pieces from the working folder, so it has to come
    // before the lookups by name.
    game.m_WorldEditor = std::make_unique<WorldEditor>();
    WorldEditor& world = *game.m_WorldEditor;
    std::vector<WorldObjectType*> scenery;
    for (const char* name : {"Velmora Cloud 1", "Velmora Cloud 2", "Velmora Building 1", "Velmora Distant Building 1"})
        if (WorldObjectType* type = FindWorldObjectType(name, "")) scenery.push_back(type);
    // A name that is not found is merely left out above. With none found there is nothing to draw,
    // and the remainder by scenery.size() below would divide by zero.
    if (scenery.empty()) {
        state.SkipWithError("no Velmora set pieces");
        return;
    }
    world.m_ShowWater = true;
    world.m_CurrentWaterLevel = -40.0f;
    // The water as the start-up loads it and the race's render targets (bloom on).
    world.LoadWaterModel(game);
    game.m_ScreenStuff.CreateTargets(1280, 720);
    {
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        // A track's world block empties the list before its objects: the water
        // blockers the set-piece load put there are drawn with the skybox.
        game.m_WorldObjects.clear();
        // Objects alternate between the two sides of the track, 60 to 420 units out and 12 units
        // apart along it: number 14 stands at x -90, y 80, z 168. The first 2000 are the scattered
        // ones; the 500 placed ones follow from z 24000 to 29988.
        for (int i = 0; i < 2500; ++i) {
            Transform pose;
            const float along = 12.0f * static_cast<float>(i);
            pose.position = math::Vec3((i % 2 ? 1.0f : -1.0f) * (60.0f + static_cast<float>(i % 13) * 30.0f),
                                       static_cast<float>(i % 5) * 20.0f, along);
            // The last argument puts the placed objects into the game's own list. The scattered
            // ones are created without it and added to the autopopulated list by hand.
            auto object = CreateWorldObject(scenery[static_cast<size_t>(i) % scenery.size()], pose, i >= 2000);
            object->m_Autopopulated = i < 2000;
            if (i < 2000) game.m_AutopopulatedObjects.push_back(object);
        }
        SortWorldObjectsForDrawing(game.m_WorldObjects);
    }
    // The chase camera at the start looking along the track.
    PlayerView& view = game.m_PlayerViews[0];
    view.eye = math::Vec3(0.0f, 8.0f, -20.0f);
    const math::Vec3 target(0.0f, 0.0f, 100.0f);
    game.m_ViewTransform.m_EyePosition = view.eye;
    game.m_ViewTransform.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
    game.m_ViewTransform.m_ViewMatrix = glm::lookAt(view.eye, target, math::Vec3(0.0f, 1.0f, 0.0f));
    const math::Vec3 forward = glm::normalize(target - view.eye);
    const math::Vec3 right = glm::normalize(glm::cross(forward, math::Vec3(0.0f, 1.0f, 0.0f)));
    // Half the horizontal angle the side planes allow: 30 degrees times 16/9, about 53.3. The
    // projection itself reaches about 45.7 degrees to each side, so the planes are somewhat wider
    // than the picture.
    const float half = glm::radians(60.0f) * 0.5f * 1280.0f / 720.0f;
    // The normals point into the view. The first rejects what is behind the eye. For the next two,
    // a direction turned sideways by an angle a has a dot product of sin(half - a) with the normal
    // it turns away from, which becomes negative once a exceeds half.
    view.planes[0] = forward;
    view.planes[1] = glm::normalize(forward * std::sin(half) + right * std::cos(half));
    view.planes[2] = glm::normalize(forward * std::sin(half) - right * std::cos(half));
    // The cross product is the camera's up direction, so this plane bounds the view from below,
    // 0.5 radians or about 28.6 degrees under forward.
    view.planes[3] = glm::normalize(glm::cross(right, forward) * std::cos(0.5f) + forward * std::sin(0.5f));
    for (Shader* shader : {game.m_StandardShader.get(), game.m_FullBrightShader.get(), game.m_SkyboxShader.get()})
        if (shader) shader->SetPlayerUniforms(view.eye, math::Vec3(0.0f), math::Vec3(0.0f), math::IdentityQuat());
    // The counters restart with every call, so after the loop they describe the last call alone,
    // with the reflection and the main pass added together. The reflection pass comes first, and
    // within each pass the scattered objects come before the placed ones.
    auto passes = [&] {
        g_WorldObjectsConsidered.store(0);
        g_WorldObjectsDrawn.store(0);
        glEnable(GL_CULL_FACE);
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        for (bool reflection : {true, false})
            for (auto* list : {&game.m_AutopopulatedObjects, &game.m_WorldObjects})
                for (auto& object : *list) object->Draw(0.0f, &view, reflection);
    };
    // What the frame has drawn before the passes: the cleared targets and the
    // water, whose depth the reflection pass draws behind. Not timed.
    auto before = [&] {
        game.m_ScreenStuff.ClearScreen();
        Transform trackPose;
        game.DrawWater(trackPose, 1.0f, target - view.eye, 1.0f);
    };
    // One untimed round, so that work done only on a first draw stays out of the result.
    before();
    passes();
    glFinish();
    for (auto _ : state) {
        state.PauseTiming();
        before();
        // Waits for the graphics card to finish the clear and the water; otherwise their cost
        // would run on into the timed part. The glFinish after the passes is timed on purpose,
        // since without it only the issuing of the commands might be measured.
        glFinish();
        state.ResumeTiming();
        passes();
        glFinish();
    }
    state.counters["considered"] = static_cast<double>(g_WorldObjectsConsidered.load());
    state.counters["drawn"] = static_cast<double>(g_WorldObjectsDrawn.load());
    state.counters["culled"] = static_cast<double>(g_WorldObjectsConsidered.load() - g_WorldObjectsDrawn.load());
    {
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        game.m_WorldObjects.clear();
        game.m_AutopopulatedObjects.clear();
    }
    game.m_ScreenStuff.ReleaseTargets();
    game.m_WorldEditor.reset();
    UnloadWorld();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_World_DrawPasses2000Autopopulated500Placed)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A song load scatters Velmora's scenery along a ten-minute track.
static void BM_World_Autopopulate10MinutesVelmora(benchmark::State& state) {
    WorldRunFolder folder;
    if (!folder.m_Ok) {
        state.SkipWithError("the set pieces could not be laid out");
        return;
    }
    UnloadWorld();
    BenchGame bench;
    bench.game->m_WorldEditor = std::make_unique<WorldEditor>();
    WorldEditor& world = *bench.game->m_WorldEditor;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        // operator[] adds an entry when the name is missing, so this lookup can change the map and
        // needs the lock. The environment has to be in place before AutopopulateWorld runs.
        world.m_Environment.store(g_Environments["Velmora"]);
    }
    WorldSong song(*bench.game, 600.0);
    for (auto _ : state) world.AutopopulateWorld(&song.song);
    state.counters["objects"] = static_cast<double>(bench.game->m_AutopopulatedObjects.size());
    bench.game->m_AutopopulatedObjects.clear();
    bench.game->m_WorldEditor.reset();
    UnloadWorld();
}
BENCHMARK(BM_World_Autopopulate10MinutesVelmora)->Unit(benchmark::kMillisecond);

// The automatic track model of a five-minute song placed and bent.
static void BM_World_TrackModel5Minutes(benchmark::State& state) {
    WorldRunFolder folder;
    if (!folder.m_Ok) {
        state.SkipWithError("the set pieces could not be laid out");
        return;
    }
    UnloadWorld();
    BenchGame bench;
    bench.game->m_WorldEditor = std::make_unique<WorldEditor>();
    WorldSong song(*bench.game, 300.0);
    size_t records = 0;
    for (auto _ : state) {
        // Raised before every call, so no two passes place the track model under the same
        // generation number.
        bench.game->m_WorldEditor->m_PlacementGeneration.fetch_add(1);
        bench.game->PlaceCourseComboSetPiece(&song.song, 0.0f, false);
        state.PauseTiming();
        // Counted afresh with the clock stopped, so the counter reports the last pass only.
        // Records without a model of their own are left out.
        records = 0;
        for (const auto& object : bench.game->m_WorldObjects)
            for (const auto& record : object->m_StretchedPlacements) records += record.model ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["bent_copies"] = static_cast<double>(records);
    bench.game->m_WorldObjects.clear();
    bench.game->m_WorldEditor.reset();
    UnloadWorld();
}
BENCHMARK(BM_World_TrackModel5Minutes)->Unit(benchmark::kMillisecond);

// 300 repeats of a 2,000-vertex stretched piece: the whole bend, then the
// refresh near one point after an edit.
static void BM_World_BendStretched300Repeats(benchmark::State& state) {
    UnloadWorld();
    BenchGame bench;
    bench.game->m_WorldEditor = std::make_unique<WorldEditor>();
    WorldEditor& world = *bench.game->m_WorldEditor;
    WorldSong song(*bench.game, 200.0);
    // Not the automatic road: the piece itself is measured.
    song.entry.m_TrackModelAutogen = false;
    // Has to follow UnloadWorld, which would drop the piece again, and come before the lookup by
    // name. The returned pointer is not needed, as the object finds the piece through its type.
    StretchedPiece();
    auto object = CreateWorldObject(FindWorldObjectType("bench road", ""), Transform{}, true);
    object->onTrack = true;
    // 300 repeats of 2,000 vertices make 600,000 to bend in a full pass. At one beat apart they
    // span 300 beats, within the song's 400 (200 seconds at two beats each).
    object->repeat = 300;
    object->repeatBeatInterval = 1.0f;
    const bool nearOnly = state.range(0) == 1;
    // Position 150 is half of the 300-beat span, so the refreshed point has repeats on both sides.
    // It is worked out once, outside the timing.
    const float p = bench.game->m_Track->SongPositionToParam(150.0, song.song);
    for (auto _ : state) {
        world.m_PlacementGeneration.fetch_add(1);
        if (nearOnly) bench.game->PlaceCourseComboSetPiece(&song.song, p, true);
        else bench.game->PlaceCourseComboSetPiece(&song.song, 0.0f, false);
    }
    // This handle shares the object with the game's list. Both let go before UnloadWorld removes
    // the type and model it was made from.
    object.reset();
    bench.game->m_WorldObjects.clear();
    bench.game->m_WorldEditor.reset();
    UnloadWorld();
}
// The argument reaches the benchmark as range(0): 0 bends the whole piece, 1 refreshes only near
// p.
BENCHMARK(BM_World_BendStretched300Repeats)->Arg(0)->ArgName("near_one_point")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_World_BendStretched300Repeats)->Arg(1)->ArgName("near_one_point")->Unit(benchmark::kMillisecond);
