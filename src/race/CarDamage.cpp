// Health, shield, heat and static charge; the wreck; the coins a rig drops.
#include <algorithm>
#include <mutex>

#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "song/SteeringLaneTimeline.h"
#include "song/Track.h"

namespace {
constexpr race::Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr race::Rgba kYellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr race::Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

// Returns the share of the amount that came off health, not whether the rig survived. With shield
// 5, health 10 and amount 20, the shield leaves 15, health drops to 0 and the result is 0.5. A hit
// the shield absorbs whole returns 0.
float Car::TakeDamage(float amount, bool shieldFirst, bool lethal) {
    const Game* game = Game::Get();
    if ((game && game->Editing() != 0) || m_Finished) return 0.0f;
    // Nothing to take, and nothing to divide by.
    if (!(amount > 0.0f)) return 0.0f;
    float d = amount;
    if (shieldFirst) {
        // The shield may go below zero for a moment: the size of the negative value is what is
        // left for health.
        RelaxedStore(m_Shield, m_Shield - amount);
        if (m_Shield >= 0.0f) return 0.0f;
        d = -m_Shield;
        RelaxedStore(m_Shield, 0.0f);
    }
    const float before = m_Health;
    const float h = std::max(before - d, 0.0f);
    // Counts health actually lost, not the amount asked for. It is taken before the non-lethal
    // floor of 0.1, so such a hit still counts the full drop to zero.
    m_DamageTaken += before - h;
    RelaxedStore(m_Health, h);
    // Damage alone does not wreck: the player update does, once health is gone.
    if (!lethal && h <= 0.0f) RelaxedStore(m_Health, 0.1f);
    m_HealthBar.Set(m_MaxHealth > 0.0f ? m_Health / m_MaxHealth : 0.0f, true);
    return (before - h) / amount;
}

void Car::Heal(float amount, bool restartTween) {
    Game* game = Game::Get();
    // Halved before the overflow is worked out, so the mission's battery target fills more slowly
    // too.
    if (game && game->UsesHardHealthBar()) amount *= 0.5f;
    const MissionNode* mission = t_CurrentMission;
    if (IsPlayer() && mission && mission->m_BatteryTarget != 0.0f && m_HealOverflow < mission->m_BatteryTarget &&
        m_Health + amount > m_MaxHealth) {
        // What does not fit under the maximum goes to the mission. At 95 of 100, healing 20 adds
        // 15 here. Once the total reaches the target the outer test fails, so the sound and the
        // time below come once.
        m_HealOverflow += m_Health + amount - m_MaxHealth;
        if (m_HealOverflow >= mission->m_BatteryTarget) {
            race::PlaySound("speed_boost_unlock_01", m_SoundSource, 1.0f, 1.0f, 0.0f);
            m_LastOverflowTime = game ? game->m_TickSample : 0;
        }
    }
    RelaxedStore(m_Health, std::min(m_MaxHealth, m_Health + amount));
    m_HealthBar.Set(m_MaxHealth > 0.0f ? m_Health / m_MaxHealth : 0.0f, restartTween);
}

// The result tells whether heat was above 30 before this call. Going from 29 to 31 spawns the
// burst but returns false; the next call returns true.
bool Car::AddHeat(float x) {
    const float old = m_Heat;
    RelaxedStore(m_Heat, old + x);
    if (m_Heat > 30.0f && !(old > 30.0f)) race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &kRed);
    return old > 30.0f;
}

void Car::AddStaticCharge(float x) {
    if (!IsPlayer()) return;
    Game* game = Game::Get();
    race::PlaySound(platform::Rand() % 2 == 0 ? "staticGain1" : "staticGain2", m_SoundSource, 1.0f, 1.0f, 0.0f);
    RelaxedStore(m_StaticCharge, m_StaticCharge + x);
    if (m_StaticCharge > 50.0f) {
        TakeDamage(20.0f, true, true);
        AddSpeedEffect(2.5f, 7.5f, 0.1f, game ? game->m_TickSample : 0);
        // Emptied before the test for the build-up line below, so a jump from 30 to 55 explodes
        // without that line being triggered.
        RelaxedStore(m_StaticCharge, 0.0f);
        race::PlaySound("rigDeath", m_SoundSource, 1.0f, 1.0f, 0.0f);
        race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &kYellow);
        const int32_t explosions = RelaxedLoad(m_StaticExplosions) + 1;
        RelaxedStore(m_StaticExplosions, explosions);
        if (explosions == 1 && game) game->TriggerDialogEvent("firstStaticExplosion", false);
    }
    if (m_StaticCharge > 35.0f && !m_StaticBuildAnnounced) {
        m_StaticBuildAnnounced = true;
        if (game) game->TriggerDialogEvent("staticBuild", false);
    }
}

