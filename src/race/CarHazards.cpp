// What the track and the mission do to a rig inside the movement step: the
// lane objects it meets, the surface under it, static charge, heat, held-note
// healing, the pickup meter, leeching, paid-in transfers and water.
#include <algorithm>
#include <cmath>

#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/WorldEditor.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "song/Track.h"

// Applies outside influences to a rig, one method per group, as changes to its health, boost,
// speed and meters, largely through TakeDamage, Heal and AddBoostPower. Amounts are fixed per call
// and several are written as a per-second figure over 60, so the methods fit a step of a sixtieth
// of a second. Flags and sound handles kept on the Car carry over between calls, so that entering
// a surface or crossing the water is acted on once. MeetLaneObjects narrows the track's objects to
// a range, then filters by kind, distance and beat before its switch picks the effect.
void Car::MeetLaneObjects(float seconds, int64_t ct, int64_t t, float x, const Position& at) {
    (void)ct;
    Game* game = Game::Get();
    Track& track = *game->m_Track;
    MissionNode* mission = t_CurrentMission;
    const bool player = IsPlayer();
    int first = 0;
    int last = -1;
    const bool found = track.FindTrackObjectsNear(at, 2.0f, first, last);
    ProtectedObjectAccess access(track.m_LaneObjectMutex, track.m_LaneObjects);
    const bool debug = game->m_DebugLog && player;
    if (debug)
        Logger::Get() << "found objects " << t << " " << at.value << " " << first << " " << last << "\n";
    if (!found) return;
    auto& nodes = access->m_Nodes;
    const int count = static_cast<int>(nodes.size());
    // The range was worked out before access was taken, so both ends are bounded again by the list
    // as it stands here.
    for (int i = std::max(first, 0); i <= last && i < count; ++i) {
        auto& node = nodes[static_cast<size_t>(i)];
        LaneObject& o = node.m_Value;
        const float dsec = std::fabs(seconds - node.m_Position.ToSongSeconds());
        const float dx = o.m_X - x;
        if (debug) Logger::Get() << "\ttype " << o.m_Type << " deltaSeconds " << dsec << " deltax " << dx << "\n";
        // Kinds the game does not know stay in the timeline, never met. Of two
        // objects in one beat only the first is met.
        if (o.m_Type < 1 || o.m_Type > 7) continue;
        // An object 4 wide is met at an offset of 1.9 but not at 2.0, and within 20 ms of its own
        // time. Written negated, the test also skips when a value is NaN.
        if (!(std::fabs(dx) < o.m_Width * 0.5f && dsec < 0.02f && node.m_Position.wholeBeat != m_LastLaneObject.wholeBeat))
            continue;
        // Recorded before the kind is handled, so an object that the mission absorbs or a case
        // turns down still uses up its beat for this rig.
        m_LastLaneObject = node.m_Position;
        if (mission && mission->ForwardBarrierImpact(*this, o, node.m_Position)) continue;
        switch (o.m_Type) {
            case 2:
                if (!mission || !mission->m_SanityMeter) break;
                if (debug) Logger::Get() << "\thit pickup\n";
                // With 250 notes and a time factor of 1, a pickup adds 500 / 250 * 6 = 12 to the
                // meter, up to m_PickupMax. A rig that is not boosting gets nothing from it.
                if (!m_Boosting) break;
                // A rig without notes gains nothing (the share would divide by 0).
                if (m_Judgements.m_Notes > 0)
                    m_PickupMeter = std::min(
                        m_PickupMeter + game->RaceTimeFactor() * (500.0f / static_cast<float>(m_Judgements.m_Notes)) * 6.0f,
                        m_PickupMax);
                ++m_PickupCount;
                race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, nullptr);
                if (player) race::PlaySound("sanityCollect", m_SoundSource, 1.0f, 1.0f, 0.0f);
                break;
            case 3: {
                if (!o.m_Armed || !mission || !mission->m_DamagingBarriersEnabled) break;
                if (debug) Logger::Get() << "\thit barrier\n";
                TakeDamage(25.0f, true, true);
                m_ImpactShake.m_Velocity += 1.0f;
                race::PlaySound("barrierHit", m_SoundSource, 1.0f, 1.0f, 0.0f);
                const race::Rgba white{1.0f, 1.0f, 1.0f, 1.0f};
                race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &white);
                ++m_LaneObjectHits;
                // This flag is shared with the blue barrier below, so the dialog event goes out on
                // the first hit of either kind.
                if (!m_HitBarrierRaised) {
                    m_HitBarrierRaised = true;
                    game->TriggerDialogEvent("hitBarrier", false);
                }
                break;
            }
            case 5: {
                // The sideways place of this barrier depends on ct, so it is tested as well;
                // passing the width test above, which uses m_X, is not enough.
                const float zx = o.ZigZagOffsetAt(ct);
                if (debug) Logger::Get() << "\tencountered blue barrier\n";
                if (!player || std::fabs(zx - x) >= 2.666f || !mission || !mission->m_DamagingBarriersEnabled) break;
                TakeDamage(m_RigLevel == 0 ? 10.0f : 20.0f, true, false);
                m_ImpactShake.m_Velocity += 1.25f;
                AddSpeedEffect(5.0f, 15.0f, 0.2f, ct);
                ++m_LaneObjectHits;
                LoseStealth(0.5f);
                if (!m_HitBarrierRaised) {
                    m_HitBarrierRaised = true;
                    game->TriggerDialogEvent("hitBarrier", false);
                }
                race::PlaySound("barrierHit", m_SoundSource, 1.0f, 1.0f, 0.0f);
                const race::Rgba blue{0.5f, 0.5f, 1.0f, 1.0f};
                race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &blue);
                race::SpawnParticle("LightningOrb", m_SharedTransform, {}, &blue, 2.0f);
                break;
            }
            case 4: {
                if (!mission || !mission->m_CheckpointsEnabled || GetRacePosition(t) != 1) break;
                ++m_LaneObjectHits;
                const race::Rgba yellow{1.0f, 1.0f, 0.5f, 1.0f};
                race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &yellow);
                race::PlaySound("speed_boost_unlock_01", m_SoundSource, 1.0f, 1.0f, 0.0f);
                // A row of flashes across the track at the checkpoint itself.
                if (const Song* song = t_CurrentSong) {
                    Transform frame;
                    math::Vec3 side;
                    track.TransformAtParam(track.SongPositionToParam(node.m_Position.value, *song), frame, &side);
                    for (int k = -8; k <= 8; k += 2) {
                        Transform pose = frame;
                        pose.position = frame.position + side * static_cast<float>(k);
                        race::SpawnParticleAt("BarrierImpact", pose, &yellow);
                    }
                }
                break;
            }
            case 7: {
                if (!o.m_Armed) break;
                // Spent for whichever rig meets it first; a rival takes the coin off the track
                // without credits being paid.
                o.m_Armed = false;
                if (player) {
                    m_Credits += o.m_Value;
                    ++m_CoinsCollected;
                }
                const race::Rgba gold{1.0f, 1.0f, 0.0f, 1.0f};
                race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &gold);
                race::PlaySound(player ? "CoinCollect" : "CoinFail", m_SoundSource, 1.0f, 1.0f, 0.0f);
                break;
            }
            default: break;
        }
    }
}

