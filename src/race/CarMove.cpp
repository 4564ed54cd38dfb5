// The movement step: once per 60 Hz tick for every rig, everything sideways
// (following the track's turns, steering, the walls) and everything about
// speed (effects, drag, boost, hyper drift, drafting), with the rig's looping
// sounds and sparks. The track carries the rig forward by itself.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/requirements/HyperThroughTurnsReq.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "render/Particle.h"
#include "render/RigAppearance.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/SteeringLaneTimeline.h"
#include "song/Track.h"

namespace {

// It turns an angle into sideways motion: tan(angle) times this is the lateral step for one tick.
// A heading of 0.1 rad gives about 0.167 units a tick, or 10 units a second.
constexpr float kUnitsPerStep = 1.6666666f;  // 100 units a second, 60 steps
constexpr float kFullRoll = 2.0f * std::numbers::pi_v<float>;

float SignOrPlus(float u) { return u < 0.0f ? -1.0f : 1.0f; }

// Whether the steering note of a section was registered as missed. A player
// without commands cannot have missed it, so the section stands.
bool SteeringNoteMissed(const Song& song, int player, const SongNote& note) {
    // The nearest command only says where to look. The note itself must match in instrument, voice
    // and time, and if none does, the answer is false and the section stands.
    const int nearest = song.FindNearestCommand(note.m_NoteTime, player);
    if (nearest < 0) return false;
    const SongCommand& command = *song.m_PlayerCommands[player][static_cast<size_t>(nearest)];
    for (const SongNote& n : command.m_Notes)
        if (n.m_Instrument == note.m_Instrument && n.m_Voice == note.m_Voice && n.m_NoteTime == note.m_NoteTime)
            return n.m_Missed;
    return false;
}

// The first node from `from` on that starts a steering section, or null.
const Timeline<Song::SteeringLanes, Position, true>::Node* NextSectionStart(
    const Timeline<Song::SteeringLanes, Position, true>& lanes, int from) {
    // A caller may pass -1 for "before the first node"; it is raised to 0 because the cast to
    // size_t would otherwise give a huge index.
    for (size_t n = static_cast<size_t>(std::max(from, 0)); n < lanes.m_Nodes.size(); ++n)
        if (lanes.m_Nodes[n].m_Value.m_LaneValue != 0) return &lanes.m_Nodes[n];
    return nullptr;
}

}  // namespace

