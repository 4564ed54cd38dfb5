/*
 * Times two costs of a Model: reading an OBJ text from disk, and blending stored vertex frames on
 * the CPU. The load benchmark writes its own grid into a temporary folder named by process id,
 * parses it afresh on each iteration and removes the folder at the end. The animation benchmark
 * fills frames and keys by hand, so it needs no file.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/Model.h"

namespace {

// A grid of quads with positions, texture coordinates and normals: two
// triangles per cell, `triangles` in all.
std::string WriteGridObj(int triangles) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvane_bench_model_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "grid.obj";
    const int cells = triangles / 2;
    const int columns = 250;
    // Rounds up so that a partly filled last row still gets its vertices; 50,000 cells over 250
    // columns make exactly 200 rows.
    const int rows = (cells + columns - 1) / columns;
    std::ofstream out(file);
    // Inclusive bounds, because n cells need n + 1 corners: 201 lines of 251 points here.
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            out << "v " << x * 0.1f << ' ' << y * 0.1f << ' ' << ((x * 7 + y * 3) % 11) * 0.01f << '\n';
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            out << "vt " << static_cast<float>(x) / columns << ' ' << static_cast<float>(y) / rows << '\n';
    out << "vn 0 0 1\n";
    int written = 0;
    for (int y = 0; y < rows && written < cells; ++y)
        for (int x = 0; x < columns && written < cells; ++x, ++written) {
            // OBJ indices start at 1 and a row holds columns + 1 points, so cell x = 0, y = 1 has
            // a = 252, b = 253, c = 503, d = 504.
            const int a = y * (columns + 1) + x + 1, b = a + 1, c = a + columns + 1, d = c + 1;
            out << "f " << a << '/' << a << "/1 " << b << '/' << b << "/1 " << d << '/' << d << "/1\n";
            out << "f " << a << '/' << a << "/1 " << d << '/' << d << "/1 " << c << '/' << c << "/1\n";
        }
    return file.string();
}

}  // namespace

// Reading a 100,000-triangle OBJ into a model (target: at most 2 us a triangle).
static void BM_Graphics_ModelLoad100kTriangles(benchmark::State& state) {
    const std::string path = WriteGridObj(100000);
    for (auto _ : state) {
        Model model(4);
        model.Load(path, 1, nullptr, true);
        // Three unshared vertices per triangle; a short load would otherwise pass for a fast one.
        if (model.m_Data.size() != 300000u) {
            state.SkipWithError("grid did not load whole");
            break;
        }
        benchmark::DoNotOptimize(model.m_Data.data());
    }
    // Seconds per triangle (shown with an SI prefix: 1.2u is 1.2 us).
    state.counters["s_per_triangle"] = benchmark::Counter(
        100000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_Graphics_ModelLoad100kTriangles)->Unit(benchmark::kMillisecond);

// Blending one frame of a 10,000-vertex animation without upload (target: at
// most 0.25 ms a call).
static void BM_Graphics_ModelSetAnimationTime10kVertices(benchmark::State& state) {
    Model model(4);
    // 24 frames give 23 keys, each joining a frame to the one before it, so frame 0 adds none.
    for (int f = 0; f < 24; ++f) {
        auto frame = std::make_unique<std::vector<Model::Data>>(10000);
        for (size_t i = 0; i < frame->size(); ++i) {
            (*frame)[i].position = math::Vec3(static_cast<float>(i), static_cast<float>(f), 0.0f);
            (*frame)[i].normal = math::Vec3(0.0f, 0.0f, 1.0f);
            (*frame)[i].color = math::Vec4(0.81f, 0.81f, 0.81f, 1.0f);
        }
        model.m_Frames.push_back(std::move(frame));
        if (f > 0) model.m_FrameKeys.push_back({f - 1, f, 0.0f, 1.0f});
    }
    float t = 0.0f;
    for (auto _ : state) {
        model.SetAnimationTime(t, false);
        benchmark::DoNotOptimize(model.m_Data.data());
        t += 1.0f / 60.0f;
    }
}
BENCHMARK(BM_Graphics_ModelSetAnimationTime10kVertices)->Unit(benchmark::kMicrosecond);
