/*
 * Checks two mappings of the editor: song time to a height in the window, and track position to a
 * camera. The first runs from samples or beats to pixels and back, scaled by g_EditorZoom[0]. The
 * second places the eye from the camera angles and g_EditorZoom[1] in 3-D, or from the track's
 * frame at the current song time in 2-D. Zooms and angles are globals, so the tests set them and
 * call PublishEditorGlobals before asking the editor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EditorTestRig.h"
#include "core/Transform.h"
#include "song/Track.h"

TEST(PanelAxis, TimeScaleAndTheAxis) {
    // The scale falls in a line from 1 at zoom 2 to 0.1 at zoom 60 and then stays: at zoom 40 it
    // is 1 - 0.9 * 38 / 58 = 0.41034.
    const std::vector<std::pair<float, float>> scales = {{2.0f, 1.0f}, {40.0f, 0.41034f}, {60.0f, 0.1f}, {90.0f, 0.1f}};
    for (auto [zoom, s] : scales) EXPECT_NEAR(Editor::TimeScaleAt(zoom), s, 1e-4f) << zoom;
    EditorRig rig;  // 120 BPM, 1280 x 720
    g_EditorZoom[0] = 2.0f;
    PublishEditorGlobals();
    const int64_t now = 44100 * 3;
    // One second ahead at zoom 2: the window top.
    EXPECT_NEAR(rig.editor->SampleToScreenY(now + 44100, now), 0.0f, 1e-3f);
    EXPECT_NEAR(rig.editor->PositionToScreenY(8.0f, now), 0.0f, 1e-3f) << "beat 8 is 4 s at 120 BPM";
    EXPECT_NEAR(rig.editor->SampleToScreenY(now, now), rig.editor->NowLineY(), 1e-3f);
    for (float zoom : {2.0f, 40.0f, 70.0f}) {
        g_EditorZoom[0] = zoom;
        PublishEditorGlobals();
        for (int64_t sample : {now - 30000, now, now + 12345, now + 200000}) {
            const float y = rig.editor->SampleToScreenY(sample, now);
            // One sample of slack, as the height is a float and the way back ends on a whole
            // sample.
            EXPECT_LE(std::llabs(rig.editor->ScreenYToSample(y, now) - sample), 1) << zoom << " " << sample;
        }
    }
    // Strictly inside (-H/2, 3H/2).
    g_EditorZoom[0] = 2.0f;
    PublishEditorGlobals();
    struct OnScreen {
        float y;
        bool on;
    };
    for (const OnScreen c : {OnScreen{-360.0f, false}, OnScreen{-359.0f, true}, OnScreen{1079.0f, true},
                             OnScreen{1080.0f, false}}) {
        const int64_t sample = rig.editor->ScreenYToSample(c.y, now);
        const float beats = static_cast<float>(rig.song->SamplesToPosition(sample));
        const float y = rig.editor->PositionToScreenY(beats, now);
        // Judged on the height the beat maps back to, since rounding to a whole sample can move
        // -360 or 1080 by a fraction of a pixel.
        const bool inside = y > -360.0f && y < 1080.0f;
        EXPECT_EQ(rig.editor->IsPositionOnScreen(beats, now), inside) << c.y;
    }
    // The margin of 10 widens the window to -10 and 730: a span ending at -11 or starting at 731
    // is out, one that covers the whole window is in.
    EXPECT_FALSE(rig.editor->IsSpanOnScreen(-20.0f, -11.0f, 10.0f));
    EXPECT_TRUE(rig.editor->IsSpanOnScreen(-20.0f, 800.0f, 10.0f));
    EXPECT_FALSE(rig.editor->IsSpanOnScreen(731.0f, 900.0f, 10.0f));
}

TEST(PanelAxis, EditorCameraOfThe3DAnd2DEditors) {
    EditorRig rig;
    rig.editor->is3D = true;
    Transform frame;
    rig.game->m_Track->TransformAtParam(0.3f, frame);
    struct Case {
        float a0, a1;
        math::Vec3 offset;  // target - eye at zoom 150
    };
    // The offsets follow 150 * (-cos a0 * cos a1, sin a1, sin a0 * cos a1). At a1 = -0.61 the y
    // part is 150 * -0.5729 = -85.93, so the eye is above the target.
    const std::vector<Case> cases = {
        {0.0f, 0.0f, {-150.0f, 0.0f, 0.0f}},
        {1.5707964f, 0.0f, {0.0f, 0.0f, 150.0f}},
        {0.0f, 1.5707964f, {0.0f, 150.0f, 0.0f}},
        // The default angles: above and behind, looking down the track.
        {1.57f, -0.61f, {-0.0979f, -85.9301f, 122.9472f}},
    };
    for (const Case& c : cases) {
        g_EditorCameraAngles[0] = c.a0;
        g_EditorCameraAngles[1] = c.a1;
        g_EditorZoom[1] = 150.0f;
        PublishEditorGlobals();
        // Filled with 9 so that an output GetCamera leaves alone can be told from one it writes.
        math::Vec3 up(9.0f), target(9.0f), direction(9.0f), eye(9.0f);
        ASSERT_TRUE(rig.editor->GetCamera(math::Vec3(1.0f), 0.3f, up, target, direction, eye));
        EXPECT_NEAR(glm::length(target - frame.position), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(up - math::Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-6f);
        EXPECT_NEAR(glm::length((target - eye) - c.offset), 0.0f, 1e-3f) << c.a0 << " " << c.a1;
        EXPECT_NEAR(glm::length(direction - c.offset / 150.0f), 0.0f, 1e-5f);
    }
    // One Ctrl+wheel notch from 150.
    rig.editor->HandleEvents({EditorRig::Wheel(1)}, false, true, false, 0);
    EXPECT_NEAR(g_EditorZoom[1], 139.25f, 0.01f);
    // The game camera chosen: nothing written.
    g_UseGameCamera = true;
    math::Vec3 up(9.0f), target(9.0f), direction(9.0f), eye(9.0f);
    EXPECT_FALSE(rig.editor->GetCamera(math::Vec3(1.0f), 0.3f, up, target, direction, eye));
    EXPECT_EQ(eye, math::Vec3(9.0f));
    EXPECT_EQ(target, math::Vec3(9.0f));
    g_UseGameCamera = false;
    // 2-D: the target stays, up and direction untouched, the eye behind by the frame's rotation.
    rig.editor->is3D = false;
    g_EditorZoom[0] = 40.0f;
    PublishEditorGlobals();
    const math::Vec3 point(3.0f, 4.0f, 5.0f);
    target = point;
    ASSERT_TRUE(rig.editor->GetCamera(point, 0.3f, up, target, direction, eye));
    EXPECT_EQ(target, point);
    EXPECT_EQ(up, math::Vec3(9.0f));
    EXPECT_EQ(direction, math::Vec3(9.0f));
    // The rotation is the one at the song's current time, not at the 0.3 passed in; the eye offset
    // (1, 40, -40) goes with the zoom of 40.
    math::Vec3 framePoint;
    math::Quat rotation;
    rig.game->m_Track->FrameAt(rig.game->m_Track->SampleToParam(rig.song->AudioToTrackSamples(rig.game->GetSongTimeSamples())),
                               framePoint, rotation);
    EXPECT_NEAR(glm::length(eye - (point - math::Rotate(rotation, math::Vec3(1.0f, 40.0f, -40.0f)))), 0.0f, 1e-3f);
}
