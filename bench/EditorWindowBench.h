#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchWindow.h"
#include "graphics/graphics.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "song/Song.h"

// What an editor's drawing benchmark stands on: a Game in a 1280 x 720 GL window
// working in the laid-out run folder (build/run, beside the benchmark's folder),
// the VT323 font, and a version-2 song made current. `open` is false (and the
// benchmark skipped) without a display or without `needed` in the run folder.
// The benchmark's own members (its editor) go first; then the window's GL
// objects, then the Game.
struct EditorWindowBench {
    EditorWindowBench(benchmark::State& state, const char* needed) {
        std::error_code ec;
        const std::filesystem::path run =
            std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "run";
        if (!platform::HasDisplay()) {
            state.SkipWithError("no display");
            return;
        }
        if (!std::filesystem::is_directory(run / needed)) {
            state.SkipWithError("build/run is not laid out");
            return;
        }
        before = std::filesystem::current_path();
        std::filesystem::current_path(run);
        g_Game = new Game();
        OpenBenchWindow(*g_Game, 1280, 720);
        g_Game->m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        entry.m_GameVersion = 2;
        song.m_SongData = &entry;
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        open = true;
    }
    ~EditorWindowBench() {
        if (!open) return;
        glFinish();
        GraphicsBase::ReleaseMatching(nullptr);
        FlushGlDeletes();
        g_Game->m_Window->setActive(false);
        t_CurrentSong = nullptr;
        delete g_Game;
        g_Game = nullptr;
        std::filesystem::current_path(before);
    }
    EditorWindowBench(const EditorWindowBench&) = delete;
    EditorWindowBench& operator=(const EditorWindowBench&) = delete;

    bool open = false;
    std::filesystem::path before;
    SongData entry;
    Song song;
};
