// Drawing a rig on the render thread: its pose from the track frame and a
// stack of animated angles, its body, flames, shield and hyper ghost, and the
// two ribbons (the trail behind other rigs, the weapon's sweep ahead).
#include <algorithm>
#include <cmath>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "graphics/ZigZagModel.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "race/rivals/BoostAttack.h"
#include "render/RigAppearance.h"
#include "song/Song.h"
#include "song/Track.h"
#include "story/DrawRigParts.h"

namespace {

// Builds a rig's pose anew at every draw and issues its GL draws from it. DrawRig starts from the
// track frame, multiplies one rotation after another on the left, and sets the model matrix that
// the body and flames share. Eased values such as the hit twist, the bounce and the shown gauge
// are advanced inside the draw, so drawing changes state on the Car. The ribbons take another
// route: a Fill call builds the model, and its result decides whether DrawRibbon runs.
constexpr float kRigPi = 3.14159265f;

int64_t RigTrackSamples(int64_t t) {
    const Song* song = t_CurrentSong;
    return song ? song->AudioToTrackSamples(t) : t;
}

int DraftStreakTexture(Game& game) { return BitmapTexture(game.m_DraftStreakBitmap.get()); }

// Culling and depth testing are left off on return, so whatever draws next has to set the state it
// needs; DrawRig turns both on before its body.
void DrawRibbon(Game& game, ZigZagModel& model, int64_t t, float alpha, const float* colour) {
    model.UpdateBuffer();
    GL_CHECK(glDisable(GL_CULL_FACE));
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    game.m_ViewTransform.ResetModelMatrix();
    model.Draw(DraftStreakTexture(game), 0.0f, static_cast<float>(t), alpha, colour, 441000.0f, nullptr);
}

}  // namespace

// A result of -1 means no bubble, which DrawRig tells apart from 0, the faint end of the pulse.
// The zero test on the maximum also keeps the division below defined.
float Car::ShieldBubbleOpacity(int64_t rigTime) const {
    const float maxShield = RelaxedLoad(m_MaxShield);
    const Song* song = t_CurrentSong;
    if (maxShield == 0.0f || !song || !m_RigAppearance) return -1.0f;
    // One pulse every two beats of the song's start tempo.
    const double seconds = static_cast<double>(rigTime) / 44100.0;
    // The sine is mapped to 0..1. At 120 BPM it runs one cycle a second; a half-full shield then
    // peaks at 0.5 * 0.1 = 0.05 opacity.
    const float w =
        static_cast<float>((std::sin(song->Maps().m_StartBPM / 60.0 * seconds * 2.0 * kRigPi * 0.5) + 1.0) * 0.5);
    return RelaxedLoad(m_Shield) / maxShield * 0.1f * w;
}

