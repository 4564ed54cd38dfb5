// The chase camera behind each player's rig: it follows the rig along the
// track, lowers and closes in with speed, swings with boosts, rolls and shakes
// on springs, obeys the track's camera timelines and stretches the scene along
// the track. Render thread; ComputeRaceCamera makes no GL call.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "editors/WorldEditor.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "library/SongData.h"
#include "render/RaceFrame.h"
#include "render/ValueMapping.h"
#include "song/Song.h"
#include "song/Track.h"
#include "platform/MathKit.h"

namespace {

constexpr float kPi = 3.14159265f;


// A rotation of v about an axis through the origin; nothing for a zero axis.
math::Vec3 RotateAbout(const math::Vec3& axis, float angle, const math::Vec3& v) {
    const math::Vec3 n = math::SafeNormalize(axis);
    // A unit axis has a squared length of 1 and a zero axis 0, so 0.5 tells them apart despite
    // rounding.
    if (glm::dot(n, n) < 0.5f) return v;
    return math::Rotate(math::AxisAngle(n, angle), v);
}

// The rig's scroll stretch for a camera speed value: faster rigs see the notes
// stretched further ahead. (The rig's own curve comes with its movement.)
float SpeedCurveFor(float s) { return math::Clamp01(s / 60.0f) * 0.5f; }

// Walks a chain from its first point to an arc length; past the last segment
// the walk goes on straight along it.
math::Vec3 PointAtArcLength(const math::Vec3 (&chain)[20], float length) {
    // Holds the length up to chain[i]. With segments of 10 and a length of 15, the second segment
    // is picked and its point lies (15 - 10) / 10 = 0.5 along it. Segments of zero length are
    // passed over, which avoids dividing by zero.
    float walked = 0.0f;
    for (int i = 0; i < 19; ++i) {
        const math::Vec3 d = chain[i + 1] - chain[i];
        const float l = glm::length(d);
        if (walked + l >= length && l > 0.0f) return chain[i] + d * ((length - walked) / l);
        walked += l;
    }
    const math::Vec3 last = math::SafeNormalize(chain[19] - chain[18]);
    return chain[19] + last * (length - walked);
}

// Keeps glm::lookAt away from its two degenerate inputs. An eye on the target looks along +Z
// instead, and an up vector that is zero or within about 0.8 degrees of the view line is swapped
// for Z when the view is steep, else for Y.
math::Mat4 SafeLookAt(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up) {
    math::Vec3 forward = target - eye;
    if (glm::dot(forward, forward) < 1e-12f) forward = math::Vec3(0.0f, 0.0f, 1.0f);
    math::Vec3 u = math::SafeNormalize(up);
    if (glm::dot(u, u) < 0.5f || std::fabs(glm::dot(math::SafeNormalize(forward), u)) > 0.9999f)
        u = std::fabs(math::SafeNormalize(forward).y) > 0.9f ? math::Vec3(0.0f, 0.0f, 1.0f) : math::Vec3(0.0f, 1.0f, 0.0f);
    return glm::lookAt(eye, eye + forward, u);
}

}  // namespace

