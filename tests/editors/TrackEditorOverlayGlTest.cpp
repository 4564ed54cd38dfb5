// The track editor's overlay and HUD read back from the game's own GL set-up:
// the flat-colour marker and box, the points with their links and anchor boxes
// under the editor camera, and the HUD texts where they stand.
#include <glm/gtc/matrix_transform.hpp>

#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include "EditorGlFixture.h"
#include "render/FlatColorShader.h"

namespace {

// Each test draws on the game's GL context through gl().Run, reads the window back with
// gl().ReadAll(0), saves the picture with Keep and then judges single pixels or counts of them.
// The fixture adds two helpers: PixelSpace swaps the flat shader's world transform for one unit
// per pixel, and Lit looks up a pixel in those coordinates. SetUpCamera provides the editor view,
// so a test calls whichever of the two it needs before drawing.
class TrackOverlayGlTest : public EditorGlTest {
protected:
    // The flat-colour world transform as pixels: x from the left, y from the bottom.
    void PixelSpace() {
        gl().Run([this] {
            const FlatColorShader& flat = game().m_FlatColorShader;
            const math::Mat4 world = glm::ortho(0.0f, float(gl().Width()), 0.0f, float(gl().Height()), -10.0f, 10.0f);
            // glUniformMatrix4fv writes to the program in use, so the program is bound for the
            // upload and released afterwards. The uniform keeps its value until something else
            // sets it.
            glUseProgram(flat.m_Program);
            glUniformMatrix4fv(flat.m_WorldTransformLocation, 1, GL_FALSE, &world[0][0]);
            glUseProgram(0);
        });
    }
    bool Lit(const std::vector<testsupport::Rgba>& pixels, int x, int yFromBottom) {
        // The rows of the picture run from the top, so the bottom row, 0, is stored at index
        // Height() - 1. Callers must keep x and y inside the window, as there is no range check.
        const int y = gl().Height() - 1 - yFromBottom;
        return pixels[static_cast<size_t>(y) * gl().Width() + x].a > 128;
    }
};

}  // namespace

TEST_F(TrackOverlayGlTest, TheMarkersTriangleAndTheBoxsTwelveEdges) {
    PixelSpace();
    gl().Clear();
    float model[16] = {};
    gl().Run([&] {
        FlatColorShader& flat = game().m_FlatColorShader;
        flat.SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        flat.DrawPointMarker(math::Vec3(100.0f, 50.0f, 0.0f));
        glFinish();
        // Reads back the model matrix the marker was drawn with; it must be the identity, or the
        // pixel positions below would be shifted.
        glGetUniformfv(flat.m_Program, flat.m_ModelTransformLocation, model);
    });
    std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
    Keep(pixels, "overlay-marker");
    // (-3, -3), (-3, 3), (3, 3) about (100, 50): the upper-left half of a 6 x 6 square.
    EXPECT_TRUE(Lit(pixels, 98, 52));
    // (102, 48) is 2 right of and 2 below the centre, in the half the triangle leaves empty; (98,
    // 52) mirrors it in the filled half.
    EXPECT_FALSE(Lit(pixels, 102, 48));
    int lit = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 90; x < 110; ++x) lit += Lit(pixels, x, y) ? 1 : 0;
    // Half of 6 x 6 is 18 pixels; the margin of 4 allows for how pixels along the edges are
    // rasterized.
    EXPECT_NEAR(lit, 18, 4);
    const math::Mat4 identity(1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(model[i], (&identity[0][0])[i]) << i;

    gl().Clear();
    gl().Run([&] {
        // Seen along z, the front and back faces fall on the same rectangle and the four edges
        // between them shrink to points, so the twelve edges show as four lines.
        game().m_FlatColorShader.DrawWireBox(math::Vec3(50.0f, 40.0f, -1.0f), math::Vec3(150.0f, 120.0f, 1.0f));
        glFinish();
    });
    pixels = gl().ReadAll(0);
    Keep(pixels, "overlay-box");
    // An edge at a whole coordinate runs between two pixel rows or columns, so either neighbour
    // may be the lit one: 39 or 40 for y = 40.
    EXPECT_TRUE(Lit(pixels, 100, 40) || Lit(pixels, 100, 39));
    EXPECT_TRUE(Lit(pixels, 100, 119) || Lit(pixels, 100, 120));
    EXPECT_TRUE(Lit(pixels, 50, 80) || Lit(pixels, 49, 80));
    EXPECT_TRUE(Lit(pixels, 149, 80) || Lit(pixels, 150, 80));
    // The middle stays empty, which tells a wire box from a filled one.
    EXPECT_FALSE(Lit(pixels, 100, 80));
}

