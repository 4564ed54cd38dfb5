// The parameter editor's commands over song-sized timelines, and one editor pass.
#include <benchmark/benchmark.h>

#include <SFML/Window/Event.hpp>

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "AllocationCount.h"
#include "BenchGame.h"
#include "BenchWindow.h"
#include "EditorWindowBench.h"
#include "editors/Editor.h"
#include "editors/Manipulator.h"
#include "graphics/graphics.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "song/Song.h"
#include "editors/ParameterEditCommand.h"
#include "editors/PasteParametersCommand.h"
#include "song/EditableTimeline.h"

namespace {

// Adds nothing to Editor, so the timings are those of the base class's own code.
class BenchEditor : public Editor {};

// 16 timelines of 1,000 nodes one beat apart, in an editor with a 16-beat span.
struct EditorTimelines {
    // Each timeline has nodes at beats 0 to 999 with values cycling 0 to 6, so node 500 holds 500
    // % 7 = 3. Cursor and anchor are globals, so they are set again for each rig.
    EditorTimelines() {
        for (int t = 0; t < 16; ++t) {
            timelines.push_back(std::make_unique<EditableFloatTimeline>("k", "K", 0.0f, 1.0f, 1.0f));
            for (int i = 0; i < 1000; ++i)
                timelines.back()->m_Timeline.m_Nodes.emplace_back(Position(static_cast<float>(i)),
                                                                  static_cast<float>(i % 7), 1);
            // The editor borrows a raw pointer. It stays valid when the vector grows, because
            // growth moves the unique_ptr and not the timeline it owns.
            editor.m_ParameterTimelines.push_back(timelines.back().get());
        }
        g_EditorCursor = Position(500.0f);
        g_EditorAnchor = Position(516.0f);
        editor.m_EditorMode = 1;
    }
    // Member order matters: the game is built first and destroyed last, and the editor goes before
    // the timelines it points to.
    BenchGame game;
    std::vector<std::unique_ptr<EditableFloatTimeline>> timelines;
    BenchEditor editor;
};

// range(0): 0 build, 1 first Do, 2 Undo, 3 redo.
void BM_Editors_ParameterEditCommand16Timelines(benchmark::State& state) {
    EditorTimelines rig;
    const int phase = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ParameterEditCommand> command;
        // The untimed preparation is cumulative. Phase 3, for example, builds the command, does it
        // and undoes it here, so that the timed part below is the second Do.
        if (phase > 0) {
            command = std::make_unique<ParameterEditCommand>(&rig.editor, "edit parameter");
            if (phase > 1) command->Do();
            if (phase > 2) command->Undo();
        }
        state.ResumeTiming();
        // Phase 0 times the constructor alone; phases 1 and 3 both fall through to Do and differ
        // just in what was prepared.
        if (phase == 0) command = std::make_unique<ParameterEditCommand>(&rig.editor, "edit parameter");
        else if (phase == 2) command->Undo();
        else command->Do();
        state.PauseTiming();
        // The command is destroyed with the clock stopped, so freeing its nodes is not charged to
        // any phase.
        command.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Editors_ParameterEditCommand16Timelines)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Builds 1,000 nodes dealt out over 16 timelines. The integer division gives each group of 16 one
// position: i = 0 to 15 land at 0, i = 16 to 31 at 0.25. The last, i = 999, goes to timeline 7 at
// 62 * 0.25 = 15.5, so the paste covers less than 16 beats.
nlohmann::json PasteData() {
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i)
        data.push_back({{"ParameterIndex", i % 16}, {"Position", (i / 16) * 0.25}, {"InterpolationType", 2}, {"Value", i}});
    return data;
}

