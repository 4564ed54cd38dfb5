// The race frame: the time it shows, the draw distance, and each player's 3-D
// passes in their fixed order. Render thread.
#include "render/RaceFrame.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "campaign/MissionNode.h"
#include "campaign/requirements/TimeRequirement.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "core/LoopWatchdog.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "race/Entity.h"
#include "render/DamagingTrack.h"
#include "render/Particle.h"
#include "render/RaceStepProbe.h"
#include "render/RenderThreadResources.h"
#include "song/Song.h"
#include "song/Track.h"
#include "world/WorldObject.h"

// Draws one race frame from the song clock to the last player's hints. DrawRaceFrame turns the
// audio position into draw, track and beat times, settles the draw distance, then runs the passes
// once per player, handing one RaceFrame from pass to pass. The view set-up leads each player's
// turn, since later passes project through its matrices. Most GL state is switched by hand between
// passes, so moving a pass also moves the depth and culling state it relies on. What the next
// frame needs goes into RaceFrameState at the end, and RaceStep names each stage along the way.
std::atomic<RaceFrameStepRecord*> g_RaceFrameStepRecord{nullptr};
std::atomic<RaceStepProbe> g_RaceStepProbe{nullptr};

void RaceStep(const char* label) {
    g_RenderThreadWatchdog.SetState(label);
    // The probe runs before the label is recorded and outside the record's mutex, so a probe may
    // take that mutex itself.
    if (RaceStepProbe probe = g_RaceStepProbe.load(std::memory_order_acquire)) probe(label);
    if (RaceFrameStepRecord* record = g_RaceFrameStepRecord.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(record->mutex);
        // Labels count only between a frame's start mark and its closing decrement. With frames =
        // 1 the first whole frame is kept, the count falls to 0 at its end, and later labels are
        // dropped.
        if (record->started && record->frames > 0) record->labels.emplace_back(label);
    }
}

namespace {

constexpr float kTwoPi = 6.28318531f;

// Rounding down rather than towards zero keeps the result from going negative before the song
// starts: -0.25 gives 0.75. The subtraction is done in double so that a large beat number keeps
// its fraction.
float Frac(double x) { return static_cast<float>(x - std::floor(x)); }

// The node value at or before a beat: the timeline's default before its first node.
int TrackLinesAt(const Track& track, float beat) {
    const auto& lines = track.m_TrackLines;
    const int i = lines.IndexAtOrBefore(beat);
    // The value is used as a bit mask by the target bar pass, so the float stored in the node is
    // cut to a whole number.
    if (i >= 0) return static_cast<int>(lines.m_Nodes[static_cast<size_t>(i)].m_Value);
    return static_cast<int>(lines.m_DefaultNode.m_Value);
}

}  // namespace

// 11025 samples are a quarter second at 44100 Hz. With raw at 100000, a previous time of 50000
// becomes 88975 after a stall, and 120000 becomes 100000 after a jump back.
int64_t ClampPreviousDrawTime(int64_t previous, int64_t raw) { return std::clamp(previous, raw - 11025, raw); }

int64_t DrawTimeFromRaw(int64_t raw, int32_t videoOffsetMs) {
    // Milliseconds become samples: an offset of 100 ms shows the song 4410 samples earlier, a
    // negative offset shows it later.
    return raw - static_cast<int64_t>(static_cast<double>(videoOffsetMs) / 1000.0 * 44100.0);
}

float WorldBeatValue(double beat, bool lessFlashing) {
    if (lessFlashing) return 0.5f;
    // The value is 1 on the beat and falls faster as the next one nears: beat 4.0 gives 1, beat
    // 4.75 gives 0.5. The max keeps a negative number out of the square root.
    return std::sqrt(std::max(0.0f, 1.0f - Frac(beat)));
}

float TrackEdgeHudOffsetFor(int players, int width, int height) {
    if (players == 2) return 6.0f;
    // The height test comes first so that a window of no height never divides by zero. 1280x1024
    // has a ratio of 1.25 and gets 2, 1920x1080 has 1.78 and gets 0.
    if (height > 0 && static_cast<float>(width) / static_cast<float>(height) < 1.49f) return 2.0f;
    return 0.0f;
}