// Builds an eye E, a look point O and an up vector U, which the later steps move in turn, so their
// order matters. Results go to the frame, to this player's entry in m_PlayerViews and to
// m_ViewTransform, which the players share: the next call overwrites it. Step 11 belongs to
// SetUpRaceCamera and comes before this call.
void Game::ComputeRaceCamera(int k, RaceFrame& frame) {
    Song* song = t_CurrentSong;
    Car& rig = m_PlayerCars[k];
    RaceCameraState& camera = m_RaceCamera[k];
    const bool editing = Editing() != 0;
    const bool freeCamera = g_UseGameCamera;
    // True in play, and in an editor that has the game camera switched on; it gates the track's
    // stretch, the kicks, roll and yaw.
    const bool raceCamera = !editing || freeCamera;
    const Position at(static_cast<float>(frame.beat));

    math::Vec3 P;
    math::Quat R, T;
    rig.GetTransform(P, R, frame.drawTime, frame.drawTime, nullptr, &T);
    const math::Vec3 upT = math::Rotate(T, math::Vec3(0.0f, 1.0f, 0.0f));
    const math::Vec3 rightT = math::Rotate(T, math::Vec3(1.0f, 0.0f, 0.0f));
    const math::Vec3 upR = math::Rotate(R, math::Vec3(0.0f, 1.0f, 0.0f));
    const math::Vec3 forwardR = math::Rotate(R, math::Vec3(0.0f, 0.0f, 1.0f));
    const float trackParam = song ? m_Track->SampleToParam(frame.trackTime) : 0.0f;
    const math::Vec3 D = math::SafeNormalize(m_Track->TangentAt(trackParam, true).point);

    // A flat track takes neutral values: pitch is a factor, so 1, while height, roll and yaw are
    // added, so 0.
    const float pitch = RelaxedLoad(m_FlatTrackEnabled) ? 1.0f : m_Track->m_CameraPitch.m_Timeline.ValueAt(at);
    const float height = RelaxedLoad(m_FlatTrackEnabled) ? 0.0f : m_Track->m_CameraHeight.m_Timeline.ValueAt(at);
    const float cameraRoll = RelaxedLoad(m_FlatTrackEnabled) ? 0.0f : m_Track->m_CameraRoll.m_Timeline.ValueAt(at);
    const float cameraYaw = RelaxedLoad(m_FlatTrackEnabled) ? 0.0f : m_Track->m_CameraYaw.m_Timeline.ValueAt(at);

    // 1-2: the boost gauge eases towards the rig's; up and orientation follow it.
    const float u60 = math::Clamp01(static_cast<float>(frame.trackStep) / 735.0f);
    const float gauge = math::Clamp01(RelaxedLoad(rig.m_BoostGauge));
    camera.boostGauge += (gauge - camera.boostGauge) * std::min(1.0f, 0.2f * u60);
    const float g = math::Clamp01(camera.boostGauge);
    math::Vec3 U = LerpVector(upT, upR, g);
    // Whichever is larger, lane value or gauge, turns Q from T towards R, whereas U follows the
    // gauge alone.
    const math::Quat Q = math::Slerp(T, R, std::max(rig.LaneValueAtNow(frame.steeringTarget, frame.frameStep), g));

    // 3: speed and distance values.
    camera.speed = ApproachClamped(camera.speed, RelaxedLoad(rig.m_Speed), 0.25f, 1.0f);
    camera.distanceOffset = ApproachClamped(camera.distanceOffset, 0.0f, 0.125f, 0.1f);
    const int32_t rigLevel = RelaxedLoad(rig.m_RigLevel);
    // This mode replaces the eased speed with 35 for level 0 up to 75 for level 4. Levels 3 and 4
    // exceed 60, where the speed curves below are already at their end.
    if (m_RaceMode == 1 && rigLevel >= 0 && rigLevel <= 4) camera.speed = 35.0f + 10.0f * static_cast<float>(rigLevel);
    const float s = camera.speed;
    RelaxedStore(rig.m_ViewValue, s);

    // 4-5: height, back distance, field of view.
    const float h = MapRangeClamped(g, 0.0f, 1.0f, MapRangeClamped(s, 0.0f, 60.0f, 4.5f, 3.5f),
                                    MapRangeClamped(s, 0.0f, 60.0f, 3.5f, 2.5f));
    const float b0 = MapRangeClampedPow(s, 0.0f, 60.0f, -2.2f, -1.0f, 0.5f);
    // Negative means behind the rig, so a positive distance offset moves the eye further back. A
    // full gauge doubles the distance: at speed 60 without an offset, -1 becomes -2.
    const float b = (b0 - camera.distanceOffset) * (1.0f + std::sqrt(g));
    const float fov = editing && !freeCamera ? 80.0f : MapRangeClamped(s, 0.0f, 60.0f, 80.0f, 100.0f);
    frame.fieldOfView = fov;

    // 6: horizon stretch.
    float v = SpeedCurveFor(s);
    MissionNode* mission = t_CurrentMission;
    if (editing && !freeCamera) v = 0.0f;
    else if (mission && mission->m_SlowScrollSpeed && CurrentMissionDifficulty() && RelaxedLoad(*CurrentMissionDifficulty()) == 1)
        v = v * 0.5f - 0.2f;
    if (RelaxedLoad(m_SlowerScrollSpeed)) v *= 0.5f;
    float stretch = 1.0f;
    if (frame.beat > 0.0 && raceCamera && !RelaxedLoad(m_FlatTrackEnabled) && song && song->m_SongData)
        stretch = song->m_SongData->m_Stretch.m_Timeline.ValueAt(at);
    const float S = (v + 1.0f) * stretch;
    frame.horizonStretch = S;
    camera.speedStretch = S - 1.0f;
    // Set before step 7, because the bar chains and the horizon dip put their points through
    // ApplySpeedStretch of this same object.
    m_ViewTransform.m_PlayerPosition = P;
    m_ViewTransform.m_PlayerRotation = R;
    m_ViewTransform.m_SpeedStretch = D * (S - 1.0f);
    m_ViewTransform.m_SpeedStretchAmount = S - 1.0f;

    // 7: the bar chains ahead of the rig.
    const float lateral = Car::ClockToPosition(rig.m_LateralDrawn, frame.drawTime);
    for (int i = 0; i < 20; ++i) {
        // Squaring crowds the points near the rig: i = 10 gives 0.25, or 13450 samples ahead, and
        // i = 19 gives 48556. Dividing by S shortens the look-ahead, so at S = 1.5 the 13450
        // become 8966.
        const float t = (static_cast<float>(i) / 20.0f) * (static_cast<float>(i) / 20.0f);
        const int64_t time = frame.trackTime + static_cast<int64_t>(1.0f / S * static_cast<float>(static_cast<int64_t>(t * 53802.0f)));
        // Without a song this stays as constructed for each i, so the points of a chain coincide;
        // the zero-length checks in PointAtArcLength cover that case.
        Transform f;
        if (song) {
            const double beats = m_Track->ParamToSongPosition(m_Track->SampleToParam(time), *song);
            f = m_Track->FrameAtSongPosition(*song, beats, math::Vec2(-lateral, 0.0f));
        }
        const math::Vec3 side = math::Rotate(f.rotation, math::Vec3(1.0f, 0.0f, 0.0f)) * 7.998f;
        frame.barChains[0][i] = m_ViewTransform.ApplySpeedStretch(f.position + side);
        frame.barChains[1][i] = m_ViewTransform.ApplySpeedStretch(f.position - side);
        frame.barChains[2][i] = m_ViewTransform.ApplySpeedStretch(f.position);
    }

    // 8: the look point follows the rig's heading sideways.
    math::Vec3 O = (PointAtArcLength(frame.barChains[2], 15.0f) + PointAtArcLength(frame.barChains[2], 97.0f)) * 0.5f;
    {
        const float d = glm::length(P - O);
        // A is as far away as O but straight along the rig's heading. Taken into Q's frame, just
        // the sideways part of the gap is added to O, so the heading does not alter its height or
        // depth there.
        const math::Vec3 A = P + forwardR * d;
        const math::Vec3 B = math::Rotate(glm::inverse(Q), A - O);
        O = O + math::Rotate(Q, math::Vec3(B.x, 0.0f, 0.0f));
    }

    // 9: the eye behind and above the rig.
    math::Vec3 toLook = O - P;
    // With the look point on the rig there is no direction to build L from, so the heading stands
    // in.
    if (glm::dot(toLook, toLook) < 1e-12f) toLook = forwardR;
    const math::Quat L = math::LookRotation(toLook, U);
    math::Vec3 E = P + math::Rotate(L, math::Vec3(0.0f, h + height, b));

    // 10: pitch down towards the rig.
    const float p = std::pow(math::Clamp01(s / 60.0f), 0.8f) * kPi / 20.0f + kPi / 5.0f;
    O = P + RotateAbout(rightT, p * (1.0f - 0.25f * g) * pitch, O - P);

    // 12: an editor may take the camera.
    bool editorCamera = false;
    Editor* const editor = m_CurrentEditor;
    if (editing && editor) {
        // GetCamera gets copies, so E, O and U keep their values when it returns false. A true
        // result also skips the horizon dip below; the tangent it may change is not read back.
        math::Vec3 tangent = D, up = U, target = O, eye = E;
        editorCamera = editor->GetCamera(P, trackParam, up, target, tangent, eye);
        if (editorCamera) {
            E = eye;
            O = target;
            U = up;
        }
    }

    // 13: the boost swing.
    if (g > 0.0f) {
        // Eye and look point turn about the rig by the same angle, which keeps the distance
        // between them.
        const float a = rig.TiltFromAngle(S - 1.0f);
        E = P + RotateAbout(upR, -a * g, E - P);
        O = P + RotateAbout(upR, -a * g, O - P);
    }

    // 14: kicks, pull back and the ground clamp.
    if (raceCamera) {
        camera.distanceKick = RampValue(frame.trackStep, 735, camera.distanceKick, 0.0f, 0.06f, 0.025f);
        // Runs after distanceKick has moved, so the follower chases this frame's value.
        camera.kickFollower = RampValue(frame.trackStep, 735, camera.kickFollower, camera.distanceKick, 0.1f, 0.075f);
        // The floor of 1 keeps the division below valid for a top speed of 0. At speed 60 with a
        // rating of 70 and no kick, w is about -0.107, a pull back along the track.
        const float rating = std::max(RelaxedLoad(rig.m_TopSpeed) * 70.0f, 1.0f);
        const float w = -(s / rating * 0.125f + camera.kickFollower);
        E += D * w;
        O += D * w;
        float kickTarget = math::Clamp01(camera.kickFollower / 3.0f);
        if (RelaxedLoad(rig.m_HyperDrift) && frame.drawTime > RelaxedLoad(rig.m_HyperStart) + RelaxedLoad(rig.m_HyperLockout))
            kickTarget = 1.0f;
        m_AberrationKick = RampValue(frame.trackStep, 735, m_AberrationKick, kickTarget, 0.1f, 0.075f);
        const math::Vec3 floorPoint = P + upT * 0.5f;
        // Signed height over a plane half a unit above the rig. At -0.2 the eye is raised by 0.2
        // onto the plane, while the look point stays.
        const float above = glm::dot(E - floorPoint, upT);
        if (above <= 0.0f) E -= upT * above;
    }

    // 15: the pitch push.
    math::Vec3 n = math::SafeNormalize(E - O);
    E += n * ((pitch - 1.0f) * -4.0f);

    // 16-18: roll, yaw and shake.
    if (raceCamera) {
        const float u = math::Clamp01(static_cast<float>(frame.frameStep) / 735.0f);
        // For the first 14700 samples after the stamp, a third of a second, the spring steps at
        // the lower rate.
        const float rate = frame.drawTime - camera.roll.stamp < 14701 ? 0.075f : 0.1f;
        StepCameraSpring(camera.roll, u, rate);
        // A timeline value of 1 is half a turn of roll, but a whole turn of yaw below.
        const float roll = camera.roll.value + cameraRoll * kPi;
        if (std::fabs(roll) > 0.001f) U = RotateAbout(n, roll, U);
        // Yaw orbits a point 30 units ahead of the eye instead of turning the eye on the spot.
        const math::Vec3 pivot = E + math::SafeNormalize(O - E) * 30.0f;
        E = pivot + RotateAbout(upT, cameraYaw * 2.0f * kPi, E - pivot);
        O = pivot + RotateAbout(upT, cameraYaw * 2.0f * kPi, O - pivot);
    }
    StepCameraSpring(camera.shake, u60, 0.1f);
    const float seconds = static_cast<float>(frame.trackTime) / 44100.0f;
    // Swings three times per second of track time, at most half the spring's value to either side.
    // Moving E and O alike slides the view without turning it.
    const float shake = camera.shake.value * std::sin(seconds * 2.0f * kPi * 3.0f) * 0.5f;
    E += rightT * shake;
    O += rightT * shake;

    // 19: projection.
    m_ViewTransform.m_EyePosition = E;
    const int players = std::clamp(RelaxedLoad(m_NumPlayers), 1, 2);
    const float windowWidth = static_cast<float>(std::max(1, m_windowWidth.load(std::memory_order_relaxed)));
    const float windowHeight = static_cast<float>(std::max(1, m_windowHeight.load(std::memory_order_relaxed)));
    // Two players split the window side by side: 1920 by 1080 gives each an aspect of 960 / 1080,
    // about 0.89.
    const float width = players == 2 ? windowWidth / 2.0f : windowWidth;
    const float aspect = width / windowHeight;
    {
        // Each matrix write holds the mutex in its own short scope. It is not re-entrant, so
        // nothing inside may lock it again.
        std::lock_guard<std::mutex> viewLock(m_ViewMutex);
        m_ViewTransform.m_ProjectionMatrix =
            glm::perspective(math::DegreesToRadians(fov), aspect, 0.1f, 5000.0f);
    }
    m_ViewTransform.ResetModelMatrix();
    PlayerView& view = m_PlayerViews[k];
    view.projection = m_ViewTransform.m_ProjectionMatrix;

    // 21: the horizon dip, when the track ahead drops out of view.
    {
        std::lock_guard<std::mutex> viewLock(m_ViewMutex);
        // A provisional view: the dip test needs the projection and this matrix in place to
        // measure where the track lands on screen.
        m_ViewTransform.m_ViewMatrix = SafeLookAt(E, O, U);
    }
    if (!editorCamera && song) {
        float yPrevious = 100.0f, best = 0.0f, yMin = 100.0f;
        for (int i = 0; i <= 10; ++i) {
            // Probes from 8268 to 35831 samples ahead, about 0.19 to 0.81 seconds.
            const int64_t offset = (132300 + 44100 * static_cast<int64_t>(i)) / 16;
            Transform t;
            m_Track->TransformAtParam(m_Track->SampleToParam(frame.trackTime + offset), t);
            math::Vec3 screen(0.0f);
            m_ViewTransform.WorldToScreen(m_ViewTransform.ApplySpeedStretch(t.position), screen, false);
            const float y = screen.y;
            // High where y is at most 0.05 and no longer falling from probe to probe. Going from
            // 0.05 to 0.04 scores 0.6; a drop of 0.025 or more scores 0, as does the first probe,
            // compared with 100.
            const float c = math::Clamp01((y - (yPrevious - 0.025f)) / 0.025f) * (1.0f - math::Clamp01((y - 0.05f) / 0.025f));
            best = std::max(best, c);
            yMin = std::min(yMin, y);
            yPrevious = y;
        }
        if (0.05f - yMin > 0.0f && best > 0.0f) {
            // With yMin at 0.04, e is 0.01 and its ramp 0.2, so the turn starts gently; e is
            // capped at half the field of view.
            const float e = std::min(0.5f, 0.05f - yMin);
            O = E + RotateAbout(rightT, -e * math::DegreesToRadians(fov) * math::Clamp01(e / 0.05f) * best, O - E);
        }
    }

    // 22: the final view and the culling planes.
    {
        std::lock_guard<std::mutex> viewLock(m_ViewMutex);
        m_ViewTransform.m_ViewMatrix = SafeLookAt(E, O, U);
    }
    // Copied per player, since m_ViewTransform will hold the next player's matrices.
    view.view = m_ViewTransform.m_ViewMatrix;
    view.eye = E;
    math::Vec3 m = math::SafeNormalize(O - E);
    if (glm::dot(m, m) < 0.5f) m = math::Vec3(0.0f, 0.0f, 1.0f);
    const float fovRadians = math::DegreesToRadians(fov);
    // Tilts the side planes' normals off the view direction. With aspect 1, 90 degrees and S = 1
    // the tilt is 45 degrees; S = 1.5 lowers it to about 34, widening the kept region to match the
    // stretch.
    const float side = kPi / 2.0f - std::atan(aspect * std::tan(fovRadians / 2.0f) * S);
    view.planes[0] = m;
    view.planes[1] = RotateAbout(U, side, m);
    view.planes[2] = RotateAbout(U, -side, m);
    // The factor 0.8 leaves a margin: at 90 degrees the normal tilts 36 degrees instead of the
    // exact 45.
    view.planes[3] = RotateAbout(math::Rotate(Q, math::Vec3(1.0f, 0.0f, 0.0f)), -(kPi - fovRadians) / 2.0f * 0.8f, m);
    frame.target = O;
    frame.up = U;
}