// Runs one fixed tick: rates per second are divided by 60 in the steps below, and seconds, beats
// and t are absolute times, not deltas. x and v are working copies of the lateral state. Step 10
// writes them back, step 24 may correct them at a wall, and the steps after that rely on the
// corrected x. Without a game, song or track the tick is skipped whole.
void Car::Move(float seconds, float beats, int64_t t) {
    Game* game = Game::Get();
    const Song* song = t_CurrentSong;
    if (!game || !song || !game->m_Track) return;
    Track& track = *game->m_Track;
    MissionNode* mission = t_CurrentMission;
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    const bool player = IsPlayer();
    const bool score = game->m_RaceMode == 1;
    const bool wrecked = RelaxedLoad(m_Wrecked);
    const int level = std::clamp(m_RigLevel, 0, Track::kDifficultyCount - 1);
    const float top = m_TopSpeed * 70.0f;
    // Two clocks run through the step. ct is this rig's own place in the song and times its
    // effects, boost and drift; t is the shared time and stamps m_Lateral and the steering
    // alignment. Stamps of one clock must not be compared with the other.
    const int64_t ct = ToCarTime(t);
    const Position P(static_cast<float>(song->SamplesToPosition(ct)));
    float x = m_Lateral.base;
    float v = m_LateralVelocity;

    // 1. The track at the rig.
    const int64_t ts = song->AudioToTrackSamples(ct);
    const float c = track.CylinderAt(P);
    const float l = track.WallPositionAt(true, P.value, c);
    const float r = track.WallPositionAt(false, P.value, c);
    const float width = std::fabs(l - r);
    const float mid = track.TrackMiddleAt(m_RigLevel, P);
    const bool tube = c > 0.99f || c < -0.99f;

    // 2. Shown values ease toward the real ones.
    ++m_StepCount;
    // A fifth of the remaining gap closes each tick, so a gap of 10 becomes 8, then 6.4, then
    // 5.12.
    RelaxedStore(m_HealthShown, m_HealthShown + (m_Health - m_HealthShown) / 5.0f);
    m_BoostPowerShown += (m_BoostPower - m_BoostPowerShown) / 5.0f;
    // Gains ease in, but a spend shows at once, since the shown power may not exceed the real one.
    m_BoostPowerShown = std::min(m_BoostPowerShown, m_BoostPower);

    // 3. The track's turn over the next twentieth of a second.
    {
        math::Vec3 p1, p2;
        math::Quat r1, r2;
        track.FrameAt(track.SampleToParam(ts), p1, r1);
        // 2205 samples are a twentieth of a second, in which the track covers 5 units; hence the
        // division by 5 below. The offset is rotated into the rig's own frame so that d.x is
        // purely sideways. A shift of 0.5 gives atan(0.1) / 3, about 0.033.
        track.FrameAt(track.SampleToParam(ts + 2205), p2, r2);
        const math::Vec3 d = math::Rotate(glm::inverse(r1), p2 - p1);
        m_PrevTrackTurn = m_TrackTurn;
        RelaxedStore(m_TrackTurn, std::atan(d.x / 5.0f) / 3.0f);
        RelaxedStore(m_SpeedScale, 1.0f);
    }

    // 4. What keeps to the middle line, and what the heading asks for.
    const float a =
        game->m_FlatTrackEnabled ? 0.0f : TimelineSlopeAt(*song, track.m_TrackMiddle[level].m_Timeline, P.value);
    // bR is the lateral step that stays parallel to the middle line once the track's own turn is
    // taken off; bU is the step the current heading asks for. Step 5 eases v toward bU and step 9
    // blends it toward bR.
    const float bR = (std::tan(a) - std::tan(m_TrackTurn)) * kUnitsPerStep;
    const float bU = std::tan(RelaxedLoad(m_Heading)) * kUnitsPerStep;

    // 5. Handling.
    const float h = m_Handling * std::min(static_cast<float>(song->TrackSpeedAt(seconds)), 1.0f);
    float k = 1.0f;
    // m_InSteeringSection still holds last tick's answer here and in step 6; step 10 renews it. k
    // stays 1 up to an h of about 0.73 and falls to 0.8 at 0.9, so v then closes 8% of its gap to
    // bU each tick instead of 10%.
    if (m_Boosting && !m_BoostAutoSteer && !m_InSteeringSection)
        k = std::min(1.5f - 0.7f * math::Clamp01((h - 0.3f) / 0.6f), 1.0f);
    v += (bU - v) * k / 10.0f;

    // 6. Sliding.
    const float slide = m_InSteeringSection ? 0.0f : math::Clamp01((std::fabs(v - bU) - 0.01f) / 0.19f);
    m_SlideAmount += std::clamp((slide - m_SlideAmount) * 0.5f, -1.0f, 1.0f);
    m_SlideSide = v - bU > 0.02f ? -1.0f : 1.0f;
    if (player && !score && m_SlideSound != -1) {
        sounds.SetVolume(m_SlideSound, m_SlideAmount);
        sounds.SetPan(m_SlideSound, m_SlideSide);
    }

    // 7. Steering sections: computer rigs read player 0's.
    const int p = player ? std::clamp(m_PlayerIndex, 0, 1) : 0;
    const auto& lanes = song->m_SteeringLanes[p];
    int i = -1;
    const Song::SteeringLanes& lane = SteeringLaneTimeline::ValueAt(lanes, P, i);
    bool inSection = lane.m_LaneValue != 0;
    if (inSection && SteeringNoteMissed(*song, p, lane.m_Note)) inSection = false;

    // 8. The alignment stamp.
    if (inSection) {
        // Two ways to be aligned: hands off while the line asks for almost no sideways motion, or
        // steering to the side the line goes. Either stamps this tick, which gives full pull in
        // step 9.
        if (std::fabs(bR) < 0.001f && std::fabs(m_SteerInput) < 0.01f) m_SteerAlignStamp = t;
        else if (std::fabs(m_SteerInput) > 0.01f && SignOrPlus(m_SteerInput) == SignOrPlus(bR)) m_SteerAlignStamp = t;
        // This must follow the two tests above, as it overrules them. When the wanted step jumps
        // by more than 0.1 or changes side, the stamp goes ten seconds before time zero, so the
        // pull is gone until the rig aligns again.
        if (std::fabs(m_LastTurnTarget - bR) > 0.1f || SignOrPlus(m_LastTurnTarget) != SignOrPlus(bR)) m_SteerAlignStamp = -441000;
        // Only a tick that has just stamped, on a line slanting by more than 0.2 rad, adds a roll.
        // The bound stops rolls from piling up: from 0 the spin goes to one full turn and no
        // further while it stays there.
        if (m_SteerAlignStamp == t && std::fabs(a) > 0.2f) {
            const float spin = RelaxedLoad(m_Spin);
            if (m_SteerInput < -0.01f && spin < kFullRoll) RelaxedStore(m_Spin, spin + kFullRoll);
            else if (m_SteerInput > 0.01f && spin > -kFullRoll) RelaxedStore(m_Spin, spin - kFullRoll);
        }
    }

    // 9. How strongly the rig is pulled onto the middle line.
    float f = 1.0f - math::Clamp01(static_cast<float>(t - m_SteerAlignStamp) / 14700.0f);
    if (inSection && game->IsInEditor()) f = 1.0f;
    if (!player) {
        const int second = static_cast<int>(seconds);
        // A computer rig decides afresh once per whole second whether it follows the line; a roll
        // each tick would make it flicker. At difficulty 0 it fails about 30% of the rolls, at 0.5
        // about 13%, and at 1 the threshold is 0.
        if (second != m_FollowSecond) {
            m_FollowSecond = second;
            m_FollowsSteering =
                RandomRange(0.0f, 1.0f) > 0.3f * std::pow(1.0f - m_AIDifficulty, 1.2f) ? 1.0f : 0.0f;
        }
        if (inSection) {
            f = m_FollowsSteering;
        } else if (const auto* n = NextSectionStart(lanes, i)) {
            // The pull grows over the last second before the section, so that the rig arrives on
            // the line: 22050 samples ahead it is half of m_FollowsSteering.
            const auto until = static_cast<float>(song->PositionToSamples(n->m_Position.value) - ct);
            f = m_FollowsSteering * (1.0f - math::Clamp01(until / 44100.0f));
        }
    }
    if (score && !inSection) {
        int index = -1;
        // In this mode the pull is full at the latest node of the middle line and gone half a
        // second later, so the rig is drawn in after each change of the line and then let go.
        if (const auto* node = track.m_TrackMiddle[level].m_Timeline.FindNodeAtOrBefore(Position(beats), index))
            f = 1.0f - math::Clamp01((seconds - static_cast<float>(song->PositionToSeconds(node->m_Position.value))) * 2.0f);
    }
    if (wrecked) f = 1.0f;
    // The same one-second lead-in for a player, but only when the alignment pull has nearly died
    // out. A boosting player with neither audible cues nor steering assist gets none and must find
    // the line alone.
    if (player && f < 0.1f && !inSection && !score &&
        (game->UsesAudibleCues(p) || game->m_SteeringAssistEnabled || !m_Boosting)) {
        if (const auto* n = NextSectionStart(lanes, i + 1)) {
            const auto until = static_cast<float>(song->PositionToSamples(n->m_Position.value) - ct);
            f = 1.0f - math::Clamp01(until / 44100.0f);
        }
    }
    if (inSection && game->m_GameMode == 1 && game->m_CallBeat) f = 1.0f;
    if (f > 0.0f) {
        RelaxedStore(m_Heading, RelaxedLoad(m_Heading) + (a - RelaxedLoad(m_Heading)) * f);
        v += (bR - v) * f;
        // Matching bR only keeps the rig parallel to the line, so an offset would remain. Beyond
        // one unit this spring removes it: 4 units to the right at full pull takes 0.2 off v.
        if (std::fabs(x - mid) > 1.0f) v -= (x - mid) * 0.05f * f;
    }

    // 10. Integrate; a full tube wraps round.
    m_InSteeringSection = inSection;
    m_LastTurnTarget = bR;
    float next = x + v;
    // l and r are the same seam on a full tube, so crossing one comes out at the other. One width
    // is added or taken once, which assumes a step shorter than the tube is wide.
    if (tube) {
        if (next > r) next -= width;
        else if (next < l) next += width;
    }
    // The record holds time, rate per second and position, so that a reader can extrapolate with
    // ClockToPosition between ticks; hence v times 60.
    m_Lateral = {t, v * 60.0f, next};
    m_LateralVelocity = v;
    if (std::fabs((l + r) / 2.0f - next) < 1.0f) m_ReturningFromBoost = false;
    // A ring of 60 positions, one second of driving. The index moves before the write and so
    // points at the newest entry; UpdateDrafting counts back from it.
    RelaxedStore(m_LateralHistoryIndex, m_LateralHistoryIndex >= 59 ? 0 : m_LateralHistoryIndex + 1);
    m_LateralHistory[m_LateralHistoryIndex] = next;
    x = next;

    // 11-13. Lane objects, the surface and the static loop.
    if (!wrecked) MeetLaneObjects(seconds, ct, t, x, P);
    ApplySurface(ct, x);
    UpdateStaticLoop();

    // 14. Speed effects, newest first.
    if (!m_Finished) {
        // m_SpeedChange covers the effects alone, without drag or turning losses.
        // UpdateEngineSounds uses it to drive the player's acceleration whine.
        const float before = m_Speed;
        // Walking from the back lets an expired effect be erased without skipping its neighbour,
        // as only entries already visited move down.
        for (size_t e = m_SpeedEffects.size(); e-- > 0;) {
            const SpeedEffect effect = m_SpeedEffects[e];
            if (static_cast<double>(ct) / 44100.0 - static_cast<double>(effect.start) / 44100.0 > effect.duration) {
                m_SpeedEffects.erase(m_SpeedEffects.begin() + static_cast<std::ptrdiff_t>(e));
                continue;
            }
            const float q = effect.duration / 60.0f;
            // A target speed selects an approach; otherwise a loss selects braking. Loss is a
            // fraction per second, so 0.3 takes 0.5% each tick. Drag counts only alongside a
            // nonzero loss, and the speed stops at zero.
            if (effect.targetSpeed != 0.0f)
                ApproachSpeed(effect.targetSpeed, q * effect.amount, effect.accelerationWeight);
            else if (effect.loss != 0.0f)
                RelaxedStore(m_Speed, std::max(m_Speed * (1.0f - effect.loss / 60.0f) - q * effect.drag * m_SpeedFactor, 0.0f));
        }
        m_SpeedChange = m_Speed - before;
    }

    // 15. Healing effects.
    for (size_t e = m_HealEffects.size(); e-- > 0;) {
        const HealEffect effect = m_HealEffects[e];
        if (seconds - static_cast<float>(effect.start) / 44100.0f > effect.duration) {
            m_HealEffects.erase(m_HealEffects.begin() + static_cast<std::ptrdiff_t>(e));
            continue;
        }
        // The amount is health per second: 20 over three seconds restores about 60, as far as
        // m_MaxHealth allows.
        RelaxedStore(m_Health, std::clamp(m_Health + effect.amount / 60.0f, 0.0f, m_MaxHealth));
    }

    // 16. Drag; heat cools.
    if (top > 0.0f) RelaxedStore(m_Speed, m_Speed - m_Speed / top * 0.2f / 60.0f);
    RelaxedStore(m_Heat, std::max(m_Heat - 0.058333f, 0.0f));

    // 17. The turn pushes the heading.
    float u = score ? 2.0f * m_TrackTurn * (m_InSteeringSection ? 1.0f : 0.25f)
                    : ((m_Speed + 100.0f) / 100.0f + 1.0f) * m_TrackTurn;
    if (!player || !m_Boosting) {
        u *= h;
        if (m_HyperDrift) u *= 0.5f;
    }
    RelaxedStore(m_Heading, std::clamp(RelaxedLoad(m_Heading) + u, -1.0f, 1.0f));
    if (m_SteerInput == 0.0f) RelaxedStore(m_Lean, m_Lean + std::clamp(-m_Lean * 0.15f, -0.15f, 0.15f));

    // 18. A held boost drains power.
    if (m_BoostDraining) {
        if (m_BoostPower > 0.0f) {
            // 0.3 a tick is 18 a second. A capacity of 1 holds 40 power, which lasts about 2.2
            // seconds if nothing refills it.
            SpendBoostPower(0.3f, true);
            m_PowerBar.Set(m_BoostPower / (m_BoostCapacity * 40.0f), true);
            const float m = m_ChargedBoost ? m_BoostPowerOnFullBoost : 1.0f;
            ApproachSpeed(top * m, m_BoostAcceleration * 6.5f * m * 0.025f, m_Acceleration);
        }
        // Tested after the spending, so the tick that empties the gauge also releases the boost.
        if (m_BoostPower <= 0.0f) {
            m_BoostDraining = false;
            OnBoostRelease(t, true);
        }
        // A short tap still drains for half a second from the start; only then does letting go end
        // it. A boost held past 0.2 seconds moves from state 1 to 2.
        if (!m_BoostHeld && ct - m_BoostStart > 22050) m_BoostDraining = false;
        else if (m_BoostHeld && m_BoostState == 1 && static_cast<double>(ct - m_BoostStart) / 44100.0 > 0.2)
            RelaxedStore(m_BoostState, 2);
        if (mission && mission->m_HotArea) AddHeat(0.5f);
    }

    // 19-21. Drafting, held notes, regeneration.
    UpdateDrafting(ct, t, x);
    HealFromHeldNotes(t);
    if (m_Health >= 0.0f) Heal(m_HealthRegeneration / 60.0f, false);

    // 22. Hyper drift.
    if (m_HyperDrift) {
        if (ct > m_HyperStart + m_HyperLockout) {
            // m_HyperBegun makes this happen once per drift, at the end of the lockout. The charge
            // sound and particle are stopped and their handles set to -1, so that they are not
            // stopped a second time.
            if (player && !m_HyperBegun) {
                m_HyperBegun = true;
                race::PlaySound("hyperBegin", m_SoundSource, 1.0f, 1.0f, 0.0f);
                if (m_HyperChargeSound != -1) sounds.Stop(m_HyperChargeSound);
                m_HyperChargeSound = -1;
                KillParticle(m_HyperChargeParticle);
                m_HyperChargeParticle = -1;
                const race::Rgba pale{0.588f, 0.706f, 0.882f, 1.0f};
                race::SpawnParticle("HyperBegin", m_Transform, {}, nullptr);
                race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &pale);
            }
            // The drain rises with the time since m_HyperStart, lockout included, and levels off
            // after ten seconds. With a duration of 1 it goes from 0.125 a tick to 0.45, or from
            // 7.5 power a second to 27.
            float drain = (1.0f / m_HyperDuration) *
                          (math::Clamp01(static_cast<float>(ct - m_HyperStart) / 44100.0f / 10.0f) * 0.325f + 0.125f);
            if (game->GameModeForPlayer(p) == 1) drain *= 0.5f;
            SpendBoostPower(drain, false);
            m_PowerBar.Set(m_BoostPower / (m_BoostCapacity * 40.0f), true);
        }
        // Drift ends just above empty and leaves exactly 0.2 in the gauge. The first completion
        // counts in any case; later ones need a nonzero m_HyperHits[1].
        if (m_BoostPower < 0.2f) {
            RelaxedStore(m_BoostPower, 0.2f);
            RelaxedStore(m_HyperDrift, false);
            if (player && !wrecked) race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
            if (m_HyperCompletions == 0 || m_HyperHits[1] != 0) {
                ++m_HyperCompletions;
                static const char* const kEvents[] = {"hyperComplete1", "hyperComplete2", "hyperComplete3"};
                if (m_HyperCompletions >= 1 && m_HyperCompletions <= 3)
                    game->TriggerDialogEvent(kEvents[m_HyperCompletions - 1], true);
            }
            const race::Rgba blue{0.3f, 0.3f, 1.0f, 1.0f};
            race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &blue);
        }
    }

    // 23. A released boost ends a second after its release.
    if (m_Boosting && !m_BoostHeld && ct - m_BoostEnd > 44100) {
        EndBoost(true);
        m_HyperOnBoostStart = false;
        m_TargetLine = x * 0.8f;
        if (m_BoostCount == 1 && player) game->TriggerDialogEvent("firsthyperdone", true);
    }

    // 24. Walls, unless the track is a full tube.
    if (ct > 0 && !tube && (x > r || x < l)) {
        const bool right = x > r;
        // Only a rig moving into the wall has hit it. One already moving back is just placed on
        // the edge and keeps its speed, so it is not hurt twice for one contact.
        const bool hit = right ? v > 0.0f : v < 0.0f;
        x = right ? r : l;
        m_Lateral = {t, 0.0f, x};
        if (hit) {
            // Grazes up to 0.15 a tick, or 9 units a second, cost no health. Above that the damage
            // grows with the impact: 0.5 costs 2 times m_MissDamage.
            if ((!mission || mission->m_WallDamageEnabled) && std::fabs(v) > 0.15f && ct < game->m_SongEndSample) {
                TakeDamage(std::fabs(v * 4.0f) * m_MissDamage, true, true);
                ++m_WallHits;
                race::SpawnParticle("ImpactSpark", m_SharedTransform, {}, nullptr);
                if (player) {
                    race::PlaySound("player_miss_01", m_SoundSource, 2.0f, 1.0f, x > 0.0f ? 1.0f : -1.0f);
                    if (mission) mission->OnBarrierImpact(*this);
                }
            }
            m_ImpactShake.m_Velocity += 1.0f;
            // The rebound is stronger than the arrival: 0.2 toward the wall becomes 0.3 away from
            // it. The heading is cleared as well, since step 5 would otherwise ease v back toward
            // the wall.
            v = -v * 1.5f;
            m_LateralVelocity = v;
            RelaxedStore(m_Heading, 0.0f);
            SpeedEffect effect;
            effect.start = ct;
            // Zero target speed selects the braking branch of step 14, which has already run, so
            // the slowdown begins next tick. The loss uses v after the rebound: an arrival at 0.4
            // gives 0.6, hence 0.3 times m_MissDamage.
            effect.targetSpeed = 0.0f;
            effect.amount = 1.0f;
            effect.accelerationWeight = 0.0f;
            effect.duration = 0.2f;
            effect.loss = math::Clamp01(std::fabs(v)) * 0.5f * m_MissDamage;
            effect.drag = 0.0f;
            m_SpeedEffects.push_back(effect);
        }
    }

    // 25. Health within its bounds, the shield regenerates; meters and heat.
    Heal(0.0f, false);
    // A sixhundredth each tick refills an empty shield in ten seconds.
    RelaxedStore(m_Shield, std::min(m_Shield + m_MaxShield / 600.0f, m_MaxShield));
    DrainPickupMeter();
    DamageFromHeat();

    // 26. Steering: automatic unless a player steers.
    {
        bool manual = m_Boosting && game->IsSteeringAllowed();
        if (mission && mission->m_BoostTutorial) {
            const int32_t* difficulty = game->CurrentMissionDifficulty();
            if (difficulty && *difficulty == 1) manual = false;
        }
        bool playerSteers = manual && !m_BoostAutoSteer;
        float scale = 1.0f;
        // With the assist on, an idle player more than 5.5 units off centre is steered back at
        // quarter strength. Inside a steering section the test below hands control back to the
        // player, except in the editor.
        if (game->m_SteeringAssistEnabled && playerSteers && std::fabs(m_SteerInput) < 0.05f && std::fabs(x) > 5.5f) {
            playerSteers = false;
            scale = 0.25f;
        }
        if (player && m_InSteeringSection && !game->IsInEditor()) playerSteers = true;
        float target = track.TrackMiddleAt(m_RigLevel, P);
        if (player) m_TargetLine = target;
        if (m_UseTargetOverride) target = m_TargetOverride;
        if (!player || !playerSteers) {
            // Aims with the position half a second ahead, which damps overshoot. If that lies 3
            // units left of the target, s is 0.75 and the input 0.5; 6 units or more give full
            // input.
            const float s = math::Clamp01((target - (v * 30.0f + x) + 6.0f) / 12.0f);
            Steer((2.0f * s - 1.0f) * scale, false);
        }
    }

    // 27. Turning costs speed.
    {
        // Inputs up to 0.05 are free and full input costs 45 a second at top speed, before the
        // factors below. Hyper drift and the return from a boost each halve it, so together they
        // leave a quarter.
        float loss = math::Clamp01((std::fabs(m_SteerInput) - 0.05f) / 0.95f) * 45.0f;
        if (m_HyperDrift) loss *= 0.5f;
        if (m_InSteeringSection) loss = 0.0f;
        if (m_ReturningFromBoost) loss *= 0.5f;
        const float speed = std::max(m_Speed, 0.0f);
        if (top > 0.0f)
            RelaxedStore(m_Speed, speed - speed / top * loss / 60.0f * m_TurnSlow * (m_Boosting ? m_TurnSlowWhileSteering : 1.0f));
        if (m_InSteeringSection) ApproachSpeed(top, 0.04375f, m_Acceleration);
    }

    // 28-30. The sound source follows the rig; engines; records and peaks.
    if (m_SoundSource >= 0) sounds.SetSourcePosition(m_SoundSource, Entity::GetTransform());
    UpdateEngineSounds(ct, t, x);
    std::erase_if(m_RecentCollisions, [t](const CollisionRecord& record) { return t - record.time > record.duration; });
    m_TopSpeedReached = std::max(m_TopSpeedReached, m_Speed);
    if (m_Drafting) m_TopDraftingSpeed = std::max(m_TopDraftingSpeed, m_Speed);

    // 31. Static discharge at the edge, leeching.
    DischargeAndLeech(ct, x);

    // 32. Friction sparks.
    if (m_StepCount % 2 == 0 && !wrecked &&
        static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax) < 2.0f * m_SlideAmount)
        race::SpawnParticle(m_SlideSide <= 0.0f ? "FrictionSparkRight" : "FrictionSparkLeft", m_SharedTransform,
                            {0.0f, -0.5f, 0.0f}, nullptr);

    // 33. The boost-or-hyper hint, once a second.
    if (player && m_RigLevel == 0 && t - m_LastSuggestion > 44100) {
        m_LastSuggestion = t;
        ChooseBoostOrHyper(t, m_SuggestBoost);
    }

    // 34. Hyper flames in the rig's colour.
    if (m_HyperDrift && m_HyperDuration > 1.0f) {
        if (m_RigAppearance) {
            const race::Rgba colour{m_RigAppearance->m_Color[0] / 255.0f, m_RigAppearance->m_Color[1] / 255.0f,
                                    m_RigAppearance->m_Color[2] / 255.0f, 1.0f};
            race::SpawnParticle("FlameSpark", m_SharedTransform, {}, &colour);
        } else {
            race::SpawnParticle("FlameSpark", m_SharedTransform, {}, nullptr);
        }
    }

    // 35. The render thread's copy of the lateral position.
    m_LateralQueue.enqueue(m_Lateral);

    // 36. The wall's rumble, louder near it.
    if (player && m_WallSound != -1) {
        // The rumble starts 7 units from the nearer wall: at 3.5 units it is half as loud, and
        // half of that again without a boost.
        float w = 1.0f - math::Clamp01(std::min(std::fabs(x - l), std::fabs(x - r)) / 7.0f);
        if (c >= 0.99f) w = 0.0f;
        if (!m_Boosting) w *= 0.5f;
        sounds.SetVolume(m_WallSound, w);
        sounds.SetPan(m_WallSound, x <= mid ? -1.0f : 1.0f);
    }

    // 37-39. Transfers, the pace car's speed, water.
    RunTransfers();
    if (m_IsPaceCar) game->m_PaceCarSpeed = m_Speed;
    UpdateWater(ts, beats);

    // 40. "power max" may be said again once the gauge drops.
    if (m_BoostPower < m_BoostCapacity * 40.0f - 5.0f) m_PowerMaxAnnounced = false;

    // 41. Turns taken in hyper drift.
    if (player && mission && m_HyperDrift && std::fabs(m_TrackTurn) > 0.004f && ct - m_LastHyperTurn > 132300) {
        m_LastHyperTurn = ct;
        ++m_HyperTurns;
        // The cues follow a bonus objective of this tier.
        const int tier = CurrentMissionTier();
        for (const auto& requirement : mission->m_OptionalRequirements) {
            const auto* turns = dynamic_cast<const HyperThroughTurnsReq*>(requirement.get());
            if (!turns || turns->m_Tier != tier) continue;
            if (m_HyperTurns == turns->m_TargetCount)
                race::PlaySound("speed_boost_unlock_01", m_SoundSource, 1.0f, 1.0f, 0.0f);
            else if (m_HyperTurns < turns->m_TargetCount)
                race::PlaySound("bonus_objective_progress", m_SoundSource, 1.0f, 1.0f, 0.0f);
            break;
        }
    }

    // 42. Flat-track mode slows the rig.
    if (game->m_FlatTrackEnabled && !score) RelaxedStore(m_Speed, std::max(m_Speed - 0.02f, 0.0f));
}

