// The track editor's rebuild after a control-point edit, and its edit command.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchEditedSong.h"
#include "BenchGame.h"
#include "editors/TrackEditCommand.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// A three-minute song at 128 BPM with 3000 notes over placed samples on a winding track of
// `points` control points, one player, the track editor on the middle point.
struct EditedTrack {
    explicit EditedTrack(int points) {
        Game& g = *game.game;
        g.m_NumPlayers = 1;
        g.m_Paused = true;
        entry.m_AdvancedSplineEditor = true;
        entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 128.0f, 0);
        song.m_SongData = &entry;
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        Track& track = *g.m_Track;
        track.m_ControlPoints.clear();
        // 180 s of track is 18000 units: the points spread over it.
        const float step = 18000.0f / static_cast<float>(points - 1);
        for (int i = 0; i < points; ++i) {
            TrackControlPoint point;
            point.position = math::Vec3(30.0f * std::sin(static_cast<float>(i) * 0.7f), 0.0f, step * static_cast<float>(i));
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
        AddLoopSamples(song, 512);
        FillNotePattern(song);
        g.m_SongEndSample = song.PositionToSamples(384.0);
        editor = std::make_unique<TrackEditor>();
        editor->m_SelectedPoint = editor->m_RangePoint = points / 2;
        editor->RebuildTrack(false);
    }
    ~EditedTrack() {
        editor.reset();
        t_CurrentSong = nullptr;
    }
    BenchGame game;
    SongData entry;
    Song song;
    std::unique_ptr<TrackEditor> editor;
};

void BM_Editors_TrackRebuild200Points(benchmark::State& state) {
    EditedTrack rig(200);
    for (auto _ : state) rig.editor->RebuildTrack(false);
}
BENCHMARK(BM_Editors_TrackRebuild200Points)->Unit(benchmark::kMillisecond);

void BM_Editors_TrackRebuild200PointsNoNoteModels(benchmark::State& state) {
    EditedTrack rig(200);
    for (auto _ : state) rig.editor->RebuildTrack(true);
}
BENCHMARK(BM_Editors_TrackRebuild200PointsNoNoteModels)->Unit(benchmark::kMillisecond);

// Do and Undo of one command over a 1000-point track; the rebuild is the caller's.
void BM_Editors_TrackEditCommand1000Points(benchmark::State& state) {
    EditedTrack rig(1000);
    Track& track = *rig.game.game->m_Track;
    std::vector<TrackControlPoint> after = track.m_ControlPoints;
    after[500].position.x += 10.0f;
    t_AllocatedBytes = 0;
    t_CountAllocations = true;
    auto command = std::make_unique<TrackEditCommand>(rig.editor.get(), after, "bench");
    t_CountAllocations = false;
    // What the history keeps per command: the object and the blocks it asked for.
    const long long bytes = t_AllocatedBytes + static_cast<long long>(sizeof(TrackEditCommand));
    for (auto _ : state) {
        command->Do();
        command->Undo();
    }
    state.counters["commandBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Editors_TrackEditCommand1000Points)->Unit(benchmark::kMicrosecond);

}  // namespace