TEST_F(TrackOverlayGlTest, PointsLinksAndAnAnchorBoxUnderTheEditorCamera) {
    m_Entry.m_AdvancedSplineEditor = true;
    Track& track = *game().m_Track;
    track.m_ControlPoints.clear();
    for (int i = 0; i < 4; ++i) {
        TrackControlPoint p;
        // The points stand at z = 0, 40, 80 and 120, with the third moved 30 along x so that the
        // links bend.
        p.position = math::Vec3(i == 2 ? 30.0f : 0.0f, 0.0f, 40.0f * static_cast<float>(i));
        p.up = math::Vec3(0.0f, 1.0f, 0.0f);
        track.m_ControlPoints.push_back(p);
    }
    track.RebuildSpline();
    SetUpCamera(0);
    t_CurrentSong = &m_Song;
    TrackEditor& editor = *game().m_TrackEditor;
    editor.SelectControlPoint(1, false);
    auto draw = [&](const char* name) {
        // The state is published before every draw, so a change to the points between two calls,
        // such as the anchor flag below, reaches the picture.
        editor.PublishOverlayState();
        gl().Clear();
        gl().Run([&] {
            editor.DrawEditorOverlay();
            glFinish();
        });
        std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        Keep(pixels, name);
        return pixels;
    };
    auto yellowNear = [&](const std::vector<testsupport::Rgba>& pixels, const math::Vec3& p, int r) {
        // Unlike in Lit, y is used directly as a row index here, so no flip is needed.
        const math::Vec2 at = Pixels(p);
        int n = 0;
        for (int y = int(at.y) - r; y <= int(at.y) + r; ++y)
            for (int x = int(at.x) - r; x <= int(at.x) + r; ++x) {
                // A square that reaches past the window is cut at its border, which keeps the
                // index below in range.
                if (x < 0 || y < 0 || x >= gl().Width() || y >= gl().Height()) continue;
                const auto& c = pixels[static_cast<size_t>(y) * gl().Width() + x];
                // The whole chain of conditions decides between 1 and 0. Blue must stay under 60,
                // so white or grey pixels do not count as yellow.
                n += c.r > 100 && c.g > 100 && c.b < 60 && c.a > 60 ? 1 : 0;
            }
        return n;
    };
    const std::vector<testsupport::Rgba> plain = draw("overlay-points");
    for (int i = 0; i < 4; ++i) EXPECT_GT(yellowNear(plain, track.m_ControlPoints[static_cast<size_t>(i)].position, 3), 0) << i;
    const math::Vec3 anchor = track.m_ControlPoints[3].position;
    // Counted before the flag is set, with the same 29 x 29 square as afterwards, so the marker
    // and links cancel out and the growth comes from the box.
    const int before = yellowNear(plain, anchor, 14);
    track.m_ControlPoints[3].IsAnchor = true;
    const std::vector<testsupport::Rgba> boxed = draw("overlay-anchor");
    // The box's edges around the marker, 5 units out each way.
    EXPECT_GT(yellowNear(boxed, anchor, 14), before + 10);
    bool cull = false, depth = false;
    // The overlay must leave face culling and depth testing switched on for whatever is drawn
    // after it.
    gl().Run([&] {
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
    });
    EXPECT_TRUE(cull);
    EXPECT_TRUE(depth);
    t_CurrentSong = nullptr;
}