// Finds a rig less than a second ahead whose old path this rig now follows. The first match ends
// the search. Move calls it after the boost drain, so the refill here works against power already
// spent this tick.
void Car::UpdateDrafting(int64_t ct, int64_t t, float x) {
    Game* game = Game::Get();
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    bool drafting = false;
    if (m_Boosting && game->IsSteeringAllowed()) {
        const bool steerSounds = IsPlayer() && game->m_NumPlayers == 1;
        for (Car* other : g_Cars) {
            if (other == this || !RelaxedLoad(other->m_Active) || other->m_IsPaceCar) continue;
            int64_t ot = other->ToCarTime(t);
            if (other->m_PlayerIndex == 0) ot += game->m_TwoPlayerGap;
            else if (other->m_PlayerIndex == 1) ot -= game->m_TwoPlayerGap;
            const int64_t d = ot - ct;
            // Converts the lead into ticks: 22050 samples are 30 ticks, so the entry 30 back in
            // the other's ring is compared. k must stay below 60, the ring's length.
            const int k = static_cast<int>(static_cast<float>(d) / 44100.0f * 60.0f);
            const bool candidate = d > 0 && d < 44100 && k < 60;
            float e = 0.0f;
            if (candidate) {
                // Where the other rig was when it stood where this one is now.
                const int index = ((other->m_LateralHistoryIndex - k) % 60 + 60) % 60;
                e = x - other->m_LateralHistory[index];
                if (std::fabs(e) < 1.5f) {
                    race::SpawnParticle("SpeedLines", m_SharedTransform, {}, nullptr, 0.5f);
                    // While a boost drains, this gives back half of the 0.3 spent per tick, so
                    // drafting stretches the boost.
                    if (m_BoostDraining) RelaxedStore(m_BoostPower, std::min(m_BoostPower + 0.15f, m_BoostCapacity * 40.0f));
                    ApproachSpeed(m_TopSpeed * 70.0f, m_DraftingBonus * 0.075f, m_Acceleration);
                    drafting = true;
                    break;
                }
            }
            if (steerSounds && other->m_DraftSound != -1) {
                if (!candidate) {
                    sounds.SetVolume(other->m_DraftSound, 0.0f);
                } else {
                    // The sound lies toward the other rig's path: if this rig is to the right of
                    // it, e is positive and the pan goes left.
                    sounds.SetPan(other->m_DraftSound, e / -3.0f);
                    sounds.SetVolume(other->m_DraftSound, 1.0f);
                }
            }
        }
    }
    // m_Drafting still holds the last tick here, so the sound plays only as drafting begins.
    if (drafting && !m_Drafting && IsPlayer()) race::PlaySound("StartDrafting", m_SoundSource, 1.0f, 1.0f, 0.0f);
    m_Drafting = drafting;
}