void Game::SetUpRaceCamera(int k, RaceFrame& frame) {
    Car& rig = m_PlayerCars[k];
    // 11: a paused editor puts the rig back on the lane middle.
    if (Editing() != 0 && m_Paused) {
        // Must precede ComputeRaceCamera, which reads this lateral clock for the bar chains.
        rig.m_LateralDrawn.start = frame.drawTime;
        rig.m_LateralDrawn.rate = 0.0f;
        rig.m_LateralDrawn.base = 0.0f;
    }
    ComputeRaceCamera(k, frame);

    // 20, 23, 24: player uniforms, the flat-colour matrices, the sky box.
    const ViewTransform& view = m_ViewTransform;
    const glm::vec3 stretch = view.m_SpeedStretch;
    for (Shader* shader : {m_StandardShader.get(), m_ParticleShader.get(), m_HoldShader.get(), m_ZigZagShader.get(),
                           m_TrackLinesShader.get()})
        if (shader) shader->SetPlayerUniforms(view.m_EyePosition, view.m_PlayerPosition, stretch, view.m_PlayerRotation);
    if (m_WorldEditor) m_WorldEditor->EvaluateWorldParameters(static_cast<float>(frame.beat));
    if (m_FlatColorShader.m_Program != 0) {
        const math::Mat4 world = view.m_ProjectionMatrix * view.m_ViewMatrix * view.m_ModelMatrix;
        const math::Mat4 identity(1.0f);
        // glUniform calls act on the bound program, hence the bind first and the unbind after.
        GL_CHECK(glUseProgram(m_FlatColorShader.m_Program));
        GL_CHECK(glUniformMatrix4fv(m_FlatColorShader.m_WorldTransformLocation, 1, GL_FALSE, &world[0][0]));
        GL_CHECK(glUniformMatrix4fv(m_FlatColorShader.m_ModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
        GL_CHECK(glUseProgram(0));
    }
    const glm::vec3 noStretch(0.0f);
    const glm::quat identity = math::IdentityQuat();
    for (Shader* shader : {m_FullBrightShader.get(), m_StandardShader.get()})
        if (shader) shader->SetPlayerUniforms(view.m_EyePosition, glm::vec3(0.0f), noStretch, identity);
    if (m_WaterShader)
        m_WaterShader->SetPlayerUniforms(view.m_EyePosition, view.m_PlayerPosition, stretch, view.m_PlayerRotation);
    // With the depth test off the sky also writes no depth.
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    if (m_SkyboxShader && m_SkyboxShader->Bind()) m_SkyboxShader->SetVec3("viewPos", view.m_EyePosition);
    // The sky is seen from inside; the world objects' pass turns culling on again.
    GL_CHECK(glDisable(GL_CULL_FACE));
    if (m_WorldEditor) {
        const glm::vec3 eye = view.m_EyePosition;
        m_WorldEditor->DrawSkybox(true, &eye, false);
    }
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    // glClear honours the depth mask, so writing must be on before the clear below.
    GL_CHECK(glDepthMask(GL_TRUE));
    GL_CHECK(glDepthFunc(GL_LEQUAL));
    GL_CHECK(glDepthRange(0.0, 1.0));
    GL_CHECK(glEnable(GL_CULL_FACE));
    GL_CHECK(glCullFace(GL_BACK));
    GL_CHECK(glClear(GL_DEPTH_BUFFER_BIT));
}