void BM_Editors_PasteParameters1000Nodes(benchmark::State& state) {
    EditorTimelines rig;
    const nlohmann::json data = PasteData();
    for (auto _ : state) {
        state.PauseTiming();
        auto command = std::make_unique<PasteParametersCommand>(&rig.editor, data);
        state.ResumeTiming();
        command->Do();
        state.PauseTiming();
        // Undoing while paused takes the pasted nodes out again, so the next Do does not start
        // from timelines that already hold them.
        command->Undo();
        command.reset();
        state.ResumeTiming();
    }
    // 100 of them held in a history: the bytes the history lets go of when it is
    // cleared, per node its commands hold.
    rig.editor.ClearUndoHistory();
    size_t held = 0;
    for (int i = 0; i < 100; ++i) {
        auto command = std::make_unique<PasteParametersCommand>(&rig.editor, data);
        // The count has to be read before the move below, which leaves `command` null.
        held += command->HeldNodeCount();
        rig.editor.ExecuteCommand(std::move(command));
    }
    // Reset and switched on just around the clear, so bytes freed by the timed loop and by
    // building these commands are not counted.
    t_FreedBytes = 0;
    t_CountFreedBytes = true;
    rig.editor.ClearUndoHistory();
    t_CountFreedBytes = false;
    // Bytes freed divided by the nodes of all 100 commands, so the figure does not depend on how
    // many commands were held.
    state.counters["history_bytes_per_node"] = static_cast<double>(t_FreedBytes) / static_cast<double>(held);
}
BENCHMARK(BM_Editors_PasteParameters1000Nodes)->Unit(benchmark::kMicrosecond);

void BM_Editors_EditorPass8Events(benchmark::State& state) {
    EditorTimelines rig;
    // Not paused: every seek returns at once, as a stub would.
    rig.game.game->m_Paused = false;
    rig.game.game->m_windowWidth = 1280;
    rig.game.game->m_windowHeight = 720;
    std::vector<sf::Event> events;
    auto key = [&](sf::Keyboard::Key code) {
        sf::Event e{};
        e.type = sf::Event::KeyPressed;
        e.key.code = code;
        events.push_back(e);
    };
    auto wheel = [&](int delta) {
        sf::Event e{};
        e.type = sf::Event::MouseWheelMoved;
        e.mouseWheel.delta = delta;
        events.push_back(e);
    };
    // The eight events form opposing pairs: Up with Down, PageUp with PageDown, Num2 with Num1,
    // and a wheel step of 1 with one of -1. The list is built once and handed unchanged to each
    // pass.
    key(sf::Keyboard::Up);
    key(sf::Keyboard::Down);
    key(sf::Keyboard::PageUp);
    key(sf::Keyboard::PageDown);
    key(sf::Keyboard::Num2);
    key(sf::Keyboard::Num1);
    wheel(1);
    wheel(-1);
    for (auto _ : state) {
        rig.editor.HandleEvents(events, false, false, false, 0);
        rig.editor.Update(0);
        benchmark::DoNotOptimize(g_EditorCursor);
    }
}
BENCHMARK(BM_Editors_EditorPass8Events)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The parameter panel, the selection lines and the gizmo ----

namespace {

namespace fs = std::filesystem;

// A paused song editor's panel as the render thread draws it: a 1280 x 720 GL
// 3.3 window, the game's fonts and icons from the laid-out run folder, a 1,000
// beat song with the cursor at beat 500.
struct PanelBench : EditorWindowBench {
    // The base constructor may give up and leave `open` false. This one then returns early with
    // `ok` false and `editor` null, so callers must test `ok` before touching the editor. The
    // relative font path works because the base has already moved into the run folder.
    explicit PanelBench(benchmark::State& state) : EditorWindowBench(state, "Images") {
        if (!open) return;
        Game& game = *g_Game;
        game.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
        // Beat 1000 lies just past the last node, at beat 999.
        game.m_MusicEndSample = song.PositionToSamples(1000.0);
        editor = std::make_unique<BenchEditor>();
        for (int t = 0; t < 16; ++t) {
            timelines.push_back(std::make_unique<EditableFloatTimeline>("k", "K" + std::to_string(t), 0.0f, 1.0f, 1.0f));
            // The third node argument cycles through 1 to 5 here instead of staying at 1: node 7
            // gets value 0 and 1 + 7 % 5 = 3.
            for (int i = 0; i < 1000; ++i)
                timelines.back()->m_Timeline.m_Nodes.emplace_back(Position(static_cast<float>(i)),
                                                                  static_cast<float>(i % 7), 1 + i % 5);
            editor->m_ParameterTimelines.push_back(timelines.back().get());
        }
        g_EditorCursor = Position(500.0f);
        g_EditorAnchor = Position(516.0f);
        editor->m_EditorMode = 1;
        // Integer division: the column width is 26, not 26.67.
        editor->m_ColumnWidth = 1280 / 48;
        editor->RebuildParameterLabels();
        ok = true;
    }
    bool ok = false;
    std::vector<std::unique_ptr<EditableFloatTimeline>> timelines;
    std::unique_ptr<BenchEditor> editor;
};

}  // namespace