void UpdateDrawDistance(Game& game, float previousSpeedStretch) {
    if (game.Editing() != 0) {
        game.m_DrawDistanceUnits = game.m_FadeDistance = 2000.0f;
    } else {
        // The options screen and the race start change these on the main thread.
        switch (RelaxedLoad(game.m_DrawDistance)) {
            case 0: game.m_DrawDistanceUnits = game.m_FadeDistance = 400.0f; break;
            case 1: game.m_DrawDistanceUnits = game.m_FadeDistance = 1000.0f; break;
            case 2: game.m_DrawDistanceUnits = game.m_FadeDistance = 3000.0f; break;
            case 3: {
                const float fpsTarget = RelaxedLoad(game.m_DrawDistanceFPSTarget);
                // A target of zero or less falls back to 60, which also keeps the division below
                // valid. The budget is in microseconds per frame: 60 gives about 16667.
                const float target = fpsTarget > 0.0f ? fpsTarget : 60.0f;
                const float budget = 1000000.0f / target;
                const float work = static_cast<float>(game.m_RenderFrameWorkUs.load(std::memory_order_relaxed));
                const float f = work / 8333.0f;
                float goal = RelaxedLoad(game.m_AutoDrawDistanceTarget);
                // Between 85 and 95 percent of the budget the goal rests, which stops it swinging
                // back and forth. Outside that band it shrinks fifteen times faster than it grows:
                // at a 60 fps target, 16666 us of work (f = 2) takes off 15 units, while 12500 us
                // (f = 1.5) adds 0.75. The floor is 300, and the ceiling of 5000 drops as the
                // speed stretch rises.
                if (work > 0.95f * budget) goal = std::max(300.0f, goal - f * 7.5f);
                else if (work < 0.85f * budget) goal = std::min(5000.0f / (1.0f + previousSpeedStretch), goal + f * 0.5f);
                RelaxedStore(game.m_AutoDrawDistanceTarget, goal);
                // Each frame closes f/10 of the gap to the goal, so f = 1.5 covers 15 percent of
                // it. Longer frames take larger steps, which keeps the pace similar in real time.
                float smoothed = RelaxedLoad(game.m_AutoDrawDistance);
                // Without work measured yet the smoothing has nothing to go by.
                if (f > 0.0f) smoothed += (goal - smoothed) / (10.0f / f);
                RelaxedStore(game.m_AutoDrawDistance, smoothed);
                // The draw distance takes the goal at once while the fade distance trails behind
                // it, so in this mode the two may differ.
                game.m_DrawDistanceUnits = goal;
                game.m_FadeDistance = smoothed;
                break;
            }
            default: break;  // an unknown setting keeps what was there
        }
    }
    // The squares are renewed after every branch, because the visibility test of the surface
    // pieces takes them instead of the plain distances.
    game.m_DrawDistanceSq = game.m_DrawDistanceUnits * game.m_DrawDistanceUnits;
    game.m_FadeDistanceSq = game.m_FadeDistance * game.m_FadeDistance;
}

math::Vec3 IntersectChainWithPlane(const math::Vec3 (&chain)[20], const math::Vec3& planePoint,
                                   const math::Vec3& planeNormal) {
    for (int i = 0; i < 19; ++i) {
        const math::Vec3& a = chain[i];
        const math::Vec3& b = chain[i + 1];
        const math::Vec3 d = b - a;
        const float denominator = glm::dot(d, planeNormal);
        // A segment parallel to the plane, or one whose two points coincide, has no single
        // crossing and would divide by nearly zero.
        if (std::fabs(denominator) < 1e-12f) continue;
        // s is the place along the segment, 0 at a and 1 at b. From z = 0 to z = 10 with the plane
        // at z = 4, it is 4 / 10 = 0.4. The length of the normal cancels out, so it need not be
        // exactly 1.
        const float s = glm::dot(planePoint - a, planeNormal) / denominator;
        // The end segments reach on as rays: the first backwards beyond point
        // 0, the last forwards beyond point 19.
        const bool hit = i == 0 ? s <= 1.0f : i == 18 ? s >= 0.0f : (s >= 0.0f && s <= 1.0f);
        if (hit) return a + d * s;
    }
    return math::Vec3(0.0f, 0.0f, 0.0f);
}

