// Drawing the lane objects for the viewed rig, steering their looping sounds
// by its distance and side, and re-arming them at a song start.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "graphics/GlCheck.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// Draws the lane objects at their places on the track, sets the volume, pan and rate of their
// looping sounds from the viewed rig's time and sideways position, and arms them again when a song
// starts. For each object the frame at its beat gives the model matrix, which must be set before
// the draw that uses it, and the type then decides what is drawn and heard. The armed flag is the
// shared state: it hides spent beams and coins and mutes their sounds. Both entry points hold the
// lane object lock while they walk the nodes.
void DrawLaneModel(Model* model, const float* color = nullptr, float alpha = 1.0f) {
    if (model) model->Draw(0, color, 0, 0, alpha);
}

// Beams are seen through and from both sides: no depth writes, no culling.
// Nothing to switch when there is no beam model to draw.
void SetBeamState(bool on, const Model* beam) {
    // Both calls of a pair must get the same beam, or the depth and culling state would stay
    // switched after the draw.
    if (!beam) return;
    if (on) {
        GL_CHECK(glDepthMask(GL_FALSE));
        GL_CHECK(glDisable(GL_CULL_FACE));
    } else {
        GL_CHECK(glEnable(GL_CULL_FACE));
        GL_CHECK(glDepthMask(GL_TRUE));
    }
}

}  // namespace

