// The parameter panel's time axis and the editor camera (render thread).
#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "core/Transform.h"
#include "editors/Editor.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// Gives 0 when there is no game object, so code that divides by the height has to check it first.
float PanelHeight() {
    Game* game = Game::Get();
    return static_cast<float>(game ? game->m_windowHeight.load() : 0);
}

}  // namespace

// The order matters: v is first turned about Z by -a1, then the tilted result is swung about Y by
// a0. Swapping the two would tilt about an axis that no longer follows the swing.
math::Vec3 EditorOrbitRotate(float a0, float a1, const math::Vec3& v) {
    const math::Quat rz = math::AxisAngle(math::Vec3(0.0f, 0.0f, 1.0f), -a1);
    const math::Quat ry = math::AxisAngle(math::Vec3(0.0f, 1.0f, 0.0f), a0);
    return math::Rotate(ry, math::Rotate(rz, v));
}

// Falls linearly from 1.0 at zoom 2 or less to 0.1 at zoom 60 or more; zoom 31 gives 0.55. It
// never reaches zero, so ScreenYToSample can divide by it.
float Editor::TimeScaleAt(float zoom) { return 1.0f - 0.9f * std::clamp((zoom - 2.0f) / 58.0f, 0.0f, 1.0f); }

Editor::TimeAxis Editor::AxisAt(int64_t now) const {
    TimeAxis axis;
    axis.height = PanelHeight();
    axis.scale = TimeScaleAt(EditorGlobalsSnapshot().zoom[Is3D() ? 1 : 0]);
    axis.now = now;
    axis.song = t_CurrentSong;
    return axis;
}

// The current time sits at 85% of the height and later samples lie higher up. With height 1000 and
// scale 1, one second ahead lands at y = 0; at scale 0.1 it lands at 765. Subtracting as integers
// before the float cast keeps precision deep into a song.
float Editor::TimeAxis::SampleToScreenY(int64_t sample) const {
    return 0.85f * height - scale * (static_cast<float>(sample - now) / 44100.0f) * 0.85f * height;
}

// With no song, beats are taken directly as seconds.
float Editor::TimeAxis::PositionToScreenY(float beats) const {
    const double seconds = song ? song->PositionToSeconds(beats) : beats;
    // Before the song's start the sample count would wrap as unsigned: it stays signed here.
    const auto sample = static_cast<int64_t>(seconds * 44100.0);
    return SampleToScreenY(sample);
}

float Editor::SampleToScreenY(int64_t sample, int64_t now) const { return AxisAt(now).SampleToScreenY(sample); }

float Editor::PositionToScreenY(float beats, int64_t now) const { return AxisAt(now).PositionToScreenY(beats); }

// Inverse of SampleToScreenY: with height 1000 and scale 1, y = 425 gives now + 22050.
int64_t Editor::ScreenYToSample(float y, int64_t now) const {
    const float h = PanelHeight();
    if (!(h > 0.0f)) return now;
    const float s = TimeScaleAt(EditorGlobalsSnapshot().zoom[Is3D() ? 1 : 0]);
    return now + static_cast<int64_t>(44100.0 * ((1.0 - y / (0.85 * h)) / s));
}

// Allows half a panel of slack at both ends: height 1000 accepts y between -500 and 1500,
// exclusive. A zero height accepts nothing.
bool Editor::IsPositionOnScreen(float beats, int64_t now) const {
    const int h = static_cast<int>(PanelHeight());
    const float y = PositionToScreenY(beats, now);
    return y > static_cast<float>(-(h / 2)) && y < static_cast<float>(h / 2 + h);
}

// The ends may come in either order. Only a span with both ends past the same edge is rejected, so
// one that covers the whole panel still counts.
bool Editor::IsSpanOnScreen(float y1, float y2, float margin) const {
    const float h = PanelHeight();
    if (y1 < -margin && y2 < -margin) return false;
    if (y1 > h + margin && y2 > h + margin) return false;
    return true;
}

// On false no output is written. The 3D branch ignores point and aims at the track position for
// param; the other branch sets only target and eye, leaving up and direction as the caller passed
// them.
bool Editor::GetCamera(const math::Vec3& point, float param, math::Vec3& up, math::Vec3& target,
                          math::Vec3& direction, math::Vec3& eye) {
    if (g_UseGameCamera.load()) return false;
    Game* game = Game::Get();
    if (!game || !game->m_Track) return false;
    const EditorGlobals globals = EditorGlobalsSnapshot();
    if (Is3D()) {
        Transform frame;
        game->m_Track->TransformAtParam(param, frame);
        up = math::Vec3(0.0f, 1.0f, 0.0f);
        target = frame.position;
        const math::Vec3 offset =
            EditorOrbitRotate(globals.cameraAngles[0], globals.cameraAngles[1], math::Vec3(globals.zoom[1], 0.0f, 0.0f));
        // The eye stands on the offset's side: the default angles then look down
        // the track from above and behind, not up at the road's culled underside.
        eye = target + offset;
        direction = math::SafeNormalize(-offset);
        return true;
    }
    // The published playback clock: the main thread's own song time is not for this thread.
    const int64_t playback = game->m_ScrubPlaying.load() ? RelaxedLoad(game->m_ScrubStartSample) : game->GetSongTimeSamples();
    const Song* song = t_CurrentSong;
    const int64_t trackSamples = song ? song->AudioToTrackSamples(playback) : playback;
    math::Vec3 framePoint;
    math::Quat rotation;
    // The eye's offset turns with the track's orientation at the playback position, while the
    // target stays the caller's point.
    game->m_Track->FrameAt(game->m_Track->SampleToParam(trackSamples), framePoint, rotation);
    const float z = globals.zoom[0];
    target = point;
    eye = point - math::Rotate(rotation, math::Vec3(1.0f, z, -z));
    return true;
}