math::Vec2 TrackEdgeAnchor(const Game& game, const math::Vec3 (&chain)[20], float a, float h, const math::Vec3& Q,
                           const math::Vec3& F, const math::Vec3& Rt, float* scaleOut) {
    // The plane stands across F at distance a from Q, so the anchor follows the edge through
    // curves instead of lying on a straight line ahead.
    const math::Vec3 c = IntersectChainWithPlane(chain, Q + F * a, F);
    math::Vec3 s0, s1;
    game.m_ViewTransform.WorldToScreen(c, s0, false);
    // A second point one Rt further along shows how large that step appears at this depth, which
    // gives the scale.
    game.m_ViewTransform.WorldToScreen(c + Rt, s1, false);
    const float width = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float height = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float viewportWidth = game.m_HalfWidthViewport.load(std::memory_order_relaxed) ? width / 2.0f : width;
    // The screen distance is a fraction of the viewport's width, and the aspect ratio turns it
    // into a fraction of its height, the unit of s0.y. In a split 1920x1080 window the viewport is
    // 960 wide, so 0.09 becomes 0.08. A window of no height uses a factor of 1.
    const float scale = glm::length(math::Vec2(s1.x - s0.x, s1.y - s0.y)) * (height > 0.0f ? viewportWidth / height : 1.0f);
    if (scaleOut) *scaleOut = scale;
    // Screen y grows downwards, so raising the point subtracts: a scale of 0.08 and h = 2 move it
    // up by 0.16.
    return math::Vec2(s0.x, s0.y - scale * h);
}

void StepCameraSpring(CameraSpring& spring, float u, float rate) {
    // The pull towards zero and the damping act on the velocity before it moves the value; the
    // order affects how the spring settles. With u = 1, rate = 0.1, value 1 and velocity 0, the
    // velocity becomes -0.1, then -0.09, and the value 0.991.
    spring.velocity -= spring.value * 0.1f * u;
    spring.velocity *= 1.0f - u * rate;
    spring.value += spring.velocity * 0.1f * u;
    if (spring.period > 0.0f) {
        // The value is wrapped into the half period either side of zero, so the spring returns the
        // short way round. With a period of 360, 190 becomes 370, then 10, then -170.
        const float half = spring.period / 2.0f;
        spring.value = std::fmod(spring.value + half, spring.period);
        // fmod keeps the sign of its first argument, so a negative remainder needs one more
        // period.
        if (spring.value < 0.0f) spring.value += spring.period;
        spring.value -= half;
    }
    // The limits apply to the wrapped value. Dropping the velocity at a limit keeps the spring
    // from pushing on against it in later steps.
    if (spring.value < spring.lower || spring.value > spring.upper) {
        spring.value = std::clamp(spring.value, spring.lower, spring.upper);
        spring.velocity = 0.0f;
    }
}

void Game::DrawWater(const Transform& trackPose, float seconds, const math::Vec3& viewDirection,
                     float horizonStretch) {
    if (!m_WorldEditor || !m_WorldEditor->m_ShowWater || !m_WorldEditor->m_WaterModel || !m_WaterShader) return;
    // Culling is still off when this returns; DrawRaceFrame turns it on again before the world
    // objects.
    GL_CHECK(glDisable(GL_CULL_FACE));
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    Transform water = trackPose;
    // The level is turned by the track's rotation first, so the water rises along the track's own
    // up direction, not the world's.
    water.position += math::Rotate(water.rotation, math::Vec3(0.0f, m_WorldEditor->m_CurrentWaterLevel, 0.0f));
    m_ViewTransform.SetModelMatrix(water.position, water.rotation, math::Vec3(1.0f));
    // Uniforms go to the bound program, so they are set only once the bind has succeeded.
    if (m_WaterShader->Bind()) {
        m_WaterShader->SetFloat("uTime", seconds);
        m_WaterShader->SetVec3("viewDirection", viewDirection);
        m_WaterShader->SetFloat("horizonStretch", horizonStretch);
    }
    glm::vec4 colour = m_WorldEditor->m_CurrentWaterColor;
    m_WorldEditor->m_WaterModel->Draw(0, &colour[0], 0, 0, Editing() != 0 ? 0.5f : 1.0f);
    // Without this reset, later draws that set no matrix of their own would sit at the water's
    // pose.
    m_ViewTransform.ResetModelMatrix();
}