void Car::ApplySurface(int64_t ct, float x) {
    Game* game = Game::Get();
    const bool player = IsPlayer();
    // At or past the song's end no track type is looked up and the rig counts as on type 1.
    int type = 1;
    if (ct < game->m_SongEndSample) type = game->m_Track->TrackTypeAt(Position(game->SamplesToBeats(ct)), false);
    RelaxedStore(m_Surface, type);
    const bool band = std::fabs(x) < 2.666f;
    if (type == TrackType_Slow) RelaxedStore(m_Speed, m_Speed - 0.1f);
    if ((type == TrackType_DamageMiddle && !band) || (type == TrackType_DamageSides && band)) RelaxedStore(m_Surface, 1);
    const bool damaging = type == TrackType_Damage || (type == TrackType_DamageMiddle && band) ||
                          (type == TrackType_DamageSides && !band);
    if (damaging) {
        const int32_t* tierValue = game->CurrentRigTier();
        const float tier = static_cast<float>(tierValue ? *tierValue : 1);
        // Speed eases the damage. At tier 1 the mark is 70, so a rig at 35 takes 0.5 * 0.15 =
        // 0.075 a call and one at 70 takes none; at tier 2 the mark is 1.38 * 70 = 96.6.
        TakeDamage((1.0f - math::Clamp01(m_Speed / (((tier - 1.0f) * 0.38f + 1.0f) * 70.0f))) * 0.15f, true, player);
        // m_OnHarmfulSurface still holds the previous call's answer here, so the sounds start on
        // entry alone; that is why it is updated last.
        if (!m_OnHarmfulSurface && player) {
            race::PlaySound("fireStart", m_SoundSource, 1.0f, 1.0f, 0.0f);
            m_FireSound = race::PlaySound("fireLoop", m_SoundSource, 1.0f, 1.0f, 0.0f);
        }
    } else if (m_FireSound != -1) {
        SoundEffectPlayer::Get().Stop(m_FireSound);
        m_FireSound = -1;
    }
    m_OnHarmfulSurface = damaging;
}

