// How a rig looks, the parts that need no GL: the particles a hit spawns, the
// jump, the animated angles, tints, flame sparks, the static arc and the ribbon
// vertices. Hits and jumps come from the main thread, the rest from the render
// thread. Fields both threads write (the spin, the heading, the damped values'
// velocities, the jump start) are relaxed atomics: a nudge lost to a race only
// costs a frame of wobble.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/ZigZagModel.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "render/Particle.h"
#include "render/RigAppearance.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
// A tap jump lasts a quarter second of track time.
constexpr int64_t kTapJumpLength = 11025;
// The trail covers the rig's last second.
constexpr float kTrailSeconds = 1.0f;
constexpr int64_t kNoJump = -4410000;
constexpr race::Rgba kHyperColour{150.0f / 255.0f, 180.0f / 255.0f, 225.0f / 255.0f, 1.0f};

race::Rgba NoteColourOf(int type) {
    const Game* game = Game::Get();
    if (!game) return {1.0f, 1.0f, 1.0f, 1.0f};
    const sf::Color c = game->NoteColorForType(type);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

int64_t ToTrackSamples(int64_t t) {
    const Song* song = t_CurrentSong;
    return song ? song->AudioToTrackSamples(t) : t;
}

// A full roll each way, at most one turn ahead of level.
void RollUp(float& spin) {
    const float s = RelaxedLoad(spin);
    if (s < kTwoPi) RelaxedStore(spin, s + kTwoPi);
}
void RollDown(float& spin) {
    const float s = RelaxedLoad(spin);
    if (s > -kTwoPi) RelaxedStore(spin, s - kTwoPi);
}

bool OnBurningSurface(int32_t surface) { return surface == 3 || surface == 6 || surface == 7; }

}  // namespace

// ---- Main thread ----

void Car::SpawnHitEffects(int column, int64_t t, bool isHold, bool noGlow, bool judged) {
    (void)isHold;
    if (m_IsPaceCar) return;
    const int64_t n = ToTrackSamples(t);
    const int player = RelaxedLoad(m_PlayerIndex);
    const bool isPlayer = player >= 0;
    // A computer rig's particles show in every view.
    const uint8_t mask = isPlayer ? static_cast<uint8_t>(1u << std::min(player, 7)) : 0xFF;
    if (column >= 0 && column <= 3) {
        const float x = LateralAt(t);
        m_HitTwist.Push(-(x - (static_cast<float>(column) * 2.666f - 4.0f)) * kTwoPi * 0.05f);
        m_Bounce.Push(-0.5f);
        if (isPlayer && !noGlow && RelaxedLoad(m_PressGlow[column]) == 0) {
            const race::Rgba colour = RelaxedLoad(m_HyperDrift) ? kHyperColour : NoteColourOf(column);
            Transform arc;
            LaneSlotTransform(arc, m_Lateral, column, n, 0.0f);
            RelaxedStore(m_PressGlow[column], race::SpawnParticleWith("LightningArc", m_Transform, arc, &colour, mask));
            race::SpawnParticleWith("LightningOrb", m_SharedTransform, Transform{}, &colour, mask);
        }
        return;
    }
    if (column >= 5 && column <= 8) {
        if (column == 5 || column == 7) RollUp(m_Spin);
        else RollDown(m_Spin);
        const race::Rgba colour = NoteColourOf(column);
        race::SpawnParticleWith("ZigZagSwirl", m_SharedTransform, Transform{}, &colour, mask);
        return;
    }
    if (column == 4) {
        StartJump(t);
        const race::Rgba colour = NoteColourOf(4);
        race::SpawnParticleWith("JumpCircle", m_Transform, Transform{}, &colour, mask);
        const Game* game = Game::Get();
        if (isPlayer && judged && game && player <= 1 && game->m_ViewTransforms[player]) {
            Transform tilt;
            tilt.rotation = math::AxisAngle(math::Vec3(1.0f, 0.0f, 0.0f), -0.62831855f);
            race::SpawnParticleWith("JumpChevron", game->m_ViewTransforms[player], tilt, &colour, mask);
        }
    }
}

void Car::StartJump(int64_t t) { RelaxedStore(m_JumpStart, ToTrackSamples(t)); }

// ---- Render thread ----

void Car::SpawnZigZagSwirl() {
    race::PlaySound("player_miss_03", m_SoundSource, IsPlayer() ? 1.0f : 0.75f, 1.0f, 0.0f);
    RollUp(m_Spin);
    race::SpawnParticleWith("ZigZagSwirl", m_SharedTransform, Transform{}, nullptr, 0xFF);
    RelaxedStore(m_Heading, RelaxedLoad(m_Heading) + static_cast<float>(platform::Rand()) / 327670.0f - 0.05f);
    m_VisualSpin.Push(platform::Rand() % 2 == 0 ? 3.0f * std::numbers::pi_v<float> : -3.0f * std::numbers::pi_v<float>);
}