void Game::DrawRaceFrame(RaceFrameState& state) {
    // The record is marked before the first RaceStep call, otherwise the frame's first label would
    // be dropped.
    if (RaceFrameStepRecord* record = g_RaceFrameStepRecord.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->started = true;
    }
    RaceStep("calculate songtime");
    Song* song = t_CurrentSong;
    // Without a song the frame ends before state is touched, so firstFrame stays set for the first
    // frame that has one.
    if (!song) return;
    RaceFrame frame;
    int64_t raw = GetSongTimeSamples();
    // While the song editor scrubs, the scrub position is the song position.
    if (m_ScrubPlaying) raw = m_StoredSongPosition.load(std::memory_order_relaxed);
    // This must come before frameStep is taken: it bounds the step after a stall or a seek, when
    // the stored time can be far from raw.
    state.previousDrawTime = ClampPreviousDrawTime(state.previousDrawTime, raw);
    frame.rawTime = raw;
    frame.drawTime = DrawTimeFromRaw(raw, VideoOffsetWithBufferMs());
    frame.previousDrawTime = state.previousDrawTime;
    frame.frameStep = frame.drawTime - frame.previousDrawTime;
    // The song's mapping works in seconds, so samples are converted on the way in and back again
    // on the way out.
    frame.trackTime =
        static_cast<int64_t>(song->AudioToTrackSeconds(static_cast<double>(frame.drawTime) / 44100.0) * 44100.0);
    // The first frame has no earlier track time, so it uses its own and gets a step of 0 instead
    // of one measured from the start of the song.
    frame.previousTrackTime = state.firstFrame ? frame.trackTime : state.previousTrackTime;
    frame.trackStep = frame.trackTime - frame.previousTrackTime;
    frame.beat = song->SamplesToPosition(frame.drawTime);
    // The pulse runs from 0 to 1 and is 0.5 on the beat, 1 a quarter beat later and 0 at three
    // quarters.
    frame.beatPulse = (std::sin(static_cast<float>(frame.beat) * kTwoPi) + 1.0f) * 0.5f;
    if (m_WorldEditor) m_WorldEditor->m_BeatFlash.store(WorldBeatValue(frame.beat, RelaxedLoad(m_LessFlashing)));
    const Position at(static_cast<float>(frame.beat));

    frame.cameraPitch = RelaxedLoad(m_FlatTrackEnabled) ? 1.0f : m_Track->m_CameraPitch.m_Timeline.ValueAt(at);
    frame.cameraHeight = RelaxedLoad(m_FlatTrackEnabled) ? 0.0f : m_Track->m_CameraHeight.m_Timeline.ValueAt(at);
    // The fade is 1 up to a camera height of 10, 0.5 at 30, and 0 from 50 upwards.
    frame.heightFade = std::clamp(1.0f - (frame.cameraHeight - 10.0f) / 40.0f, 0.0f, 1.0f);

    // The distance is shared by both views and set before either camera, so it uses the first
    // player's stretch from the last frame.
    UpdateDrawDistance(*this, m_RaceCamera[0].speedStretch);

    // The count indexes the per-player arrays, so it is held to at most two. With zero, the whole
    // loop is skipped.
    const int players = std::clamp(RelaxedLoad(m_NumPlayers), 0, 2);
    const int width = m_windowWidth.load(std::memory_order_relaxed);
    const int height = m_windowHeight.load(std::memory_order_relaxed);
    // Split screen lays out over half the window. A single player gets 1.6 times the height
    // whatever the window's width: 1728 at a height of 1080.
    m_LayoutWidth.store(players == 2 ? width / 2 : static_cast<int>(static_cast<float>(height) * 1.6f),
                        std::memory_order_relaxed);
    for (PlayerView& view : m_PlayerViews) view = PlayerView{};
    frame.leftWall = m_Track->m_LeftWallPosition.m_Timeline.ValueAt(at);
    frame.rightWall = m_Track->m_RightWallPosition.m_Timeline.ValueAt(at);
    frame.cylinder = m_Track->CylinderAt(at);
    InitFlagPairs(*this);

    RaceStep("draw for each player");
    for (int k = 0; k < players; ++k) {
        Car& rig = m_PlayerCars[k];
        frame.player = k;
        rig.TakeLatestLateral();
        frame.laneFrame = m_Track->FrameAtSongPosition(
            *song, frame.beat, math::Vec2(-m_Track->TrackMiddleAt(RelaxedLoad(rig.m_RigLevel), at), 0.0f));
        if (m_ViewTransforms[k]) *m_ViewTransforms[k] = frame.laneFrame;
        frame.steeringTarget = rig.SteeringTargetAt(frame.drawTime);

        RaceStep("get ready to draw 3d");
        {
            // The current editor's timeline lock: its edits and this view set-up never overlap.
            Editor* editor = m_CurrentEditor.load();
            // The lock stays empty when no editor is open. It is released at the end of this
            // block, before g_SongCommandsMutex is taken further down, so the two are not held
            // together here.
            std::unique_lock<std::recursive_mutex> editorLock;
            if (editor) editorLock = std::unique_lock<std::recursive_mutex>(editor->m_TimelinesMutex);
            SetPlayerViewport(k);
            SetUpRaceCamera(k, frame);
        }

        RaceStep("now draw 3d stuff");
        if (m_CompositeShader && m_CompositeShader->Bind()) {
            // The floor of 1 keeps the division valid for a car with no top speed. A top speed of
            // 2 gives 140, so at speed 70 the aberration is 0.75 + 0.5 plus the kick.
            const float rating = std::max(RelaxedLoad(m_PlayerCars[k].m_TopSpeed) * 70.0f, 1.0f);
            const float aberration =
                Editing() != 0 ? 0.0f : m_RaceCamera[k].speed / rating * 1.5f + 0.5f + m_AberrationKick;
            m_CompositeShader->SetFloat("aberrationPc", aberration);
        }
        m_ViewTransform.ResetModelMatrix();
        SetPlayerViewport(k);
        m_TrackEdgeHudOffset = TrackEdgeHudOffsetFor(players, width, height);

        RaceStep("update health bar models");
        // The bars are fitted to frame.barChains, so this has to follow SetUpRaceCamera, the only
        // earlier call that is handed the frame.
        if (RenderThreadResources* hud = state.hud) {
            math::Vec3 P;
            math::Quat R;
            rig.GetTransform(P, R, frame.drawTime, frame.drawTime, nullptr, nullptr);
            const math::Vec3 forward = math::Rotate(R, math::Vec3(0.0f, 0.0f, 1.0f));
            const math::Vec3 right = math::Rotate(R, math::Vec3(1.0f, 0.0f, 0.0f));
            for (int bar = 0; bar < 4; ++bar) {
                if (!hud->m_BarSources[bar]) continue;
                // Health on the +x edge (left on screen), boost on the -x edge.
                const int chain = bar < RenderThreadResources::BoostBackground ? 0 : 1;
                hud->m_Bars[bar].FitToTrackEdge(k, *hud->m_BarSources[bar], frame.barChains[chain], P, forward, right);
            }
        }
        PlaceHitFlashes(k, frame);

        // Held through the drawing passes until the training wheel points are stored. The world
        // object and vertex mutexes are taken inside it, and that order must stay the same.
        std::unique_lock<std::recursive_mutex> commandsLock(g_SongCommandsMutex);
        RaceStep("start motion blur");
        const bool motionBlur = RelaxedLoad(m_MotionBlur) && players == 1;
        if (motionBlur) {
            static std::atomic<int> reports{0};
            const GLenum attachments[1] = {GL_COLOR_ATTACHMENT2};
            // An error left by earlier calls is fetched first, so that the check below does not
            // blame it on glDrawBuffers. If that call does fail, the setting is switched off, and
            // the blur pass tests it again before it runs.
            glGetError();
            glDrawBuffers(1, attachments);
            if (GLenum error = glGetError(); error != GL_NO_ERROR) {
                ReportGlError(reports, error, "RaceFrame", __LINE__, "glDrawBuffers(1, attachments);");
                RelaxedStore(m_MotionBlur, false);
            }
        }

        RaceStep("draw water");
        if (m_WorldEditor && m_WorldEditor->m_ShowWater) {
            Transform trackPose;
            m_Track->TransformAtParam(m_Track->SampleToParam(frame.trackTime), trackPose);
            DrawWater(trackPose, static_cast<float>(frame.drawTime) / 44100.0f,
                      frame.target - m_ViewTransform.m_EyePosition, frame.horizonStretch);
        }

        RaceStep("draw world objects");
        // The counters restart for each player, so the ratio stored after the loop describes this
        // view alone.
        g_WorldObjectsDrawn.store(0);
        g_WorldObjectsConsidered.store(0);
        GL_CHECK(glEnable(GL_CULL_FACE));
        if (m_WorldEditor) {
            std::lock_guard<std::recursive_mutex> worldLock(m_WorldObjectsMutex);
            const bool water = m_WorldEditor->m_ShowWater;
            // Reflections first, behind the water; autopopulated scenery before placed objects.
            for (bool reflection : {true, false}) {
                if (reflection && !water) continue;
                for (auto* list : {&m_AutopopulatedObjects, &m_WorldObjects})
                    for (auto& object : *list)
                        if (object) object->Draw(static_cast<float>(frame.beat), &m_PlayerViews[k], reflection);
            }
        }
        const int considered = g_WorldObjectsConsidered.load();
        // When nothing was considered the ratio is 1, which also avoids dividing by zero.
        g_WorldObjectsDrawnRatio.store(considered > 0 ? static_cast<float>(g_WorldObjectsDrawn.load()) / considered : 1.0f);

        // The blur comes before the track, notes and cars are drawn, so they are not in the
        // picture it works on. At a camera pitch of 1 the strength is 0.95 with an empty boost
        // gauge and 0.8 with a full one; at a pitch of 0 it is 0.5 whatever the gauge.
        RaceStep("apply motion blur");
        if (motionBlur && RelaxedLoad(m_MotionBlur))
            m_ScreenStuff.ApplyMotionBlur(
                (0.95f - std::clamp(m_RaceCamera[k].boostGauge, 0.0f, 1.0f) * 0.15f - 0.5f) * frame.cameraPitch + 0.5f);

        RaceStep("draw the track");
        SetPlayerViewport(k);
        DrawFightBoss(frame.drawTime);
        GL_CHECK(glDisable(GL_CULL_FACE));
        m_ViewTransform.ResetModelMatrix();
        if (IsDamagingTrackEnabled(song)) {
            // The vertex mutex is held across the draws as well, so the list of pieces cannot be
            // changed by another holder of the mutex halfway through.
            std::lock_guard<std::mutex> vertexLock(m_Track->m_VertexMutex);
            for (auto& piece : m_Track->m_SurfacePieces) {
                if (!piece || !piece->model) continue;
                float alpha = 1.0f;
                if (!IsSphereVisible(piece->bounds, &m_PlayerViews[k], m_DrawDistanceSq, m_FadeDistanceSq, alpha, false))
                    continue;
                // The type picks one of the surface textures, and the clamp keeps the index
                // between 0 and 9.
                const int type = std::clamp(piece->type, 0, 9);
                piece->model->Draw(BitmapTexture(m_TrackSurfaceTextures[type].get()), nullptr, 0, 0, alpha);
            }
        }
        GL_CHECK(glEnable(GL_CULL_FACE));

        RaceStep("draw lane objects");
        if (m_Track) m_Track->DrawTrackObjects(rig, Editing() != 0, frame.drawTime);

        RaceStep("draw the editor");
        if (m_CurrentEditor && m_CurrentEditor == m_TrackEditor.get()) m_TrackEditor->DrawEditorOverlay();
        if (m_CurrentEditor && m_CurrentEditor == m_WorldEditor.get())
            m_WorldEditor->DrawSelectionOverlay(m_ScrubPlaying ? raw : frame.drawTime);
        {
            const glm::vec3 noStretch(0.0f);
            math::Vec3 P;
            math::Quat R;
            rig.GetTransform(P, R, frame.drawTime, frame.drawTime, nullptr, nullptr);
            // These uniforms depend on the view, so they are loaded again for each player, after
            // the camera has set the eye position.
            for (Shader* shader : {m_StandardShader.get(), m_WaterShader.get(), m_ParticleShader.get(), m_FullBrightShader.get()})
                if (shader) shader->SetPlayerUniforms(m_ViewTransform.m_EyePosition, P, noStretch, R);
        }

        RaceStep("update player car transform");
        // All players' cars are placed, not just player k's, because the other car can be drawn in
        // this view too.
        for (int i = 0; i < players; ++i) {
            Car& other = m_PlayerCars[i];
            // The two players race the same song time here: the split's time
            // offset comes with the two-player race.
            other.UpdateTransform(frame.drawTime, frame.drawTime);
        }

        RaceStep("update zig zag particles");

        RaceStep("draw entities");
        GL_CHECK(glEnable(GL_DEPTH_TEST));
        Entity::DrawAll();

        RaceStep("draw target bar");
        BuildTargetBar(frame.leftWall - frame.rightWall, frame.cylinder);
        RaceCameraState& camera = m_RaceCamera[k];
        // The bar fades out fully until two seconds before time zero (88200 samples) and again
        // after the song's end. In between it fades with the boost gauge.
        const float fadeTarget =
            frame.trackTime < -88200 || frame.drawTime > m_SongEndSample ? 1.0f : camera.boostGauge;
        // The fade is kept in the camera state so that it carries on from frame to frame. 735
        // samples are one sixtieth of a second.
        camera.barFade = RampValue(frame.trackStep, 735, camera.barFade, fadeTarget, 0.1f, 0.1f);
        if (m_CurrentEditor && m_CurrentEditor == m_SongEditor.get()) {
            m_SongEditor->DrawSelectionOnTrack();
        } else if (!(rig.GetBoostFlag() && IsSteeringAllowed())) {
            GL_CHECK(glDisable(GL_DEPTH_TEST));
            const int lines = TrackLinesAt(*m_Track, static_cast<float>(frame.beat));
            // The bar is brightest on the beat and fades until the next one: a barFade of 0.2 at
            // beat 8.25 gives 0.8 * 0.75 = 0.6.
            const float alpha = (1.0f - camera.barFade) * (1.0f - Frac(frame.beat));
            const int texture = BitmapTexture(m_TargetBarBitmap.get());
            // Bit 1 draws the bar on the lane and bit 2 a second one 9.5 units above it along the
            // lane's up direction. A value of 3 draws both, 0 neither.
            if (lines & 1) {
                m_ViewTransform.SetModelMatrix(frame.laneFrame.position, frame.laneFrame.rotation, math::Vec3(1.0f));
                m_TargetBarModel.Draw(texture, nullptr, 0, 0, alpha);
            }
            if (lines & 2) {
                GL_CHECK(glDisable(GL_CULL_FACE));
                const math::Vec3 up = math::Rotate(frame.laneFrame.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
                m_ViewTransform.SetModelMatrix(frame.laneFrame.position + up * 9.5f, frame.laneFrame.rotation,
                                               math::Vec3(1.0f));
                m_TargetBarModel.Draw(texture, nullptr, 0, 0, alpha);
            }
            m_ViewTransform.ResetModelMatrix();
            GL_CHECK(glEnable(GL_DEPTH_TEST));
            GL_CHECK(glEnable(GL_CULL_FACE));
        }

        RaceStep("draw some particles");
        // Set here again because the branches above do not all pass through the lines that restore
        // depth and culling.
        GL_CHECK(glEnable(GL_DEPTH_TEST));
        GL_CHECK(glEnable(GL_CULL_FACE));
        // The step is passed in seconds, so 735 samples become 1/60. The mask has one bit per
        // player: 1 for the first, 2 for the second.
        DrawParticles(true, static_cast<float>(frame.trackStep) / 44100.0f, 0, static_cast<uint8_t>(1u << k));
        RaceStep("done drawing particles");

        RaceStep("draw time requirement marker");
        GL_CHECK(glEnable(GL_CULL_FACE));
        MissionNode* mission = t_CurrentMission;
        if (!mission && Editing() == 0 && m_RaceMode == 2) {
            DrawTargetBar(rig, frame.trackTime, 1);
        } else if (mission) {
            int64_t markers[3];
            bool first = false;
            // markers[0] is read only when first is set, so the pace flag stays false when there
            // is no first limit.
            const int count = TimeLimitMarkers(*mission, rig, frame.trackTime, m_SongEndSample, markers, first);
            // The first limit's marker ahead of the rig: it is behind the pace.
            RelaxedStore(rig.m_BehindPace, first && frame.trackTime < markers[0]);
            for (int i = 0; i < count; ++i) DrawTargetBar(rig, markers[i], 1);
        }

        RaceStep("draw 2d full screen effects");
        // With the depth test off, the note passes cover the track in the order they are drawn.
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        GL_CHECK(glDisable(GL_CULL_FACE));
        DrawNotePasses(k, frame, GlNoteBackend());

        RaceStep("draw the player car");
        // This is how far the viewing car's time runs ahead of the draw time. Taking it off the
        // other cars' times places them relative to this view: a viewer 1000 samples ahead sees a
        // car that is 1500 ahead at drawTime + 500.
        const int64_t lead = rig.ToCarTime(frame.drawTime) - frame.drawTime;
        // The trails of the other cars depend on the viewing player's gauge, not on their own.
        const float g = camera.boostGauge;
        if (Editing() == 0 && !RelaxedLoad(rig.m_Wrecked)) {
            rig.DrawRig(frame.drawTime, frame.drawTime, frame.frameStep);
            if (players > 1 && m_RaceMode != 1)
                for (int i = 0; i < players; ++i) {
                    Car& other = m_PlayerCars[i];
                    if (i == k || RelaxedLoad(other.m_Wrecked)) continue;
                    other.DrawRig(frame.drawTime, other.ToCarTime(frame.drawTime) - lead, frame.frameStep);
                    if (g != 0.0f) other.DrawTrail(frame.drawTime, g);
                }
            rig.DrawWeaponSweep(frame.drawTime);
        }

        RaceStep("draw rival cars");
        for (Car* rival : m_ComputerCars) {
            if (!rival) continue;
            rival->TakeLatestLateral();
            const int64_t rivalTime = rival->ToCarTime(frame.drawTime) - lead;
            // The transform is renewed even for a wrecked rival; only its drawing is skipped.
            rival->UpdateTransform(frame.drawTime, rivalTime);
            if (!RelaxedLoad(rival->m_Wrecked)) {
                rival->DrawRig(frame.drawTime, rivalTime, frame.frameStep);
                if (g != 0.0f) rival->DrawTrail(frame.drawTime, g);
            }
        }
        GL_CHECK(glDisable(GL_CULL_FACE));

        RaceStep("save training wheel button screen positions");
        m_ViewTransform.ResetModelMatrix();
        // The points are overwritten for each player, so the copy kept in state.lastFrame holds
        // those of the last one.
        for (int column = 0; column < 10; ++column) {
            math::Vec3 position;
            math::Quat rotation;
            m_Track->NoteTransform(RelaxedLoad(rig.m_RigLevel), *song, column, 0.0f, frame.beat, position, rotation);
            math::Vec3 screen(0.0f);
            m_ViewTransform.WorldToScreen(position, screen, false);
            frame.trainingWheelPoints[column] = screen;
        }
        // Released by hand so that the hints below are drawn without holding the song commands.
        commandsLock.unlock();

        // The bars themselves are drawn by the HUD pass.
        RaceStep("draw health and power bars");
        if (state.hud) DrawRaceHints(k, frame, *state.hud);
        RaceStep("PostDrawRender");
    }
    UpdateMissionDialog(frame);
    DrawTutorialReset(frame);
    state.lastFrame = frame;
    // The next frame clamps this against its own raw time before it measures a step from it.
    state.previousDrawTime = frame.drawTime;
    state.previousTrackTime = frame.trackTime;
    state.lastTrackStep = frame.trackStep;
    state.firstFrame = false;
    if (players > 0) state.framesDrawn.fetch_add(1, std::memory_order_relaxed);
    if (RaceFrameStepRecord* record = g_RaceFrameStepRecord.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(record->mutex);
        if (record->started && record->frames > 0) --record->frames;
    }
}
