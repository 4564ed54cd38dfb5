/*
 * Gives tests a game that can draw the track editor, and helpers to find things in the pictures it
 * draws. SetUp builds the shader programs inside gl().Run, then ties song, car and editor to the
 * game and publishes the editor globals. A test calls SetUpCamera before Pixels, which projects
 * through the game's view transform. Matching and Keep work on a pixel array the test passes in.
 */
#pragma once
// The track editor current over the game's own render-thread GL set-up, with the
// race camera computed by the game (which sets the flat-colour program's world
// transform), 320 x 200.
#include <GL/glew.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "../render/RenderTestSupport.h"
#include "core/Transform.h"
#include "editors/Editor.h"
#include "editors/Manipulator.h"
#include "editors/TrackEditor.h"
#include "graphics/ViewTransform.h"
#include "library/SongData.h"
#include "render/RaceFrame.h"
#include "song/Song.h"
#include "song/Track.h"

class EditorGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip in the base SetUp does not leave this function by itself, so without this return
        // the steps below would run with no GL set-up behind them.
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().Run([this] { game().BuildShaderPrograms(); });
        m_Entry.m_GameVersion = 2;
        // The song keeps a plain pointer to the entry, and it needs the entry before the tempo map
        // is rebuilt.
        m_Song.m_SongData = &m_Entry;
        m_Song.RebuildTempoMap();
        Car& rig = game().m_PlayerCars[0];
        rig.m_RigLevel = 2;
        rig.m_PlayerIndex = 0;
        rig.SetUpStats();
        game().m_TrackEditor = std::make_unique<TrackEditor>();
        // This pointer does not own the editor; m_TrackEditor does, and TearDown clears it.
        game().m_CurrentEditor = game().m_TrackEditor.get();
        g_UseGameCamera = false;
        g_EditorCameraAngles[0] = 1.57f;
        g_EditorCameraAngles[1] = -0.61f;
        g_EditorZoom[1] = 150.0f;
        // Publishing copies the editor globals, so it has to follow the last write to them.
        PublishEditorGlobals();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there may be no working harness to run GL
        // calls on.
        if (m_Harness && m_Harness->Ok()) gl().Run([this] {
                t_CurrentSong = nullptr;
                glDeleteProgram(game().m_FlatColorShader.m_Program);
            });
        game().m_CurrentEditor = nullptr;
        g_UseGameCamera = false;
        g_EditorZoom[1] = 150.0f;
        PublishEditorGlobals();
        GraphicsGlTest::TearDown();
    }
    // The game's camera step at song time t; the track point the editor camera orbits.
    math::Vec3 SetUpCamera(int64_t t) {
        math::Vec3 point(0.0f);
        gl().Run([&] {
            t_CurrentSong = &m_Song;
            // The frame carries one moment in three forms: audio samples, track samples and beats.
            // The returned point is taken from the track samples too, so it matches the camera.
            RaceFrame frame;
            frame.drawTime = t;
            frame.trackTime = m_Song.AudioToTrackSamples(t);
            frame.beat = m_Song.SamplesToPosition(t);
            game().SetUpRaceCamera(0, frame);
            Transform at;
            game().m_Track->TransformAtParam(game().m_Track->SampleToParam(frame.trackTime), at);
            point = at.position;
        });
        return point;
    }
    // The edges start inverted, so the first match sets all four of them; count 0 means that
    // nothing matched and the edges mean nothing.
    struct Box {
        int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    Box Matching(const std::vector<testsupport::Rgba>& pixels, int r, int g, int b) {
        Box box;
        for (int y = 0; y < gl().Height(); ++y)
            for (int x = 0; x < gl().Width(); ++x) {
                const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl().Width() + x];
                // Each channel may differ by up to 60: for a wanted red of 255, 195 still matches
                // and 194 does not.
                if (p.a < 128 || std::abs(p.r - r) > 60 || std::abs(p.g - g) > 60 || std::abs(p.b - b) > 60) continue;
                ++box.count;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        return box;
    }
    // For a person to look at: the picture as a PPM in KORVANE_CAPTURE_DIR, when set.
    void Keep(const std::vector<testsupport::Rgba>& pixels, const std::string& name) {
        const char* dir = std::getenv("KORVANE_CAPTURE_DIR");
        if (!dir) return;
        std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << gl().Width() << " " << gl().Height() << "\n255\n";
        // P6 wants three raw bytes per pixel, so alpha is dropped.
        for (const testsupport::Rgba& p : pixels) out << p.r << p.g << p.b;
    }
    // Scales the screen fractions from WorldToScreen to pixels: 0.5 across a picture 320 wide is
    // 160.
    math::Vec2 Pixels(const math::Vec3& p) {
        math::Vec3 s(0.0f);
        game().m_ViewTransform.WorldToScreen(p, s, false);
        return math::Vec2(s.x * static_cast<float>(gl().Width()), s.y * static_cast<float>(gl().Height()));
    }

    // Declared before the song that points to it, so it is destroyed after it.
    SongData m_Entry;
    Song m_Song;
};

