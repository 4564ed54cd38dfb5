// The backtrace weapon: a full gauge clears the next three seconds of track.
// Main thread, inside the boost handling.
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "song/Track.h"

bool Car::FireBoostWeapon(int64_t t) {
    // 1. Only a full gauge fires.
    if (m_BoostPower < m_BoostCapacity * 40.0f) {
        race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
        return false;
    }
    Game* game = Game::Get();
    const Song* song = t_CurrentSong;
    const MissionNode* mission = t_CurrentMission;

    // 2-4. The shot: the gauge empties, the notes pause for two seconds and the
    // line notes start after them.
    if (++m_WeaponsFired == 1 && game) game->TriggerDialogEvent("firstweapon", false);
    if (IsPlayer()) KillDialogParticles("clearonboost", this);
    race::PlaySound("boostAttack", m_SoundSource, 1.0f, 1.0f, 0.0f);
    RelaxedStore(m_BoostPower, 0.0f);
    RelaxedStore(m_LastWeaponTime, t);
    const int64_t e = t + 88200;
    FindNextLineNotes(e, -1);

    // 5. Every lane object within the next three seconds is disarmed.
    const race::Rgba white{1.0f, 1.0f, 1.0f, 1.0f};
    if (game && game->m_Track) {
        Track& track = *game->m_Track;
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        for (auto& node : lanes->m_Nodes) {
            const int64_t u = game->BeatsToSamples(node.m_Position.value);
            if (!(t < u && u < t + 132300)) continue;
            node.m_Value.m_Armed = false;
            if (++m_AttackCounts[1] == 1) game->TriggerDialogEvent("destroyBarrier", false);
            if (!song) continue;
            math::Vec3 point;
            math::Quat rotation;
            track.FrameAt(track.SongPositionToParam(node.m_Position.value, *song), point, rotation);
            const math::Vec3 right = math::Rotate(rotation, math::Vec3(1.0f, 0.0f, 0.0f));
            const math::Vec3 up = math::Rotate(rotation, math::Vec3(0.0f, 1.0f, 0.0f));
            for (int lateral = -8; lateral <= 8; lateral += 2) {
                Transform pose;
                pose.position = point + right * static_cast<float>(lateral) + up * 2.0f;
                pose.rotation = rotation;
                race::SpawnParticleAt("BarrierImpact", pose, &white);
            }
        }
    }

    // 6. Every rival within them is wrecked.
    if (game)
        for (Car* rival : game->m_ComputerCars) {
            if (!rival || rival->IsPlayer() || RelaxedLoad(rival->m_Wrecked)) continue;
            const int64_t time = rival->ToCarTime(t);
            if (t < time && time < t + 132300) {
                rival->Die();
                ++m_AttackCounts[0];
            }
        }

    // 7. A fight's balance swings one way or the other.
    if (game && mission && mission->m_FightMission) {
        game->m_FightStamp = t;
        game->m_FightMeter += platform::Rand() % 2 == 1 ? 1.0f : -1.0f;
    }

    // 8. The effects, and sparks along the two seconds ahead.
    const race::Rgba pink{1.0f, 0.5f, 0.5f, 1.0f};
    race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &pink);
    race::SpawnParticle("HyperBegin", m_Transform, {0.0f, -0.5f, 0.0f}, &pink);
    race::SpawnParticle("LightningOrb", m_SharedTransform, {}, &pink);
    for (int64_t a = t; a < e; a += 4410) {
        Transform pose;
        if (game && game->m_Track) {
            const int64_t trackTime = song ? song->AudioToTrackSamples(a) : a;
            game->m_Track->TransformAtParam(game->m_Track->SampleToParam(trackTime), pose);
        }
        race::SpawnParticleAt("ImpactSpark", pose, &pink);
    }

    // 9. The rig shakes.
    m_ImpactShake.m_Value += 1.0f;
    return true;
}
