// The song editor's note edit with its regeneration and note models, and the
// lookup of the placed sample under the cursor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchEditedSong.h"
#include "BenchGame.h"
#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "core/CommandSnapshot.h"

namespace {

// A three-minute song at 128 BPM (384 beats) on a winding track, two players.
struct EditedSong {
    explicit EditedSong(int samples) {
        Game& g = *game.game;
        g.m_NumPlayers = 2;
        g.m_Paused = true;
        song.m_SongData = &entry;
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        Track& track = *g.m_Track;
        track.m_ControlPoints.clear();
        for (int i = 0; i < 49; ++i) {
            TrackControlPoint point;
            point.position = math::Vec3(30.0f * std::sin(static_cast<float>(i) * 0.7f), 0.0f, 400.0f * static_cast<float>(i));
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
        AddLoopSamples(song, samples);
        editor = std::make_unique<SongEditor>();
        g.m_SongEditor.reset();
    }
    ~EditedSong() {
        editor.reset();
        t_CurrentSong = nullptr;
    }
    BenchGame game;
    SongData entry;
    Song song;
    std::unique_ptr<SongEditor> editor;
};

void FillPattern(EditedSong& rig) {
    FillNotePattern(rig.song);
    rig.editor->RebuildNoteModels();
}

// range(0): 0 the edit, 1 its undo.
void BM_Editors_SongEditNote3000Notes(benchmark::State& state) {
    EditedSong rig(512);
    FillPattern(rig);
    const bool undo = state.range(0) == 1;
    g_EditorCursor = g_EditorAnchor = Position(190.0f);
    for (auto _ : state) {
        state.PauseTiming();
        // The audio thread's part: it takes each generation's copy of the lists.
        while (TakeCommandSnapshot()) {
        }
        if (undo) rig.editor->EditNote(1, false, false);
        while (TakeCommandSnapshot()) {
        }
        state.ResumeTiming();
        if (undo)
            rig.editor->Undo();
        else
            rig.editor->EditNote(1, false, false);  // alternately places and takes away the note
    }
}
BENCHMARK(BM_Editors_SongEditNote3000Notes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Editors_FindSampleAt2000Samples(benchmark::State& state) {
    EditedSong rig(2000);
    // Near the start of channel 0: the walk from the last sample is the longest.
    const Position at(1.0f);
    for (auto _ : state) benchmark::DoNotOptimize(rig.editor->FindSampleAt(at, 0));
}
BENCHMARK(BM_Editors_FindSampleAt2000Samples)->Unit(benchmark::kMicrosecond);

}  // namespace