void Car::UpdateStaticLoop() {
    const Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    const bool player = IsPlayer();
    // Starts the loop when no handle is held and from then on changes its volume, so repeated
    // calls do not stack sounds.
    auto keepPlaying = [&](float volume) {
        if (m_StaticSound == -1) m_StaticSound = race::PlaySound("StaticLoop", m_SoundSource, 0.2f, 1.0f, 0.0f);
        sounds.SetVolume(m_StaticSound, volume);
    };
    if (player && m_StaticCharge > 0.0f && !m_Finished) {
        // A charge of 25 gives 0.6, squared to a volume of 0.36; 50 or more gives 1. The offset of
        // 0.2 keeps even a tiny charge at about 0.04. For a player this branch outranks the fight
        // meter.
        const float q = math::Clamp01(m_StaticCharge / 50.0f) * 0.8f + 0.2f;
        keepPlaying(q * q);
    } else if (mission && mission->m_FightMission) {
        // Reversed here: a fight meter of 0 plays at full volume, 1 at 0.25, and 2 or more is
        // silent.
        const float q = 1.0f - math::Clamp01(game->m_FightMeter * 0.5f);
        keepPlaying(q * q);
    } else if (player && m_StaticSound != -1) {
        sounds.Stop(m_StaticSound);
        m_StaticSound = -1;
    }
}

// How many notes are held makes no difference: one is enough for the whole amount, and with none
// the method ends before healing or boost. Special events then change the amount in turn, each
// working on the previous one's result.
void Car::HealFromHeldNotes(int64_t t) {
    int held = 0;
    for (const ColumnSlot& slot : m_ColumnSlots)
        if (slot.active && slot.note.m_NoteTime + slot.note.m_HoldLength > t) ++held;
    if (held == 0) return;
    float amount = m_HyperDrift ? 0.066667f : 0.033333f;
    if (const Game* game = Game::Get())
        for (const auto& event : game->m_SpecialEvents)
            if (event) amount = event->Heal(amount);
    Heal(amount, false);
    AddBoostPower(0.018333f, false, true, true);
}

void Car::DrainPickupMeter() {
    const Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    if (!mission || !mission->m_SanityMeter || m_Finished || game->m_TickSample <= 0) return;
    // The exponent makes fast driving drain far more: a speed factor of 1 costs 0.05 a call, a
    // factor of 4 costs 32 * 0.05 = 1.6.
    m_PickupMeter = std::max(m_PickupMeter - std::pow(GetSpeedFactor(), 2.5f) * 0.05f, 0.0f);
}

void Car::DamageFromHeat() {
    const MissionNode* mission = t_CurrentMission;
    if (!mission || !mission->m_HotArea || m_Finished) return;
    // No heat damage up to 30, then a straight rise to 5 / 60 a call at 50: at 40 it is about
    // 0.042.
    TakeDamage(math::Clamp01((m_Heat - 30.0f) / 20.0f) * 5.0f / 60.0f, true, IsPlayer());
}

void Car::DischargeAndLeech(int64_t ct, float x) {
    // Leaving the middle 10 units of the track drops the whole charge at once, whatever its size.
    if (m_StaticCharge > 0.0f && std::fabs(x) > 5.0f) {
        const race::Rgba yellow{1.0f, 1.0f, 0.0f, 1.0f};
        race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &yellow);
        RelaxedStore(m_StaticCharge, 0.0f);
        race::PlaySound("staticDischarge", m_SoundSource, 1.0f, 1.0f, 0.0f);
    }
    if (ct <= 0 || (m_LeechedBoostPower == 0.0f && m_LeechedHealth == 0.0f && m_LeechedSpeed == 0.0f)) return;
    const int second = static_cast<int>(ct / 44100);
    if (second == m_LeechSecond) return;
    // Calls within the same whole second of ct leech once. The second is marked before the search,
    // so one with no rig in reach is used up as well.
    m_LeechSecond = second;
    bool near = false;
    const math::Vec3 here = Entity::GetTransform().position;
    for (Car* other : g_Cars) {
        if (other == this || !RelaxedLoad(other->m_Active)) continue;
        if (glm::length(other->Entity::GetTransform().position - here) >= 50.0f) continue;
        near = true;
        if (m_LeechedBoostPower != 0.0f && other->m_BoostPower != 0.0f) {
            if (other->m_BoostPower > 0.01f) AddBoostPower(m_LeechedBoostPower, false, true, true);
            RelaxedStore(other->m_BoostPower, std::max(other->m_BoostPower - m_LeechedBoostPower, 0.0f));
            const race::Rgba black{0.0f, 0.0f, 0.0f, 1.0f};
            race::SpawnParticle("ImpactSpark", other->m_SharedTransform, {}, &black);
        }
        if (m_LeechedHealth != 0.0f && other->m_Health != 0.0f) {
            Heal(m_LeechedHealth, m_Health < m_MaxHealth);
            other->TakeDamage(m_LeechedHealth, true, true);
            const race::Rgba red{1.0f, 0.0f, 0.0f, 1.0f};
            race::SpawnParticle("ImpactSpark", other->m_SharedTransform, {}, &red);
        }
        if (m_LeechedSpeed != 0.0f && other->m_Speed > 0.0f) {
            if (other->m_Speed > 0.01f) RelaxedStore(m_Speed, m_Speed + m_LeechedSpeed);
            RelaxedStore(other->m_Speed, std::max(other->m_Speed - m_LeechedSpeed, 0.0f));
            const race::Rgba blue{0.0f, 0.0f, 1.0f, 1.0f};
            race::SpawnParticle("ImpactSpark", other->m_SharedTransform, {}, &blue);
        }
    }
    if (!near) return;
    if (!IsPlayer()) race::PlaySound("leechsound", m_SoundSource, 1.0f, 1.0f, 0.0f);
    const race::Rgba smoke{0.1f, 0.1f, 0.1f, 0.5f};
    race::SpawnParticle("HyperActivate", m_Transform, {0.0f, -0.5f, 0.0f}, &smoke, 2.0f);
}