TEST_F(TrackOverlayGlTest, SlideModeAndTheConstraintLabelStandWhereTheHudSays) {
    // The HUD checks below use fixed pixel positions, such as x = 640 at half the width, so they
    // hold only for this window size.
    gl().SetWindowSize(1280, 720);
    game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    m_Entry.m_AdvancedSplineEditor = true;
    SetUpCamera(0);
    t_CurrentSong = &m_Song;
    TrackEditor& editor = *game().m_TrackEditor;
    auto hud = [&](bool slide) {
        editor.m_SlideMode = slide;
        // The constraint follows the slide flag, so both labels appear in one picture and both are
        // missing from the other.
        editor.m_TranslationConstraint = slide ? TranslationConstraint_AlongNormal : TranslationConstraint_None;
        editor.PublishOverlayState();
        gl().Clear();
        gl().Run([&] {
            SetFullWindowViewport(game());
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            editor.DrawManipulatorHud();
            glFinish();
        });
        std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        Keep(pixels, slide ? "hud-slide" : "hud-plain");
        return pixels;
    };
    // Lit pixels in a band right of and below (x, y).
    auto band = [&](const std::vector<testsupport::Rgba>& pixels, int x0, int y0) {
        // Counts within 120 x 14 pixels and stops at the right and bottom borders; x0 and y0 must
        // not be negative.
        int n = 0;
        for (int y = y0; y < y0 + 14 && y < gl().Height(); ++y)
            for (int x = x0; x < x0 + 120 && x < gl().Width(); ++x)
                n += pixels[static_cast<size_t>(y) * gl().Width() + x].a > 128 ? 1 : 0;
        return n;
    };
    const std::vector<testsupport::Rgba> on = hud(true);
    const std::vector<testsupport::Rgba> off = hud(false);
    EXPECT_GT(band(on, 640, 648), 20) << "Slide Mode";
    EXPECT_GT(band(on, 640, 666), 20) << "the constraint";
    // The same two bands must be completely empty with slide mode off, which shows that the pixels
    // counted above belonged to the labels.
    EXPECT_EQ(band(off, 640, 648), 0);
    EXPECT_EQ(band(off, 640, 666), 0);
    EXPECT_GT(band(off, 72, 36), 20) << "anchor ratio";
    t_CurrentSong = nullptr;
}

namespace {

// The overlay shapes as they were drawn before one buffer took them all: each
// with a buffer of its own, made and deleted per draw.
void DrawOneByOne(FlatColorShader& flat, const std::vector<FlatColorShader::Item>& items) {
    flat.SetModelMatrix(math::Mat4(1.0f));
    for (const FlatColorShader::Item& item : items) {
        // The colour is set before each shape because the draw calls below take none themselves.
        flat.SetColor(item.colour.r, item.colour.g, item.colour.b, item.colour.a);
        switch (item.kind) {
            case FlatColorShader::Item::Marker: flat.DrawPointMarker(item.a); break;
            case FlatColorShader::Item::Box: flat.DrawWireBox(item.a, item.b); break;
            case FlatColorShader::Item::Line: Manipulator::DrawLine(flat.m_Program, item.a, item.b); break;
        }
    }
}

}  // namespace

