// The song editor's note edit with its regeneration and note models, and the
// lookup of the placed sample under the cursor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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
        // `samples` placed sounds over the 16 channels, each two beats long.
        auto sample = std::make_unique<Sample>(std::string());
        sample->m_FrameCount = static_cast<uint32_t>(44100.0 * 60.0 / 128.0 * 2.0);
        sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
        auto instrument = std::make_unique<Instrument>("loop", "loop.wav", std::move(sample), false);
        Instrument* loop = instrument.get();
        song.m_Instruments.emplace("loop", std::move(instrument));
        song.m_InstrumentList.push_back(loop);
        for (int i = 0; i < samples; ++i) {
            auto note = std::make_unique<InstrumentNote>();
            note->m_Instrument = loop;
            note->m_Channel = i % 16;
            note->m_Position = Position(384.0f * static_cast<float>(i / 16) / static_cast<float>(samples / 16));
            song.m_InstrumentNotes.push_back(std::move(note));
        }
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

// 3000 notes over the song: columns, wide notes and holds, in every channel.
void FillPattern(EditedSong& rig) {
    auto& slot = rig.song.GetPattern(0, 3, 0);
    slot = std::make_unique<Song::ButtonList>();
    for (int i = 0; i < 3000; ++i) {
        Button b;
        b.m_Channel = i % 16;
        b.m_ButtonType = i % 5;
        b.m_Position = Position(0.125f * static_cast<float>(i));
        if (i % 7 == 0) b.m_HoldDuration = Position(0.5f);
        slot->push_back(b);
    }
    rig.song.GenerateCommands(true, true);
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