float Car::JumpHeight(int64_t trackTime, int64_t* length) {
    const int64_t start = RelaxedLoad(m_JumpStart);
    const int64_t d = trackTime - start;
    int64_t s = kTapJumpLength;
    float gain = 1.0f;
    if (m_ColumnSlots[4].active) {
        // A held jump note lengthens the jump and, for any real hold, doubles it.
        const int64_t hold = m_ColumnSlots[4].heldLength;
        if (hold > 0) {
            s = hold;
            gain = 1.0f + std::clamp(static_cast<float>(hold) / 5.0f, 0.0f, 1.0f);
        }
    }
    if (length) *length = s;
    if (d < -44100) {
        // A start this far ahead is left over from a seek back.
        RelaxedStore(m_JumpStart, kNoJump);
        return 0.0f;
    }
    // Before its start the rig stays on the track rather than sinking below it.
    if (d < 0 || d > s) return 0.0f;
    return std::sin(std::numbers::pi_v<float> * static_cast<float>(d) / static_cast<float>(s)) * gain;
}

void Car::DecaySpin(float k) {
    const float spin = RelaxedLoad(m_Spin);
    const float step = 0.4f * k * std::min(std::fabs(spin), 1.0f);
    float next = spin > 0.0f ? spin - step : spin + step;
    if ((spin > 0.0f && next < 0.0f) || (spin < 0.0f && next > 0.0f)) next = 0.0f;
    RelaxedStore(m_Spin, next);
}

void Car::FollowTrackTurn(float k) {
    const bool hyper = RelaxedLoad(m_HyperDrift);
    const float target = hyper ? RelaxedLoad(m_TrackTurn) * 100.0f : 0.0f;
    const float v = k * (hyper ? 0.2f : 0.025f);
    const float gap = target - m_TrackTurnDrawn;
    float step = std::clamp(v * gap, -v, v);
    if (std::fabs(step) > std::fabs(gap)) step = gap;
    m_TrackTurnDrawn += step;
}

RigTint Car::BodyTint(int64_t t) const {
    RigTint tint;
    tint.m_Enabled = true;
    const float heat = RelaxedLoad(m_Heat);
    const float a = OnBurningSurface(RelaxedLoad(m_Surface)) ? 1.0f : heat / 50.0f;
    tint.m_Color[0] = 1.0f;
    tint.m_Color[1] = 0.0f;
    tint.m_Color[2] = 0.0f;
    tint.m_Color[3] = a;
    if (RelaxedLoad(m_HyperDrift) && t > RelaxedLoad(m_HyperStart) + RelaxedLoad(m_HyperLockout)) {
        tint.m_Color[0] = kHyperColour.r;
        tint.m_Color[1] = kHyperColour.g;
        tint.m_Color[2] = kHyperColour.b;
        tint.m_Color[3] = kHyperColour.a;
    }
    return tint;
}

float Car::BoostFlameAmount(int64_t rigTime) const {
    if (RelaxedLoad(m_BoostHeld))
        return std::clamp(static_cast<float>(rigTime - RelaxedLoad(m_BoostStart)) / 22050.0f, 0.0f, 1.0f);
    return 1.0f - std::clamp(static_cast<float>(rigTime - RelaxedLoad(m_BoostEnd)) / 44100.0f, 0.0f, 1.0f);
}

void Car::SpawnFlameSparks(int64_t trackTime) {
    if (!(RelaxedLoad(m_Heat) > 30.0f) && !OnBurningSurface(RelaxedLoad(m_Surface))) {
        m_HeatEffectTime = trackTime;
        return;
    }
    // One spark per tick of track time, whatever the frame rate.
    while (m_HeatEffectTime + 735 <= trackTime) {
        const race::Rgba colour{1.0f, static_cast<float>(platform::Rand()) / 32767.0f, 0.0f, 1.0f};
        race::SpawnParticleWith("FlameSpark", m_SharedTransform, Transform{}, &colour, 0xFF);
        m_HeatEffectTime += 735;
    }
}