// One paused frame of the parameter editor's panel: background, grid, 16
// timelines of 1,000 nodes (the visible ones drawn), selection and status lines.
static void BM_Editors_ParameterPanelFrame(benchmark::State& state) {
    PanelBench bench(state);
    // The base has already marked the run as skipped with its reason, so returning is enough.
    if (!bench.ok) return;
    Editor& editor = *bench.editor;
    // Comes after the cursor and anchor are set and before the first draw, so what is published
    // matches this rig.
    PublishEditorGlobals();
    const int64_t now = bench.song.PositionToSamples(500.0);
    // Textures and glyph pages made once, as a running game has them.
    for (int i = 0; i < 2; ++i) {
        editor.DrawParameterPanel(now);
        editor.DrawParameterTimelines(now);
    }
    for (auto _ : state) {
        editor.DrawParameterPanel(now);
        editor.DrawParameterTimelines(now);
        editor.DrawSelectionRange(now);
        editor.DrawCursorStatus();
        editor.DrawParameterStatus();
        // Waits for the GPU, so an iteration includes the drawing itself and not just the queuing
        // of GL calls.
        glFinish();
    }
}
BENCHMARK(BM_Editors_ParameterPanelFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The selection across the track over 64 beats at grid 1/64: 4,097 lines, each
// through a buffer of its own.
static void BM_Editors_SelectionOnTrack4097Lines(benchmark::State& state) {
    PanelBench bench(state);
    if (!bench.ok) return;
    g_EditorCursor = Position(0.0f);
    g_EditorAnchor = Position(64.0f);
    // 64 beats at 64 steps a beat make 4,096 steps, and counting both ends gives 4,097 lines. The
    // "lines" counter below reports the number the editor really produced.
    g_EditorGrid = Position(1.0f / 64.0f);
    PublishEditorGlobals();
    Editor& editor = *bench.editor;
    state.counters["lines"] = static_cast<double>(editor.SelectionLinesOnTrack().size());
    for (auto _ : state) {
        editor.DrawSelectionOnTrack();
        glFinish();
    }
    // The grid is a global that outlives this benchmark, so a coarser one is put back and
    // published for whatever runs next in the process.
    g_EditorGrid = Position(0.5f);
    PublishEditorGlobals();
}
BENCHMARK(BM_Editors_SelectionOnTrack4097Lines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// An axis drag's transform under the view mutex.
static void BM_Editors_GizmoDragTransform(benchmark::State& state) {
    EditorTimelines rig;
    Game& game = *g_Game;
    game.m_windowWidth = 1280;
    game.m_windowHeight = 720;
    // The camera stands 1,000 units from the origin and looks straight at it. The projection's
    // aspect ratio repeats the window size set above, which the pixel conversion below also uses.
    game.m_ViewTransform.m_ViewMatrix = glm::lookAt(glm::vec3(0.0f, 0.0f, 1000.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    game.m_ViewTransform.m_ProjectionMatrix = glm::perspective(glm::radians(80.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
    Manipulator gizmo;
    // Projects the handles first, since the position read on the next line is used to aim the
    // press.
    gizmo.ProjectHandles(50.0f);
    // Handle positions are fractions of the window; scaling makes pixels, so (0.5, 0.5) would
    // become (640, 360).
    const math::Vec2 handle = gizmo.Handle(0) * math::Vec2(1280.0f, 720.0f);
    sf::Event press{};
    press.type = sf::Event::MouseButtonPressed;
    press.mouseButton.button = sf::Mouse::Left;
    press.mouseButton.x = static_cast<int>(handle.x);
    press.mouseButton.y = static_cast<int>(handle.y);
    gizmo.HandleEvents(Transform{}, {press}, false, false, false);
    // Without a drag in progress the loop would time something else, so a missed handle ends the
    // run with an error instead of a misleading number.
    if (!gizmo.Dragging()) {
        state.SkipWithError("the x handle was not picked");
        return;
    }
    // The mouse is moved once, 120 pixels along x and 3 along y from the handle, so each iteration
    // computes the same drag.
    gizmo.SetMousePosition(handle + math::Vec2(120.0f, 3.0f));
    for (auto _ : state) benchmark::DoNotOptimize(gizmo.ComputeDragTransform());
}
BENCHMARK(BM_Editors_GizmoDragTransform)->Unit(benchmark::kNanosecond);