void Track::DrawTrackObjects(const Car& rig, bool editing, int64_t t) {
    Game* game = Game::Get();
    const Song* song = t_CurrentSong;
    // Without a game or a current song there is nothing to place objects by, so this leaves before
    // taking the lock.
    if (!game || !song) return;
    const MissionNode* mission = t_CurrentMission;
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    ViewTransform& view = game->m_ViewTransform;
    const math::Vec3 one(1.0f, 1.0f, 1.0f);
    const float rigX = Car::ClockToPosition(rig.m_LateralDrawn, t);
    // The beam textures scroll one unit a second of song time.
    const float scroll = -static_cast<float>(static_cast<double>(game->GetSongTimeSamples()) / 44100.0);
    // The offset is stored in the model itself, so it is set right before each draw. A null model
    // passes through, and DrawLaneModel skips it.
    auto scrolled = [scroll](Model* model) {
        if (model) model->m_UVOffset.x = scroll;
        return model;
    };
    // The editor shows barriers and checkpoints even when no mission enables them.
    const bool barriers = editing || (mission && mission->m_DamagingBarriersEnabled);
    const bool checkpoints = editing || (mission && mission->m_CheckpointsEnabled);

    ProtectedObjectAccess access(m_LaneObjectMutex, m_LaneObjects);
    for (auto& node : access->m_Nodes) {
        LaneObject& o = node.m_Value;
        // Markers and kinds the game does not know are never drawn or heard.
        if (o.m_Type < 2 || o.m_Type > 7) continue;
        const float beat = node.m_Position.value;
        math::Vec3 P;
        math::Quat R;
        FrameAt(SongPositionToParam(beat, *song), P, R, nullptr, true);
        const math::Vec3 up = math::Rotate(R, math::Vec3(0.0f, 1.0f, 0.0f));
        const math::Vec3 side = math::Rotate(R, math::Vec3(-1.0f, 0.0f, 0.0f));
        // Lifted 0.1 along the frame's up and moved to the object's own lateral position. Types 3
        // to 5 replace this matrix with one on the track's centre.
        view.SetModelMatrix(P + up * 0.1f + side * o.m_X, R, one);
        switch (o.m_Type) {
            case 2:
                if (mission && mission->m_SanityMeter && rig.GetBoostFlag()) {
                    const float green[4] = {0.0f, 2.0f, 0.0f, 1.0f};
                    DrawLaneModel(game->m_SanityPickupModel.get(), green);
                }
                break;
            case 3: {
                if (!barriers) break;
                view.SetModelMatrix(P, R, one);
                DrawLaneModel(game->m_BarrierSidesModel.get());
                // A barrier that is no longer armed keeps its side posts but loses beam and
                // emitter.
                if (o.m_Armed) {
                    Model* beam = game->m_BarrierBeamModels[2].get();
                    SetBeamState(true, beam);
                    DrawLaneModel(scrolled(beam), nullptr, mission && mission->m_BacktraceWeapon ? 1.0f : 0.5f);
                    DrawLaneModel(scrolled(game->m_BarrierEmitterModels[2].get()));
                    SetBeamState(false, beam);
                }
                const int64_t s = song->PositionToSamples(beat);
                // Fades over 132300 samples, three seconds at 44100, on either side of the
                // barrier: 1.5 seconds away gives 0.5.
                float v = 1.0f - math::Clamp01(static_cast<float>(std::llabs(t - s)) / 132300.0f);
                // While editing the barrier is drawn but stays silent.
                if (!o.m_Armed || editing) v = 0.0f;
                sounds.SetVolume(o.m_SoundId, v);
                break;
            }
            case 4: {
                if (!checkpoints) break;
                view.SetModelMatrix(P, R, one);
                DrawLaneModel(game->m_BarrierSidesModel.get());
                Model* beam = game->m_BarrierBeamModels[1].get();
                SetBeamState(true, beam);
                // The beam goes as soon as the view, or any computer rig, reaches it.
                const int64_t s = game->BeatsToSamples(beat);
                bool shown = t < s;
                // Each computer rig is judged by its own car time, and a single one past the
                // checkpoint hides the beam.
                for (const Car* rival : game->m_ComputerCars)
                    if (rival && rival->ToCarTime(t) > s) shown = false;
                if (shown) DrawLaneModel(scrolled(beam), nullptr, 0.6f);
                DrawLaneModel(scrolled(game->m_BarrierEmitterModels[1].get()));
                SetBeamState(false, beam);
                break;
            }
            case 5: {
                if (!barriers) break;
                // Only the beam swings sideways by this offset; the posts and emitter stay on the
                // centre. Pan, rate and the nearness check follow the beam.
                const float E = o.ZigZagOffsetAt(t);
                view.SetModelMatrix(P, R, one);
                DrawLaneModel(game->m_BarrierSidesModel.get());
                DrawLaneModel(scrolled(game->m_BarrierEmitterModels[0].get()));
                Model* beam = game->m_BarrierBeamModels[0].get();
                SetBeamState(true, beam);
                view.SetModelMatrix(P + side * E, R, one);
                DrawLaneModel(scrolled(beam));
                SetBeamState(false, beam);
                const int64_t s = song->PositionToSamples(beat);
                // Fades over five seconds, drops to 0.7 of that once the barrier is behind, and is
                // squared when set. At 2.5 seconds past, 0.5 * 0.7 = 0.35 becomes about 0.12.
                float v = 1.0f - math::Clamp01(static_cast<float>(std::llabs(t - s)) / 220500.0f);
                if (s < t) v *= 0.7f;
                if (!o.m_Armed || editing) v = 0.0f;
                // A beam two units further along the lane axis than the rig gives a pan of 1.
                const float pan = (rigX - E) * -0.5f;
                sounds.SetVolume(o.m_SoundId, v * v);
                sounds.SetPan(o.m_SoundId, pan);
                sounds.SetRate(o.m_SoundId,
                               TurnSpeedFactor(static_cast<float>(s), 0.0f, E, static_cast<float>(t), 44100.0f, rigX));
                const TimingWindowResult near = NoteTimingWindowCheck(s, 0, E, 2.666f, t, 44100, rigX, 2.666f);
                sounds.SetVolume(o.m_SecondSoundId, near.inside ? 1.0f : 0.0f);
                // Rate and pan matter only while the second sound is audible, so outside the
                // window they are left alone.
                if (near.inside) {
                    sounds.SetRate(o.m_SecondSoundId, near.factor);
                    sounds.SetPan(o.m_SecondSoundId, pan);
                }
                break;
            }
            case 6:
                if (mission && mission->m_MissionPickupsEnabled) DrawLaneModel(game->m_MissionPickupModel.get());
                break;
            case 7: {
                if (o.m_Armed) {
                    // Five radians a second of track time, so a full turn takes about 1.26
                    // seconds.
                    const float turn = static_cast<float>(t) * 5.0f / 44100.0f;
                    // Multiplying on the right spins the coin about its own up axis, so it stays
                    // upright on a tilted track.
                    const math::Quat spun = R * math::AxisAngle(math::Vec3(0.0f, 1.0f, 0.0f), turn);
                    view.SetModelMatrix(P + up * 0.1f + side * o.m_X, spun, math::Vec3(0.5f, 0.5f, 0.5f));
                    DrawLaneModel(game->m_CoinModel.get());
                }
                const int64_t s = song->PositionToSamples(beat);
                // Fades over 176400 samples, four seconds, and is squared when set: two seconds
                // away gives 0.25.
                float v = 1.0f - math::Clamp01(static_cast<float>(std::llabs(t - s)) / 176400.0f);
                if (!o.m_Armed || editing) v = 0.0f;
                sounds.SetVolume(o.m_SoundId, v * v);
                sounds.SetPan(o.m_SoundId, (rigX - o.m_X) / -3.0f);
                sounds.SetRate(o.m_SoundId, TurnSpeedFactor(static_cast<float>(s), 0.0f, o.m_X, static_cast<float>(t),
                                                            44100.0f, rigX));
                break;
            }
            default: break;
        }
    }
}

void Track::PrepareForSongStart(const Song& song) {
    ProtectedObjectAccess access(m_LaneObjectMutex, m_LaneObjects);
    // Without this, beams and coins spent in the last run would stay hidden and silent.
    for (auto& node : access->m_Nodes) node.m_Value.m_Armed = true;
    // Reads the song's end sample from the game, so that must be set before this call.
    RefillCurvature(song);
}