// One buffer for the frame draws the very pixels the draw-per-buffer overlay
// drew: overlapping half-transparent shapes of every kind, blended in order,
// in pixel space and from a crowded track under the editor camera.
TEST_F(TrackOverlayGlTest, TheOverlayFromOneBufferDrawsWhatOneByOneDrew) {
    using Item = FlatColorShader::Item;
    std::vector<Item> crowded;
    for (int i = 0; i < 120; ++i) {
        const float f = static_cast<float>(i);
        // Spread over the test window, close enough to overlap.
        const float W = static_cast<float>(gl().Width()), H = static_cast<float>(gl().Height());
        // x runs from 10 to just short of W - 10, reaching W / 2 at i = 60, while y swings between
        // 0.2 H and 0.8 H.
        const math::Vec3 p(10.0f + (W - 20.0f) * f / 120.0f, H * 0.5f + H * 0.3f * std::sin(f * 0.4f), 0.0f);
        // The different remainders vary the channels independently. Alpha cycles through 1, 0.375,
        // 0.5 and 0.625, so most shapes blend with what lies under them and a changed draw order
        // would show.
        const math::Vec4 colour(i % 3 == 0 ? 1.0f : 0.5f, i % 2 == 0 ? 1.0f : 0.25f, i % 5 == 0 ? 1.0f : 0.0f,
                                i % 4 == 0 ? 1.0f : 0.25f + 0.125f * static_cast<float>(i % 4));
        crowded.push_back({Item::Marker, p, p, colour});
        // The larger corner comes first here, so the comparison also covers boxes whose corners
        // are given in reverse. The depth of 9 either way stays within the 10 of PixelSpace.
        if (i % 3 == 1) crowded.push_back({Item::Box, p + math::Vec3(9.0f), p - math::Vec3(9.0f), colour});
        crowded.push_back({Item::Line, p, p + math::Vec3(25.0f, -40.0f, 0.0f), math::Vec4(0.5f, 1.0f, 0.5f, 0.25f)});
        if (i > 0) crowded.push_back({Item::Line, crowded[crowded.size() - 3].a, p, math::Vec4(0.75f, 1.0f, 0.75f, 0.5f)});
    }
    // A crowded track under the editor camera, as the overlay builds it.
    m_Entry.m_AdvancedSplineEditor = true;
    Track& track = *game().m_Track;
    track.m_ControlPoints.clear();
    for (int i = 0; i < 80; ++i) {
        TrackControlPoint p;
        const float f = static_cast<float>(i);
        p.position = math::Vec3(25.0f * std::sin(f * 0.5f), 4.0f * std::sin(f * 0.2f), 6.0f * f);
        p.up = math::Vec3(0.0f, 1.0f, 0.0f);
        // Points 3, 10, 17 and so on up to 73 become anchors, eleven of the 80.
        p.IsAnchor = i % 7 == 3;
        track.m_ControlPoints.push_back(p);
    }
    track.RebuildSpline();
    SetUpCamera(0);
    t_CurrentSong = &m_Song;
    TrackEditor& editor = *game().m_TrackEditor;
    editor.SelectControlPoint(3, false);
    editor.SelectControlPoint(9, true);
    editor.PublishOverlayState();
    std::vector<Item> built;
    {
        // The spline mutex is held for the whole build, so the list comes from one unchanging set
        // of points.
        std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
        editor.BuildOverlayDraws(built, 0.0f);
    }
    ASSERT_GT(built.size(), 200u);

    struct Scene {
        const char* name;
        const std::vector<Item>* items;
        bool pixelSpace;
    };
    for (const Scene& scene : {Scene{"track", &built, false}, Scene{"crowded", &crowded, true}}) {
        SCOPED_TRACE(scene.name);
        // Both scenes share the shader's world transform, so each sets its own before drawing and
        // does not depend on the order of the list.
        if (scene.pixelSpace) PixelSpace();
        else SetUpCamera(0);
        std::vector<testsupport::Rgba> pictures[2];
        for (int batched = 0; batched < 2; ++batched) {
            gl().Clear();
            gl().Run([&] {
                // With depth testing and culling off for both pictures, the order of the items
                // alone decides how overlaps blend.
                glDisable(GL_DEPTH_TEST);
                glDisable(GL_CULL_FACE);
                FlatColorShader& flat = game().m_FlatColorShader;
                if (batched) flat.DrawItems(*scene.items);
                else DrawOneByOne(flat, *scene.items);
                glFinish();
            });
            pictures[batched] = gl().ReadAll(0);
        }
        Keep(pictures[1], std::string("overlay-batched-") + scene.name);
        size_t differing = 0, lit = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            const testsupport::Rgba& a = pictures[0][i];
            const testsupport::Rgba& b = pictures[1][i];
            // A pixel counts once if any of its four channels differs, and no tolerance is given.
            differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ? 1 : 0;
            lit += a.a > 0 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
        // Two blank pictures would also match, so the scene must light more than 100 pixels. Any
        // alpha above 0 counts, since many shapes are half transparent.
        EXPECT_GT(lit, 100u) << "the scene draws something";
    }
    t_CurrentSong = nullptr;
}

