// Where a rig is drawn (render thread).
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/SteeringLaneTimeline.h"
#include "song/Track.h"

// Turns a rig's lateral record and song time into a pose on the track. ComputeTransform does the
// shared work: GetTransform asks it for a camera-relative pose, while UpdateTransform asks for a
// world pose and stores it in both m_Transform and the entity. Two clocks run through it: rigTime
// picks the place along the track, and t reads the lateral motion. The remaining functions derive
// lane scales, a tilt angle and a smoothed steering value.
void Car::ComputeTransform(math::Vec3& position, math::Quat& rotation, int64_t rigTime, int64_t t,
                           math::Vec3* surfacePosition, math::Quat* baseRotation, bool relativeToCamera, bool drawn) {
    const Game* game = Game::Get();
    const Song* song = t_CurrentSong;
    float x = ClockToPosition(drawn ? m_LateralDrawn : m_Lateral, t);
    const float beats = game ? game->SamplesToBeats(rigTime) : static_cast<float>(rigTime) / 44100.0f;
    if (relativeToCamera && game) {
        const Track& track = *game->m_Track;
        const Position at(beats);
        const float g = game->m_FlatTrackEnabled ? 0.0f : track.m_CameraXPosition.m_Timeline.ValueAt(at);
        // The flag of the node at or before the beat; the default before the first.
        const auto& follows = track.m_CameraXPositionFollowsTrackCenter.m_Timeline;
        const int i = follows.IndexAtOrBefore(at.value);
        const bool followsCenter = i >= 0 ? follows.m_Nodes[static_cast<size_t>(i)].m_Value : follows.m_DefaultNode.m_Value;
        // With x = 2, g = 0.5 and a track middle of 3, the following case gives 1.5 and the other
        // gives 2 - (3 - 0.5) = -0.5.
        if (followsCenter) x -= g;
        else x -= track.TrackMiddleAt(RelaxedLoad(m_RigLevel), at) - g;
    }
    Transform frame;
    if (game && song) frame = game->m_Track->FrameAtSongPosition(*song, beats, math::Vec2(-x, 0.0f));
    const math::Vec3 up = math::Rotate(frame.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
    // One unit off the surface along the frame's own up; surfacePosition keeps the point without
    // this lift.
    position = frame.position + up;
    if (surfacePosition) *surfacePosition = frame.position;
    if (baseRotation) *baseRotation = frame.rotation;
    // The camera-relative lean also scales with the boost gauge, so an empty gauge gives none.
    const float lean = relativeToCamera ? RelaxedLoad(m_Lean) / 5.0f * RelaxedLoad(m_BoostGauge) : RelaxedLoad(m_Lean);
    rotation = frame.rotation * math::AxisAngle(math::Vec3(0.0f, 0.0f, 1.0f), lean);
}

void Car::GetTransform(math::Vec3& position, math::Quat& rotation, int64_t rigTime, int64_t t,
                       math::Vec3* surfacePosition, math::Quat* baseRotation) {
    ComputeTransform(position, rotation, rigTime, t, surfacePosition, baseRotation, true, true);
}

void Car::UpdateTransform(int64_t t, int64_t rigTime) {
    math::Vec3 position;
    math::Quat rotation;
    math::Quat base;
    ComputeTransform(position, rotation, rigTime, t, nullptr, &base, false, true);
    m_Transform->position = position;
    // Only the entity pose below carries the lean; m_Transform keeps the track's plain rotation.
    m_Transform->rotation = base;
    // The entity pose is the one the main thread sweeps for collisions and
    // places the rig's sound at: it is set under the pose lock.
    Transform pose;
    pose.position = position;
    pose.rotation = rotation;
    SetTransform(pose, true);
}

void Car::LaneSlotTransform(Transform& out, const LateralRecord& lateral, int column, int64_t t, float offset) {
    // Columns 0 to 3 centre on -4, -1.334, 1.332 and 3.998.
    const float d = ClockToPosition(lateral, t) - (static_cast<float>(column) * 2.666f - 4.0f + offset);
    out.position = math::Vec3(0.0f);
    out.rotation = math::IdentityQuat();
    // The x scale holds the signed distance itself; the height is 1.25 up to a distance of 1, 1.0
    // at 3 and 0.75 from 5 on.
    out.scale = math::Vec3(d, 1.25f - 0.5f * std::clamp((std::fabs(d) - 1.0f) * 0.25f, 0.0f, 1.0f), 1.0f);
}

float Car::TiltFromAngle(float x) const {
    const float h = RelaxedLoad(m_Heading);
    const math::Vec2 v(std::sin(h), std::cos(h) * (x + 1.0f));
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Reached when x is -1 and the heading is 0; the negated test also catches NaN.
    if (!(length > 0.0f)) return 0.0f;
    const float angle = std::acos(std::clamp(v.y / length, -1.0f, 1.0f));
    return h < 0.0f ? -angle : angle;
}

float Car::SteeringTargetAt(int64_t t) const {
    const Song* song = t_CurrentSong;
    if (!song || m_PlayerIndex < 0 || m_PlayerIndex > 1) return 0.0f;
    const Position at(static_cast<float>(song->SamplesToPosition(t)));
    // Command generation refills the timeline on the main thread.
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    int index;
    return SteeringLaneTimeline::ValueAt(song->m_SteeringLanes[m_PlayerIndex], at, index).m_LaneValue != 0 ? 1.0f : 0.0f;
}

float Car::LaneValueAtNow(float target, int64_t dt) {
    if (m_PlayerIndex < 0) return 0.0f;
    const float rate = static_cast<float>(std::max<int64_t>(dt, 0)) / 735.0f * 0.3f;
    const float blend = RelaxedLoad(m_SteeringBlend);
    const float gap = target - blend;
    // The rate is 0.3 per 735 samples: a gap of 1 closes to 0.7, then 0.49.
    float step = std::clamp(rate * gap, -rate, rate);
    // A long dt would overshoot: 7350 samples give a rate of 3, so a gap of 0.5 would step 1.5.
    if (std::fabs(step) > std::fabs(gap)) step = gap;
    RelaxedStore(m_SteeringBlend, blend + step);
    return blend + step;
}