// Effects are appended and do not replace one another. The start must be in the rig's own time,
// which for a player is the tick sample itself.
void Car::AddSpeedEffect(float loss, float drag, float duration, int64_t start) {
    SpeedEffect effect;
    effect.start = start;
    effect.targetSpeed = 0.0f;
    effect.amount = 1.0f;
    effect.accelerationWeight = 0.0f;
    effect.duration = duration;
    effect.loss = loss;
    effect.drag = drag;
    m_SpeedEffects.push_back(effect);
}

void Car::Die() {
    // The flag makes a second call harmless: sound, announcer and campaign callback run for the
    // first one.
    if (RelaxedLoad(m_Wrecked)) return;
    RelaxedStore(m_Wrecked, true);
    race::PlaySound("rigDeath", m_SoundSource, 1.0f, 1.0f, 0.0f);
    race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &kWhite);
    Game* game = Game::Get();
    if (IsPlayer() && game) {
        game->PlayAnnouncerEvent("PlayerDied", 0.0f, true);
        if (game->m_CurrentCampaign) game->m_CurrentCampaign->OnRigDestroyed(*this);
    }
    if (m_EngineSound != -1) SoundEffectPlayer::Get().Stop(m_EngineSound);
    // -1 marks that no engine sound is held, so the old handle is not stopped again.
    m_EngineSound = -1;
}

void Car::SpawnCoin() {
    // Emptied before the early returns, so the meter is spent even when no coin can be placed.
    m_CoinMeter = 0.0f;
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    if (!game || !song) return;
    // Five seconds ahead of the rig in its own time, at 44100 samples a second. A coin that would
    // land past the song's end is dropped.
    const int64_t b = ToCarTime(game->m_TickSample) + 220500;
    if (b > game->m_SongEndSample) return;
    Track& track = *game->m_Track;
    float x = 0.0f;
    {
        // Held from reading the lanes and walls until the coin is stored, and released before the
        // sound plays.
        std::lock_guard<std::recursive_mutex> lock(track.m_LaneObjectMutex);
        const Position p(static_cast<float>(song->SamplesToPosition(b)));
        // A computer rig goes by the first player's steering sections.
        const int player = std::clamp(m_PlayerIndex, 0, 1);
        int index = -1;
        const bool steering = SteeringLaneTimeline::ValueAt(song->m_SteeringLanes[player], p, index).m_LaneValue != 0;
        if (steering) {
            x = track.TrackMiddleAt(m_RigLevel, p);
        } else {
            const float l = track.m_LeftWallPosition.m_Timeline.ValueAt(p);
            const float r = track.m_RightWallPosition.m_Timeline.ValueAt(p);
            // A random point between the walls: with walls at -4 and 4, a draw of half the maximum
            // gives 0.
            x = l + static_cast<float>(platform::Rand()) * (r - l) / static_cast<float>(platform::kRandMax);
        }
        LaneObject coin;
        coin.m_Type = 7;
        coin.m_X = x;
        coin.m_Width = 12.0f;
        coin.m_Armed = true;
        coin.m_Value = m_SpawnCoins;
        coin.StartLoopSounds();
        track.m_LaneObjects.SetValue(p, coin, 0);
    }
    // For a player the last argument follows the coin's sideways offset: 3 units to the positive
    // side gives 1.
    if (IsPlayer()) race::PlaySound("CoinSpawn", -1, 1.0f, 1.0f, (x - m_Lateral.base) / 3.0f);
    else race::PlaySound("CoinSpawn", m_SoundSource, 1.0f, 1.0f, 0.0f);
}