// The drags of the main thread while the render thread draws the overlay and
// the HUD from the same points (run under the thread sanitizer too).
TEST_F(TrackOverlayGlTest, DragsWhileTheRenderThreadDraws) {
    game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    m_Entry.m_AdvancedSplineEditor = true;
    Track& track = *game().m_Track;
    track.m_ControlPoints.clear();
    for (int i = 0; i < 6; ++i) {
        TrackControlPoint p;
        p.position = math::Vec3(0.0f, 0.0f, 30.0f * static_cast<float>(i));
        p.up = math::Vec3(0.0f, 1.0f, 0.0f);
        track.m_ControlPoints.push_back(p);
    }
    track.RebuildSpline();
    SetUpCamera(0);
    t_CurrentSong = &m_Song;
    TrackEditor& editor = *game().m_TrackEditor;
    editor.SelectControlPoint(2, false);
    editor.m_SlideMode = true;
    editor.PublishOverlayState();
    // The render thread's first frame places the handles.
    gl().Run([&] { editor.DrawEditorOverlay(); });
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread renderer([&] {
        while (!stop.load()) {
            gl().Run([&] {
                // Set inside the lambda as well as by the test, so the song is current where the
                // drawing runs.
                t_CurrentSong = &m_Song;
                editor.DrawEditorOverlay();
                editor.DrawManipulatorHud();
            });
            // Counted after Run returns, so the drag loop can wait for frames that were drawn
            // while it moved the mouse.
            frames.fetch_add(1);
        }
    });
    const math::Vec2 size(static_cast<float>(gl().Width()), static_cast<float>(gl().Height()));
    for (int mode : {Manipulator_Translation, Manipulator_Orientation, Manipulator_Scale}) {
        SCOPED_TRACE(mode);
        editor.m_Manipulator.SetMode(mode);
        // The handle's position is a fraction of the window, and multiplying by the size turns it
        // into mouse pixels.
        const math::Vec2 press = editor.m_Manipulator.Handle(0) * size;
        ASSERT_GT(press.x, -1.0f) << "the x handle is in view";
        g_EditorMouseX = press.x;
        g_EditorMouseY = press.y;
        // The editor is updated with the pointer on the handle before the press arrives.
        editor.Update(0);
        sf::Event down{};
        down.type = sf::Event::MouseButtonPressed;
        down.mouseButton.button = sf::Mouse::Left;
        down.mouseButton.x = static_cast<int>(press.x);
        down.mouseButton.y = static_cast<int>(press.y);
        editor.HandleEvents({down}, false, false, false, 0);
        ASSERT_TRUE(editor.m_Manipulator.Dragging());
        const int seen = frames.load();
        // Takes at least 20 steps and goes on until three more frames have been counted, so each
        // drag overlaps with drawing however slow the renderer is.
        for (int step = 1; step <= 20 || frames.load() < seen + 3; ++step) {
            // The offset stops growing at 20 right and 10 up, so extra steps spent waiting do not
            // lengthen the drag.
            g_EditorMouseX = press.x + static_cast<float>(std::min(step, 20));
            g_EditorMouseY = press.y - static_cast<float>(std::min(step, 20)) * 0.5f;
            editor.HandleEvents({}, false, step % 2 == 0, false, 0);
            editor.Update(0);
        }
        sf::Event up = down;
        up.type = sf::Event::MouseButtonReleased;
        editor.HandleEvents({up}, false, false, false, 0);
    }
    stop = true;
    // Joining first means the history and the globals below are touched with no other thread
    // drawing.
    renderer.join();
    // Each of the three modes makes one drag, and its many steps together leave a single history
    // entry.
    EXPECT_EQ(editor.HistorySize(), 3u);
    g_EditorMouseX = g_EditorMouseY = 0.0f;
    t_CurrentSong = nullptr;
}