void Car::RunTransfers() {
    // Per-call shares: an amount of capacity * 40 takes 60 calls, and so does a full m_MaxHealth.
    // The sign of a transfer picks paying in or draining, and the remainder stops at 0 from either
    // side.
    const float d = m_BoostCapacity * 40.0f / 60.0f;
    const float h = m_MaxHealth / 60.0f;
    if (m_PowerTransfer > 0.0f) {
        m_PowerTransfer = std::max(m_PowerTransfer - d, 0.0f);
        AddBoostPower(d, true, false, false);
    } else if (m_PowerTransfer < 0.0f) {
        m_PowerTransfer = std::min(m_PowerTransfer + d, 0.0f);
        AddBoostPower(-d, true, false, false);
        RelaxedStore(m_BoostPower, std::max(m_BoostPower, 0.0f));
    }
    if (m_HealthTransfer > 0.0f) {
        m_HealthTransfer = std::max(m_HealthTransfer - h, 0.0f);
        Heal(h, true);
    } else if (m_HealthTransfer < 0.0f) {
        m_HealthTransfer = std::min(m_HealthTransfer + h, 0.0f);
        TakeDamage(h, true, false);
    }
}

void Car::UpdateWater(int64_t ts, float beats) {
    Game* game = Game::Get();
    const WorldEditor* world = game->m_WorldEditor.get();
    if (!world || !world->m_ShowWater) return;
    const float level =
        world->m_WaterLevel.m_Timeline.m_Nodes.empty() ? world->m_CurrentWaterLevel.Load()
                                                   : world->m_WaterLevel.m_Timeline.ValueAt(Position(beats));
    Transform frame;
    game->m_Track->TransformAtParam(game->m_Track->SampleToParam(ts), frame);
    const float y = frame.position.y;
    const bool below = level > y;
    const bool wasBelow = level > m_LastHeight;
    const bool score = game->m_RaceMode == 1;
    const Campaign* campaign = game->m_CurrentCampaign;
    if (!score && game->Editing() == 0 && campaign && campaign->m_EnableAirSupply && !m_Finished) {
        const float k = below ? m_BoostPower / (m_BoostCapacity * 40.0f) : 1.0f;
        // The gauge follows its target by at most 0.005 a call, so going from full to empty takes
        // 200 calls. Under water the target is the share of boost left, above it 1.
        const float gauge = m_SubmergedGauge + std::clamp(k - m_SubmergedGauge, -0.005f, 0.005f);
        RelaxedStore(m_SubmergedGauge, gauge);
        // With 100 maximum health this is 0.5 a call, and 0.25 in the band up to 0.2.
        if (gauge <= 0.01f) TakeDamage(m_MaxHealth * 0.3f / 60.0f, true, true);
        else if (gauge <= 0.2f) TakeDamage(m_MaxHealth * 0.15f / 60.0f, true, true);
    }
    // The flag belongs to the whole game, so here player 0's rig alone sets it, and it is left as
    // it was once the song has ended.
    if (m_PlayerIndex == 0 && game->m_TickSample < game->m_SongEndSample) game->m_Underwater.store(below);
    if (game->GetClockMilliseconds() - game->m_SongStartMs > 500) {
        const float volume = score ? 0.6f : 1.0f;
        if (below && !wasBelow)
            race::PlaySound(platform::Rand() % 2 ? "Splash_submerge" : "Water_submerge", m_SoundSource, volume, 1.0f,
                            0.0f);
        else if (wasBelow && !below)
            race::PlaySound("Water_emerge", m_SoundSource, volume, 1.0f, 0.0f);
    }
    // Stored last, since wasBelow needs the height from the previous call. It is kept up even
    // while sounds are held back in the first 500 ms.
    m_LastHeight = y;
}
