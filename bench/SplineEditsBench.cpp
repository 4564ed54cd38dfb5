// Track autogeneration with its application to the track, and the insertion of
// a control-point clipboard text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "BenchGame.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// A song of `minutes` at 128 BPM that asks for a generated track, with the
// game's official snippets in the track editor's library.
struct AutogenSong {
    explicit AutogenSong(double minutes) {
        Game& g = *game.game;
        g.m_Paused = true;
        entry.m_Name = "Aldravo";
        entry.m_TrackSplineAutogen = entry.m_TrackSplineAutogenKnown = true;
        entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 128.0f, 0);
        song.m_SongData = &entry;
        // The tempo map has to exist before PositionToSamples below can turn beats into samples,
        // so it is rebuilt once the single 128 BPM node is in place.
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        // Positions count beats, so minutes times 128 is the song's end: 3 minutes give beat 384,
        // 10 minutes give beat 1280.
        g.m_SongEndSample = song.PositionToSamples(128.0 * minutes);
        editor = std::make_unique<TrackEditor>();
        // Two parent_path calls climb from this source file through its folder to the project
        // root, so the working directory does not matter but the source tree must still be where
        // it was compiled.
        const std::filesystem::path file =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "content" / "Objects" / "TrackSnippets.json";
        std::ifstream in(file);
        editor->m_Snippets.clear();
        TrackEditor::ReadSnippetFile(std::string(std::istreambuf_iterator<char>(in), {}), true, editor->m_Snippets);
    }
    // The editor goes first, while the song, its entry and the game still exist; only then is the
    // thread's song pointer cleared.
    ~AutogenSong() {
        editor.reset();
        t_CurrentSong = nullptr;
    }
    // Declaration order matters: the game is built first and destroyed last, and the entry
    // outlives the song that points to it.
    BenchGame game;
    SongData entry;
    Song song{&entry};
    std::unique_ptr<TrackEditor> editor;
};

void RunAutogeneration(benchmark::State& state, double minutes) {
    AutogenSong rig(minutes);
    // Checked before the timed loop, so a snippet file that could not be read is reported as an
    // error instead of timing a generation with nothing to place.
    if (rig.editor->m_Snippets.size() < 3) {
        state.SkipWithError("the official snippets are missing");
        return;
    }
    // Each pass generates onto the same track, so the counters below describe the state after the
    // last pass.
    for (auto _ : state) rig.editor->AutogenerateTrack(&rig.song, false);
    state.counters["placements"] = static_cast<double>(rig.game.game->m_Track->m_SplineEdits.m_Nodes.size());
    state.counters["points"] = static_cast<double>(rig.game.game->m_Track->m_ControlPoints.size());
}

// 24 placements; the limit is 50 ms, a fifth of a song load's budget.
void BM_Editors_AutogenerateTrackThreeMinutes(benchmark::State& state) { RunAutogeneration(state, 3.0); }
BENCHMARK(BM_Editors_AutogenerateTrackThreeMinutes)->Unit(benchmark::kMillisecond);

void BM_Editors_AutogenerateTrackTenMinutes(benchmark::State& state) { RunAutogeneration(state, 10.0); }
BENCHMARK(BM_Editors_AutogenerateTrackTenMinutes)->Unit(benchmark::kMillisecond);

// 40 points inserted into a 200-point track and taken out again; the limit is 0.2 ms.
void BM_Editors_InsertControlPointsFromJson40Points(benchmark::State& state) {
    AutogenSong rig(3.0);
    Track& track = *rig.game.game->m_Track;
    track.m_ControlPoints.clear();
    for (int i = 0; i < 200; ++i) {
        TrackControlPoint cp;
        cp.position = math::Vec3(30.0f * std::sin(static_cast<float>(i) * 0.7f), 0.0f, 90.0f * static_cast<float>(i));
        cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
        track.m_ControlPoints.push_back(cp);
    }
    track.RebuildSpline();
    nlohmann::json points = nlohmann::json::array();
    for (int i = 0; i < 40; ++i)
        points.push_back({{"PositionX", 10.0 * std::sin(i * 0.3)}, {"PositionY", 2.0 * i}, {"PositionZ", 50.0 * i},
                          {"UpX", 0.0}, {"UpY", 1.0}, {"UpZ", 0.0}});
    // The length matches the clipboard's extent along Z: 40 points 50 apart span 39 * 50 = 1950.
    const std::string text = nlohmann::json{{"ControlPoints", points}, {"Length", 1950.0}}.dump();
    const int64_t at = rig.song.PositionToSamples(100.0);
    // Held for the whole loop because the erase changes the point list directly; the mutex is
    // recursive, so calls on this thread can lock it again.
    std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
    auto& list = track.m_ControlPoints;
    for (auto _ : state) {
        int index = 0;
        benchmark::DoNotOptimize(rig.editor->InsertControlPointsFromJson(index, &rig.song, text, at, std::nullopt));
        // The insertion leaves index just past the last new point, so with index 90 this removes
        // points 50 to 89 and the next pass starts from 200 points again.
        list.erase(list.begin() + (index - 40), list.begin() + index);
    }
    if (list.size() != 200) state.SkipWithError("the inserted points were not where the insertion said");
}
BENCHMARK(BM_Editors_InsertControlPointsFromJson40Points)->Unit(benchmark::kMicrosecond);

}  // namespace
