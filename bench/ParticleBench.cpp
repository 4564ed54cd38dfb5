// The particle system: one screen-world pass over a thousand live effects under
// llvmpipe, and loading the demo particles.json.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "BenchContent.h"
#include "BenchWindow.h"
#include "contentgen/DemoNoteAssets.h"
#include "core/Game.h"
#include "graphics/Shader.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/ParticleKinds.h"
#include "render/RenderThread.h"

namespace fs = std::filesystem;

namespace {

// build/run, beside the benchmark's own folder.
fs::path ParticleBenchRunFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "run";
}

// The kind the pass draws a wall of: the game's swirl of glow quads, with 32
// quads to each effect.
constexpr const char* kBenchKind = "ZigZagSwirl";
constexpr int32_t kBenchInstances = 32;

}  // namespace

// One DrawParticles pass (in-world, layer 0, player 1's mask) over 1000 live
// particles of 32 instances each, in a 1280 x 720 window; counter lock_ms is
// how long each pass held the particle lock.
static void BM_Render_DrawParticles1000x32(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    // A folder of this run's own: its shader link points into this checkout, and
    // a run from another checkout must not swap it for its own shaders.
    const fs::path folder = fs::temp_directory_path() / ("korvane_particle_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    contentgen::WriteNoteAssets(folder.string());
    // The programs come from the game's own shader files: without them the
    // particle program would not build and every draw would draw nothing.
    if (!LinkGameShaders(folder)) {
        state.SkipWithError("cannot link the shader files");
        return;
    }
    // A still clock and a fixed seed: every run draws the same first frame, so
    // its hash shows whether a change to the drawing changed the picture.
    platform::FakeClock stillClock(10'000'000);
    platform::ScopedClockSource stillClockGuard(&stillClock);
    platform::Srand(1);
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = folder.string() + "/";
    OpenBenchWindow(game, 1280, 720);
    // A camera at the origin looking down -z at a wall of swirls.
    game.m_ViewTransform.m_ProjectionMatrix = glm::perspective(glm::radians(80.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
    game.m_ViewTransform.m_ViewMatrix = math::Mat4(1.0f);
    // The game's own kind, as the race spawns it, but for its instance count.
    ParticleInfo* kind = LoadGameParticleKinds(folder) ? GameParticleKind(kBenchKind, kBenchInstances) : nullptr;
    ClearParticles();
    if (kind) {
        for (int i = 0; i < 1000; ++i) {
            Transform pose;
            pose.position = math::Vec3(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 12.0f, -30.0f);
            AddParticle(new NewParticle(kBenchKind, true, pose, Transform{}));
        }
    }
    // One pass first, read back: a benchmark that draws nothing measures nothing.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawParticles(true, 1.0f / 60.0f, 0, 1);
    std::vector<unsigned char> pixels(1280u * 720u * 4u);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int64_t lit = 0;
    uint32_t hash = 2166136261u;  // FNV-1a over the frame's bytes
    for (size_t i = 0; i < pixels.size(); ++i) {
        hash = (hash ^ pixels[i]) * 16777619u;
        if (i % 4 == 0) lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    }
    state.counters["lit_pixels"] = static_cast<double>(lit);
    state.counters["frame_hash"] = static_cast<double>(hash);
    if (!kind) state.SkipWithError("particles.json has no one-entry ZigZagSwirl");
    else if (lit == 0) state.SkipWithError("the particles drew nothing");
    double lockNanos = 0.0;
    for (auto _ : state) {
        DrawParticles(true, 1.0f / 60.0f, 0, 1);
        lockNanos += static_cast<double>(g_LastParticlePassLockNanos.load());
        glFinish();
    }
    state.counters["lock_ms"] = benchmark::Counter(lockNanos / 1e6 / static_cast<double>(state.iterations()));
    // The same pass into a 1 x 1 viewport: every instance still goes through the
    // renderer's vertex and set-up work, but next to no pixel is filled. What is
    // left is the cost of the instances, not of the picture's size.
    if (kind && lit > 0) {
        glViewport(0, 0, 1, 1);
        constexpr int kRuns = 20;
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            DrawParticles(true, 1.0f / 60.0f, 0, 1);
            glFinish();
        }
        state.counters["pass_1x1_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
        glViewport(0, 0, 1280, 720);
    }
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    ClearParticles();
    ClearParticleInfos();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_Render_DrawParticles1000x32)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// "dig up particles" over the laid-out demo content: the 19 kinds and their
// meshes and pictures.
static void BM_Render_LoadParticlesJsonDemo(benchmark::State& state) {
    if (!fs::exists(ParticleBenchRunFolder() / "Songs" / "particles.json")) {
        state.SkipWithError("build/run is not laid out (scripts/test lays it out)");
        return;
    }
    g_Game = new Game();
    g_Game->m_AssetFolder = ParticleBenchRunFolder().string() + "/";
    for (auto _ : state) {
        LoadParticlesJson();
        state.PauseTiming();
        ClearParticleInfos();
        state.ResumeTiming();
    }
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_LoadParticlesJsonDemo)->Unit(benchmark::kMillisecond);
