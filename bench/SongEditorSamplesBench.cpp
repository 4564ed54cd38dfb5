// Onset detection and automatic slicing over a minute of sound, and one frame
// of the song editor's overlay over 2000 placed samples.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "BenchGame.h"
#include "BenchWindow.h"
#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "editors/SongEditor.h"
#include "graphics/graphics.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "song/Song.h"

namespace {

namespace fs = std::filesystem;

// 60 s of stereo drums: a noise burst every quarter second, quieter ones between.
std::unique_ptr<Sample> MinuteOfDrums() {
    auto sample = std::make_unique<Sample>(std::string());
    sample->m_FrameCount = 60 * 44100;
    sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-1, 1);
    for (uint32_t i = 0; i < sample->m_FrameCount; ++i) {
        const uint32_t inBeat = i % 11025;
        const float decay = 1.0f - static_cast<float>(inBeat) / 11025.0f;
        const float level = (i / 11025) % 2 ? 9000.0f : 24000.0f;
        const int l = static_cast<int>(level * decay * decay * static_cast<float>(noise(random)));
        const int r = static_cast<int>(level * decay * decay * static_cast<float>(noise(random)));
        sample->m_Data[i] = static_cast<uint16_t>(l) | (static_cast<uint32_t>(static_cast<uint16_t>(r)) << 16);
    }
    return sample;
}

// A paused song editor over a 120 BPM song with `placed` samples of a keysounded
// minute of drums (and a one-beat instrument) under its cursor's column.
struct SlicedSong {
    explicit SlicedSong(int placed) {
        Game& g = *game.game;
        g.m_Paused = true;
        entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        song.m_SongData = &entry;
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        auto drums = std::make_unique<Instrument>("drums", "drums.wav", MinuteOfDrums(), false);
        drums->m_KeySound = true;
        drums->m_Slices.assign(1, Position(0.0f));
        Instrument* raw = drums.get();
        song.m_Instruments.emplace("drums", std::move(drums));
        song.m_InstrumentList.push_back(raw);
        auto shortSample = std::make_unique<Sample>(std::string());
        shortSample->m_FrameCount = 22050;
        shortSample->m_Data = std::make_unique<uint32_t[]>(22050);
        auto click = std::make_unique<Instrument>("click", "click.wav", std::move(shortSample), false);
        Instrument* clickRaw = click.get();
        song.m_Instruments.emplace("click", std::move(click));
        song.m_InstrumentList.push_back(clickRaw);
        auto note = std::make_unique<InstrumentNote>();
        note->m_Instrument = raw;
        song.m_InstrumentNotes.push_back(std::move(note));
        // The rest one a beat over the 16 channels.
        for (int i = 1; i < placed; ++i) {
            auto n = std::make_unique<InstrumentNote>();
            n->m_Instrument = clickRaw;
            n->m_Channel = i % 16;
            n->m_Position = Position(static_cast<float>(i / 16) * 0.5f);
            song.m_InstrumentNotes.push_back(std::move(n));
        }
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        g_EditorGrid = Position(0.25f);
        editor = std::make_unique<SongEditor>();
    }
    ~SlicedSong() {
        editor.reset();
        t_CurrentSong = nullptr;
    }
    BenchGame game;
    SongData entry;
    Song song;
    std::unique_ptr<SongEditor> editor;
};

fs::path SamplesBenchRunFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "run";
}

}  // namespace

// 2.65 million stereo frames, one pass.
static void BM_Editors_DetectHits60Seconds(benchmark::State& state) {
    auto sample = MinuteOfDrums();
    for (auto _ : state) {
        sample->DetectHits(0.5f);
        benchmark::DoNotOptimize(sample->m_Transients.data());
    }
    state.counters["hits"] = static_cast<double>(sample->m_Transients.size());
}
BENCHMARK(BM_Editors_DetectHits60Seconds)->Unit(benchmark::kMillisecond);

// Mode 1: the high-passed copy, its onsets and the grid-snapped slices.
static void BM_Editors_FindSlicesHighPass60Seconds(benchmark::State& state) {
    SlicedSong rig(1);
    Instrument& drums = *rig.song.m_InstrumentList[0];
    size_t slices = 0;
    for (auto _ : state) {
        drums.m_Slices.assign(1, Position(0.0f));
        rig.editor->FindSlices(1, 0.5f);
        slices = drums.m_Slices.size();
    }
    state.counters["slices"] = static_cast<double>(slices);
}
BENCHMARK(BM_Editors_FindSlicesHighPass60Seconds)->Unit(benchmark::kMillisecond);

// One frame of the overlay in the channel view: 2000 placed samples, the
// waveform of the minute of drums under the cursor, the graph and the meters,
// on a 1280 x 720 window. paused:0 is a frame of playback: the view moves every
// frame and the waveform is built anew each time (every 8th frame of the
// sample). paused:1 is a paused frame: the view stands still, the waveform is
// kept, and the status lines and the instrument list are drawn too.
static void BM_Editors_SongEditorDrawInfo2000Samples(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    if (!fs::is_directory(SamplesBenchRunFolder() / "Fonts")) {
        state.SkipWithError("build/run is not laid out");
        return;
    }
    const fs::path before = fs::current_path();
    fs::current_path(SamplesBenchRunFolder());
    {
        SlicedSong rig(2000);
        Game& game = *rig.game.game;
        OpenBenchWindow(game, 1280, 720);
        game.m_windowWidth = 1280;
        game.m_windowHeight = 720;
        game.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        game.m_SongEndSample = rig.song.PositionToSamples(1000.0);
        rig.editor->m_ColumnWidth = 1280 / 48;
        rig.editor->FindSlices(0, 0.5f);
        rig.editor->RefreshDifficultyGraph();
        PublishEditorGlobals();
        const bool paused = state.range(0) != 0;
        game.m_Paused = paused;
        // Textures and glyph pages made once, as a running game has them.
        for (int i = 0; i < 2; ++i) rig.editor->DrawInfo(0);
        int64_t t = 0;
        for (auto _ : state) {
            // Playing, the song moves on by a 60th of a second a frame.
            if (!paused) t += 735;
            rig.editor->DrawInfo(t);
            glFinish();
        }
        glFinish();
        rig.editor.reset();
        GraphicsBase::ReleaseMatching(nullptr);
        FlushGlDeletes();
        game.m_Window->setActive(false);
    }
    fs::current_path(before);
}
BENCHMARK(BM_Editors_SongEditorDrawInfo2000Samples)->ArgName("paused")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
