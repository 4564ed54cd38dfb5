// The world editor's picking, which its overlay runs every frame: 5000 placed
// objects of three sizes scattered ahead of a 1280 x 720 camera, the mouse in
// the middle of the window.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <mutex>

#include "BenchGame.h"
#include "core/Transform.h"
#include "editors/WorldEditor.h"
#include "graphics/ViewTransform.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

static void BM_World_PickObjectsUnderMouse5000Objects(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    game.m_WorldEditor = std::make_unique<WorldEditor>();
    game.m_windowWidth = 1280;
    game.m_windowHeight = 720;
    game.m_ViewTransform.m_ViewMatrix =
        glm::lookAt(glm::vec3(0.0f, 50.0f, -200.0f), glm::vec3(0.0f, 0.0f, 500.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    game.m_ViewTransform.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.1f, 20000.0f);
    std::vector<std::shared_ptr<WorldObjectType>> types;
    // Half extents, so the cubes are 4, 20 and 120 units wide. CreateWorldObject gets a bare
    // pointer; the vector is what keeps the types alive here.
    for (float half : {2.0f, 10.0f, 60.0f}) {
        auto type = std::make_shared<WorldObjectType>();
        type->Name = "Bench Box " + std::to_string(static_cast<int>(half));
        type->m_Bounds.minimum = math::Vec3(-half);
        type->m_Bounds.maximum = math::Vec3(half);
        types.push_back(type);
    }
    // A fixed seed keeps the scatter the same from run to run. The arithmetic wraps at 32 bits,
    // and the top 24 bits divided by 1 << 24 give a value from 0 up to but not including 1, which
    // a float holds exactly.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 5000; ++i) {
        Transform pose;
        // x spans -1000 to 1000, y -100 to 100 and z -500 to 3500, so some boxes can land behind
        // the camera at z -200.
        pose.position = math::Vec3(next() * 2000.0f - 1000.0f, next() * 200.0f - 100.0f, next() * 4000.0f - 500.0f);
        CreateWorldObject(types[static_cast<size_t>(i % 3)].get(), pose, true);
    }
    WorldEditor& world = *game.m_WorldEditor;
    size_t picked = 0;
    for (auto _ : state) {
        const std::vector<int> candidates = world.PickObjectsUnderMouse(math::Vec2(640.0f, 360.0f));
        picked = candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["candidates"] = static_cast<double>(picked);
    {
        // The types vector is destroyed before bench, being declared later, so the objects are
        // dropped here while their types still exist.
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        game.m_WorldObjects.clear();
    }
    game.m_WorldEditor.reset();
    // The environments are global and would otherwise stay for the next benchmark.
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    g_Environments.clear();
}
BENCHMARK(BM_World_PickObjectsUnderMouse5000Objects)->Unit(benchmark::kMicrosecond);
