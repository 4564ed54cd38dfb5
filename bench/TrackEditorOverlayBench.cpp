// The track editor's overlay and HUD over many control points, and the click's pick.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <filesystem>
#include <memory>

#include "BenchGame.h"
#include "BenchWindow.h"
#include "EditorWindowBench.h"
#include "editors/TrackEditor.h"
#include "graphics/graphics.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

namespace fs = std::filesystem;

// A winding track of `count` points 40 apart, every tenth an anchor.
void WindingPoints(Track& track, int count) {
    track.m_ControlPoints.clear();
    for (int i = 0; i < count; ++i) {
        TrackControlPoint point;
        const float f = static_cast<float>(i);
        point.position = math::Vec3(60.0f * std::sin(f * 0.3f), 10.0f * std::sin(f * 0.11f), 40.0f * f);
        point.up = math::Vec3(0.0f, 1.0f, 0.0f);
        point.IsAnchor = i % 10 == 5;
        point.AnchorDistance = 40.0f * f;
        track.m_ControlPoints.push_back(point);
    }
    track.RebuildSpline();
}

// The camera the track editor gives at zoom 150 over point `at`, written as the
// render thread writes it.
void LookAt(Game& game, const math::Vec3& at) {
    const math::Vec3 eye = at + math::Vec3(0.0f, 86.0f, -123.0f);
    game.m_ViewTransform.m_ViewMatrix = glm::lookAt(eye, at, math::Vec3(0.0f, 1.0f, 0.0f));
    game.m_ViewTransform.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
    game.m_ViewTransform.m_EyePosition = eye;
}

// A paused track editor in advanced mode over a 1280 x 720 GL window with the
// game's set-up and fonts: the middle point selected, slide mode on, a
// constraint chosen, a three-minute song at 128 BPM.
struct OverlayBench : EditorWindowBench {
    OverlayBench(benchmark::State& state, int points) : EditorWindowBench(state, "Fonts") {
        if (!open) return;
        Game& game = *g_Game;
        game.m_windowWidth = 1280;
        game.m_windowHeight = 720;
        entry.m_AdvancedSplineEditor = true;
        game.m_SongEndSample = song.PositionToSamples(384.0);
        WindingPoints(*game.m_Track, points);
        editor = std::make_unique<TrackEditor>();
        editor->SelectControlPoint(points / 2, false);
        editor->m_SlideMode = true;
        editor->m_TranslationConstraint = TranslationConstraint_TowardTrack;
        editor->PublishOverlayState();
        const math::Vec3 middle = game.m_Track->m_ControlPoints[static_cast<size_t>(points / 2)].position;
        LookAt(game, middle);
        const math::Mat4 world = game.m_ViewTransform.m_ProjectionMatrix * game.m_ViewTransform.m_ViewMatrix;
        glUseProgram(game.m_FlatColorShader.m_Program);
        glUniformMatrix4fv(game.m_FlatColorShader.m_WorldTransformLocation, 1, GL_FALSE, &world[0][0]);
        glUseProgram(0);
        ok = true;
    }
    bool ok = false;
    std::unique_ptr<TrackEditor> editor;
};

// One frame of the overlay (scene pass) and the HUD (screen pass).
void TrackOverlayFrame(benchmark::State& state, int points) {
    OverlayBench bench(state, points);
    if (!bench.ok) return;
    TrackEditor& editor = *bench.editor;
    // Glyph pages made once, as a running game has them.
    editor.DrawEditorOverlay();
    editor.DrawManipulatorHud();
    for (auto _ : state) {
        editor.DrawEditorOverlay();
        glDisable(GL_DEPTH_TEST);
        editor.DrawManipulatorHud();
        glFinish();
    }
    state.counters["draws"] = static_cast<double>(editor.m_OverlayDraws.size());
}

void BM_Editors_TrackOverlay500Points(benchmark::State& state) { TrackOverlayFrame(state, 500); }
BENCHMARK(BM_Editors_TrackOverlay500Points)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Editors_TrackOverlay2000Points(benchmark::State& state) { TrackOverlayFrame(state, 2000); }
BENCHMARK(BM_Editors_TrackOverlay2000Points)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The click's pick over 2000 points: the ray under the view mutex, then the nearest.
void BM_Editors_PickControlPoint2000(benchmark::State& state) {
    BenchGame rig;
    Game& game = *rig.game;
    game.m_windowWidth = 1280;
    game.m_windowHeight = 720;
    WindingPoints(*game.m_Track, 2000);
    LookAt(game, game.m_Track->m_ControlPoints[1000].position);
    TrackEditor editor;
    const math::Vec2 mouse(700.0f, 400.0f);
    for (auto _ : state) benchmark::DoNotOptimize(editor.PickControlPoint(mouse));
}
BENCHMARK(BM_Editors_PickControlPoint2000)->Unit(benchmark::kMicrosecond);

}  // namespace