void Car::DrawRig(int64_t t, int64_t r, int64_t dt) {
    Game* game = Game::Get();
    if (!game) return;
    const Song* song = t_CurrentSong;
    ViewTransform& view = game->m_ViewTransform;
    const int64_t b = RigTrackSamples(r);
    // Step factor in sixtieths of a second: 735 samples at 44100 Hz make 1.0, 1470 make 2.0. A
    // negative dt gives 0 rather than a backward step.
    const float k = static_cast<float>(std::max<int64_t>(dt, 0)) / 735.0f;

    // Base pose: the track frame under the rig, one unit up.
    const float x = ClockToPosition(m_LateralDrawn, t);
    Transform frame;
    if (song && game->m_Track) frame = game->m_Track->FrameAtSongPosition(*song, game->SamplesToBeats(r), math::Vec2(-x, 0.0f));
    math::Quat q = frame.rotation;
    math::Vec3 p = frame.position + math::Rotate(q, math::Vec3(0.0f, 1.0f, 0.0f));
    // Lean, then the axes everything else turns about.
    q = math::AxisAngle(math::Rotate(q, math::Vec3(0.0f, 0.0f, 1.0f)), RelaxedLoad(m_Lean)) * q;
    p = view.ApplySpeedStretch(p);
    // Taken after the lean but before yaw, twist and pitch, so those later turns share one set of
    // axes and do not tilt each other's.
    const math::Vec3 up = math::Rotate(q, math::Vec3(0.0f, 1.0f, 0.0f));
    const math::Vec3 forward = math::Rotate(q, math::Vec3(0.0f, 0.0f, 1.0f));
    const math::Vec3 left = math::Rotate(q, math::Vec3(-1.0f, 0.0f, 0.0f));
    // The faster the view, the smaller the drawn yaw.
    q = math::AxisAngle(up, -TiltFromAngle(view.m_SpeedStretchAmount)) * q;

    const float gauge = b < -44100 || RelaxedLoad(m_Finished) ? 1.0f : RelaxedLoad(m_BoostGauge);
    // Closes 6% of the gap per draw: from 0 towards 1 it reads 0.06, then 0.1164.
    RelaxedStore(m_BoostGaugeDrawn, m_BoostGaugeDrawn + (gauge - m_BoostGaugeDrawn) * 0.06f);

    DecaySpin(k);
    m_HitTwist.Step(k);
    q = math::AxisAngle(forward, m_HitTwist.m_Value + RelaxedLoad(m_Spin)) * q;

    // The quarter-second default holds unless JumpHeight writes another length. The pitch below
    // fades from pi / 5, or 36 degrees, at the start of the jump to 18 degrees half way and 0 at
    // its end.
    int64_t length = 11025;
    const float h = JumpHeight(b, &length);
    if (h > 0.01f) {
        m_JumpEffectShown = true;
        const float d = static_cast<float>(b - RelaxedLoad(m_JumpStart));
        q = math::AxisAngle(left, (1.0f - d / static_cast<float>(length)) * kRigPi / 5.0f) * q;
    } else if (m_JumpEffectShown) {
        // The flag marks a rig seen in the air, so the landing ring is spawned once, on the first
        // draw back at 0.01 or lower.
        m_JumpEffectShown = false;
        const sf::Color c = game->NoteColorForType(4);
        const race::Rgba colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        race::SpawnParticleWith("JumpLandCircle", m_Transform, Transform{}, &colour, 0xFF);
    }

    m_VisualSpin.Step(k);
    FollowTrackTurn(k);
    q = math::AxisAngle(up, m_TrackTurnDrawn + m_VisualSpin.m_Value) * q;
    m_Bounce.Step(k);
    const math::Vec3 at = p + up * (h + m_Bounce.m_Value);
    view.SetModelMatrix(at, q, math::Vec3(1.0f));

    const RigTint tint = BodyTint(t);
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    GL_CHECK(glEnable(GL_CULL_FACE));

    // The body: the pace car half see-through in player 0's paint, a player
    // rig in its player's, rivals unpainted.
    float opacity = 1.0f;
    const RigCustomization* paint = nullptr;
    const int player = RelaxedLoad(m_PlayerIndex);
    if (m_IsPaceCar) {
        m_RigAppearance = &game->m_PaceCarAppearance;
        opacity = 0.5f;
        paint = game->PlayerSlotEntry(0);
    } else if (player >= 0) {
        paint = game->PlayerSlotEntry(player);
    }
    const bool hasAppearance = HasAppearanceToDraw();
    if (hasAppearance) DrawRigParts(*m_RigAppearance, tint, opacity, 1.0f, 1.0f, paint);

    if (Model* thruster = game->m_ThrusterFlameModel.get()) {
        // Worked out in double: a float holds whole samples exactly up to 16777216, about 380
        // seconds, and beyond that the scroll would turn coarse.
        thruster->m_UVOffset.y = static_cast<float>(-static_cast<double>(r) * 5.0 / 44100.0);
        thruster->Draw();
    }
    const float e = BoostFlameAmount(r);
    if (Model* boost = game->m_BoostFlameModel.get(); boost && e > 0.0f) {
        // Capped short of the end so the last frame does not wrap to the first.
        boost->SetAnimationTime(boost->GetAnimationLength() * std::min(e, 0.999f), true);
        boost->m_UVOffset.y = static_cast<float>(-static_cast<double>(r) * 7.0 / 44100.0);
        boost->Draw();
    }

    if (const float bubble = ShieldBubbleOpacity(r); bubble >= 0.0f && hasAppearance) {
        view.SetModelMatrix(at, q, math::Vec3(1.3f));
        RigTint white;
        white.m_Color[0] = white.m_Color[1] = white.m_Color[2] = 2.0f;
        white.m_Enabled = true;
        DrawRigParts(*m_RigAppearance, white, bubble, 1.0f, 1.0f, nullptr);
    }
    if (hasAppearance && RelaxedLoad(m_HyperDrift) && t > RelaxedLoad(m_HyperStart) + RelaxedLoad(m_HyperLockout)) {
        // A growing, brightening copy every third of a second.
        const float f = std::fmod(static_cast<float>(r) / 44100.0f, 0.333f);
        view.SetModelMatrix(at, q, math::Vec3(1.0f + f));
        RigTint ghost;
        ghost.m_Color[0] = 1.171875f;
        ghost.m_Color[1] = 1.40625f;
        ghost.m_Color[2] = 1.7578125f;
        ghost.m_Enabled = true;
        DrawRigParts(*m_RigAppearance, ghost, f, 1.0f, 1.0f, nullptr);
    }

    SpawnFlameSparks(b);
    if (IsPlayer()) {
        const MissionNode* mission = t_CurrentMission;
        if (mission && mission->m_BacktraceWeapon && RelaxedLoad(m_Boosting)) DrawWeaponSweep(b);
    }
    UpdateStaticArc(t, b);
    view.ResetModelMatrix();
}

void Car::DrawTrail(int64_t t, float alpha) {
    Game* game = Game::Get();
    if (!game || !FillTrail(t, alpha)) return;
    DrawRibbon(*game, *m_ZigZagModels[0], t, alpha, nullptr);
}

void Car::DrawWeaponSweep(int64_t t) {
    Game* game = Game::Get();
    if (!game) return;
    // A negative alpha is how FillWeaponSweep says there is nothing to draw.
    const float alpha = FillWeaponSweep(t);
    if (alpha < 0.0f) return;
    static constexpr float kSweepColour[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    DrawRibbon(*game, *m_ZigZagModels[1], t, alpha, kSweepColour);
}

float BoostAttack::DrawScale(int64_t now) const {
    const int64_t span = static_cast<int64_t>(m_Duration * 44100.0f);
    // A span of 0 would break the division, so the ring then shows at full radius. Otherwise it
    // grows in a straight line: with 2 seconds and a radius of 30 it is at 15 after 1 second.
    if (span <= 0) return m_MaxRadius;
    return static_cast<float>(now - m_StartTime) / static_cast<float>(span) * m_MaxRadius;
}

void BoostAttack::Draw() {
    Game* game = Game::Get();
    if (!game || !m_Owner || !game->m_FlatTorusModel) return;
    // The owner's drawn pose; the entity's own pose is the main thread's to
    // set (its collision sweep reads it).
    const Transform owner = *m_Owner->m_Transform;
    const math::Vec3 at = game->m_ViewTransform.ApplySpeedStretch(owner.position);
    const float s = DrawScale(RelaxedLoad(game->m_TickSample));
    game->m_ViewTransform.SetModelMatrix(at, owner.rotation, math::Vec3(s));
    game->m_FlatTorusModel->Draw();
}