void Car::UpdateEngineSounds(int64_t ct, int64_t t, float x) {
    Game* game = Game::Get();
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    if (!IsPlayer()) {
        const Car& lead = game->m_PlayerCars[0];
        // g is the gap in time, full at 1.5 seconds. It narrows the pan to half and fades the
        // engine by the square of 1 - g: at half the gap a quarter of the volume remains.
        const float g = math::Clamp01(static_cast<float>(std::llabs(ct - t)) / 66150.0f);
        // Rival engines swell around the start of the song: a quarter up to two seconds before it,
        // 0.625 at time zero, full two seconds after.
        const float fade = math::Clamp01(static_cast<float>(t + 88200) / 176400.0f) * 0.75f + 0.25f;
        const float x0 = ClockToPosition(lead.m_Lateral, t);
        const float xt = ClockToPosition(m_Lateral, t);
        const int64_t rate = std::max(static_cast<int64_t>(m_SpeedFactor * 735.0f), int64_t{0}) * 60;
        const float pan = (1.0f - 0.5f * g) * (x0 - xt) / -3.0f;
        if (m_EngineSound != -1) {
            const float d = TurnSpeedFactor(static_cast<float>(ct), static_cast<float>(rate), x, static_cast<float>(t),
                                            44100.0f, x0);
            const float quiet = (1.0f - g) * (1.0f - g);
            sounds.SetVolume(m_EngineSound, (math::Clamp01(m_Speed / 30.0f) * 0.5f + 0.5f) * quiet * fade);
            sounds.SetRate(m_EngineSound, (m_Speed / 200.0f + 1.0f) * d);
            sounds.SetPan(m_EngineSound, pan);
        }
        if (m_AlongsideSound != -1) {
            const TimingWindowResult alongside =
                NoteTimingWindowCheck(ct, rate, x, m_CollisionRadius, t, 44100, x0, lead.m_CollisionRadius);
            sounds.SetVolume(m_AlongsideSound, alongside.inside ? 1.0f : 0.0f);
            if (alongside.inside) {
                sounds.SetRate(m_AlongsideSound, alongside.factor);
                sounds.SetPan(m_AlongsideSound, pan);
            }
        }
        return;
    }
    if (game->m_RaceMode == 1) return;
    // The whine follows the size of the change, so braking effects raise it as well. A change of
    // 0.05 a tick is full, and a fifth of the gap closes each tick.
    m_AccelWhine += std::clamp((math::Clamp01(std::fabs(m_SpeedChange) / 0.05f) - m_AccelWhine) * 0.2f, -0.2f, 0.2f);
    if (m_EngineSound != -1) {
        // Pitch runs from 0.5 at rest to 2 at speed 60, while the volume depends on the whine
        // alone and is zero up to 0.1.
        sounds.SetRate(m_EngineSound, m_Speed / 60.0f * 1.5f + 0.5f);
        sounds.SetVolume(m_EngineSound, math::Clamp01((m_AccelWhine - 0.1f) / 0.9f));
    }
}