void Car::UpdateStaticArc(int64_t t, int64_t trackTime) {
    const MissionNode* mission = t_CurrentMission;
    const bool charged = IsPlayer() && mission && mission->m_StaticElectricity && RelaxedLoad(m_Boosting) &&
                         RelaxedLoad(m_StaticCharge) > 0.0f;
    if (!charged) {
        if (m_RenderParticle != 0) KillParticle(m_RenderParticle);
        m_RenderParticle = 0;
        return;
    }
    // Stretched from the rig toward the edge on its side.
    Transform arc;
    LaneSlotTransform(arc, m_LateralDrawn, ClockToPosition(m_LateralDrawn, t) > 0.0f ? 4 : -1, trackTime, 0.0f);
    if (m_RenderParticle == 0) {
        const race::Rgba yellow{1.0f, 1.0f, 0.0f, 1.0f};
        m_RenderParticle = race::SpawnParticleWith("LightningArc", m_Transform, arc, &yellow, 0xFF);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    if (Particle* particle = FindParticle(m_RenderParticle)) race::SetParticleStart(*particle, arc);
}

namespace {

// A ribbon model of 100 vertices, made on first use.
ZigZagModel& RibbonModel(std::unique_ptr<ZigZagModel>& slot) {
    if (!slot) {
        slot = std::make_unique<ZigZagModel>();
        slot->m_DrawType = 5;  // triangle strip
        slot->m_DynamicBuffer = true;
        if (const Game* game = Game::Get()) slot->m_Shader = game->m_ZigZagShader.get();
        slot->m_Data.resize(100);
    }
    return *slot;
}

// Vertices 2i and 2i + 1 across the track at track param `param`, `left` and
// `right` units from its middle.
void PutRibbonPair(ZigZagModel& model, int i, float param, float left, float right, float v, float frame,
                   float alpha) {
    Transform at;
    math::Vec3 side(1.0f, 0.0f, 0.0f);
    if (const Game* game = Game::Get(); game && game->m_Track) game->m_Track->TransformAtParam(param, at, &side);
    const math::Vec3 a = at.position + side * left;
    const math::Vec3 b = at.position + side * right;
    model.m_Data[static_cast<size_t>(2 * i)] = {a.x, a.y, a.z, 0.0f, v, frame, alpha};
    model.m_Data[static_cast<size_t>(2 * i + 1)] = {b.x, b.y, b.z, 1.0f, v, frame, alpha};
}

float TrackParamAt(int64_t trackSamples) {
    const Game* game = Game::Get();
    return game && game->m_Track ? game->m_Track->SampleToParam(trackSamples) : 0.0f;
}

}  // namespace

bool Car::FillTrail(int64_t t, float alpha) {
    if (m_IsPaceCar || alpha < 0.01f) return false;
    ZigZagModel& model = RibbonModel(m_ZigZagModels[0]);
    const int64_t a = ToCarTime(t);
    const int32_t index = RelaxedLoad(m_LateralHistoryIndex);
    for (int i = 0; i < 50; ++i) {
        const float c = static_cast<float>(i) / 50.0f;
        // c x 60 movement steps back; a true modulo keeps the index in 0..59.
        const int back = static_cast<int>(c * 60.0f);
        const int slot = ((index - back) % 60 + 60) % 60;
        const float f = RelaxedLoad(m_LateralHistory[slot]);
        const int64_t h = a - static_cast<int64_t>(kTrailSeconds * c * 44100.0f);
        PutRibbonPair(model, i, TrackParamAt(ToTrackSamples(h)), f + 1.0f, f - 1.0f, c, static_cast<float>(h),
                      1.0f - c);
    }
    return true;
}

float Car::FillWeaponSweep(int64_t t) {
    const int64_t since = t - RelaxedLoad(m_LastWeaponTime);
    if (since > 88200) return -1.0f;
    ZigZagModel& model = RibbonModel(m_ZigZagModels[1]);
    const int64_t f = IsPlayer() ? t : ToCarTime(t);
    const float m = ClockToPosition(m_LateralDrawn, t);
    for (int i = 0; i < 50; ++i) {
        const float g = static_cast<float>(i) / 50.0f;
        const int64_t h = f + static_cast<int64_t>(g * 88200.0f);
        PutRibbonPair(model, i, TrackParamAt(h), m + 3.0f, m - 3.0f, g, static_cast<float>(h), 1.0f - g);
    }
    return 1.0f - static_cast<float>(since) / 88200.0f;
}

bool Car::HasAppearanceToDraw() {
    if (m_RigAppearance && m_RigAppearance->m_Parts) return true;
    if (!m_NoAppearanceLogged) {
        m_NoAppearanceLogged = true;
        Logger::Get() << "Car::DrawRig: rig " << (IsPlayer() ? "of player " : "without player ") << m_PlayerIndex
                      << " has no appearance; its body is not drawn\n";
    }
    return false;
}
