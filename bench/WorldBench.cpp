/*
 * Times reads from vector and rotation timelines, the loading of a timeline from JSON and the
 * creation of one world object. The two read benchmarks share a template that fills a timeline and
 * prepares its query positions ahead of the timed loop. The JSON and object benchmarks likewise
 * build their input first, so that only the call under test is timed.
 */
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "core/Transform.h"
#include "song/EditableTimeline.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

namespace {

// The query range of 0 to 1249.99 beats and the 5000 in the benchmark names go with this count.
constexpr int kNodes = 5000;

// Nodes every quarter beat, the query beats spread over the whole timeline.
template <typename T, typename Make>
void ValueAtBench(benchmark::State& state, Make make) {
    T timeline;
    for (int i = 0; i < kNodes; ++i)
        timeline.m_Timeline.SetValue(Position(static_cast<float>(i) * 0.25f), make(i), 1 + i % 5);
    // Callers hold positions already; the queries are made beforehand.
    std::vector<Position> queries;
    // The product wraps at 32 bits and the remainder counts hundredths of a beat: i = 1 gives
    // 60761, so beat 607.61. Neighbouring queries lie far apart; the last node stands at beat
    // 1249.75.
    for (int i = 0; i < 4096; ++i) queries.emplace_back(static_cast<float>((i * 2654435761u) % 125000u) / 100.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.m_Timeline.ValueAt(queries[i]));
        // The mask takes 4095 back to 0, which works because the number of queries is a power of
        // two.
        i = (i + 1) & 4095;
    }
}

}  // namespace

// Drawing reads two of these per object per frame.
static void BM_World_Vec3TimelineValueAt5000Nodes(benchmark::State& state) {
    ValueAtBench<EditableVec3Timeline>(state, [](int i) {
        const float x = static_cast<float>(i);
        return glm::vec3(x, std::sin(x), -x);
    });
}
BENCHMARK(BM_World_Vec3TimelineValueAt5000Nodes);

static void BM_World_QuatTimelineValueAt5000Nodes(benchmark::State& state) {
    ValueAtBench<EditableQuatTimeline>(state, [](int i) {
        return math::EulerXYZToQuat(glm::vec3(0.1f * static_cast<float>(i), 0.3f, 0.05f * static_cast<float>(i)));
    });
}
BENCHMARK(BM_World_QuatTimelineValueAt5000Nodes);

static void BM_World_Vec3TimelineFromJson5000Nodes(benchmark::State& state) {
    nlohmann::json nodes = nlohmann::json::array();
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back({{"p", i * 0.25}, {"v", {i, i * 0.5, -i}}, {"i", i % 6}});
    const nlohmann::json parent = {{"position", nodes}};
    EditableVec3Timeline timeline;
    timeline.m_Key = "position";
    // One timeline is reused, so a pass after the first loads into what the pass before left.
    for (auto _ : state) {
        timeline.FromJson(parent);
        benchmark::DoNotOptimize(timeline.m_Timeline.m_Nodes.data());
    }
}
BENCHMARK(BM_World_Vec3TimelineFromJson5000Nodes)->Unit(benchmark::kMillisecond);

// Autopopulation makes hundreds per load: a type of three models whose
// materials carry colour keys.
static void BM_World_CreateWorldObjectThreeModels(benchmark::State& state) {
    WorldObjectType type;
    type.Name = "Bench Piece";
    type.m_SetPieceModels.resize(3);
    for (int i = 0; i < 3; ++i) {
        SetPieceModel& entry = type.m_SetPieceModels[static_cast<size_t>(i)];
        entry.name = "part " + std::to_string(i);
        for (int k = 0; k < 4; ++k)
            entry.material.m_ColorTimeline.m_Timeline.SetValue(Position(static_cast<float>(k)),
                                                               glm::vec4(0.2f * k, 0.5f, 1.0f, 1.0f), 1);
    }
    Transform pose;
    pose.position = math::Vec3(10.0f, 2.0f, -5.0f);
    pose.rotation = math::EulerXYZToQuat(glm::vec3(0.2f, 1.0f, 0.0f));
    // The returned handle is dropped at the end of the statement, so letting it go is timed too.
    for (auto _ : state) benchmark::DoNotOptimize(CreateWorldObject(&type, pose, false));
}
BENCHMARK(BM_World_CreateWorldObjectThreeModels)->Unit(benchmark::kMicrosecond);
