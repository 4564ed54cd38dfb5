// Rig against rig in every tick, and a rival's attack sphere against a player rig.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "race/rivals/AIType.h"
#include "race/rivals/BoostAttack.h"
#include "render/NewParticle.h"

namespace {

// Partners are matched by address. The time and length stored in the record are not looked at, so
// a partner counts as recent for as long as its entry stays in the list.
bool RecentlyMet(const Car& car, const Entity* partner) {
    return std::any_of(car.m_RecentCollisions.begin(), car.m_RecentCollisions.end(),
                       [partner](const CollisionRecord& r) { return r.partner == partner; });
}

}  // namespace

// Returns true as soon as one other rig overlaps this one, even if the pair has met recently.
// Pushing apart in time and sideways repeats on each call while they overlap; the sounds, speed
// loss, sparks and contact callbacks wait until the earlier meeting has left the list.
bool Car::CollideRigs(int64_t t) {
    Game* game = Game::Get();
    if (!game || game->m_RaceMode == 1) return false;
    if (RelaxedLoad(m_Wrecked) || m_IsPaceCar || ToCarTime(t) <= 0) return false;
    // A fast race keeps the rigs fewer samples apart.
    const int64_t c = static_cast<int64_t>(441.0f / (SpeedCurve(game->m_PlayerRigs[0].m_Speed) + 1.0f));
    bool met = false;
    for (Car* other : g_Cars) {
        if (!RelaxedLoad(other->m_Active) || other == this || RelaxedLoad(other->m_Wrecked) || other->m_IsPaceCar ||
            m_InSteeringSection)
            continue;
        int64_t h = 0;
        // The sign flips with the player, so both rigs of a pair get the same answer whichever
        // runs the test. Against a computer rig the offset stays 0.
        if (IsPlayer() && other->IsPlayer()) h = m_PlayerIndex == 0 ? -game->m_TwoPlayerGap : game->m_TwoPlayerGap;
        const float dx = m_Lateral.base - other->m_Lateral.base;
        if (!(m_BoundsBehind <= other->m_BoundsAhead + h && m_BoundsAhead >= other->m_BoundsBehind + h &&
              std::fabs(dx) <= m_CollisionRadius))
            continue;
        met = true;
        // a is the rig further along in its own time, b the one behind. Two player rigs both read
        // t, and on such a tie a is the other rig.
        Car& a = ToCarTime(t) > other->ToCarTime(t) ? *this : *other;
        Car& b = &a == this ? *other : *this;
        const float m = std::clamp(std::fabs(dx) / m_CollisionRadius, 0.0f, 1.0f);
        const float o = 1.0f - m;

        // Apart in time; two player rigs keep their clocks.
        if (m < 0.7f) {
            // Leaves the pair exactly c samples apart. With c at 220, a computer rig ahead of a
            // player goes to t + 220, and one behind a player goes to t - 220.
            if (!a.IsPlayer()) a.SetClock(c + b.ToCarTime(t));
            else if (!b.IsPlayer()) b.SetClock(t - c);
        }
        // Apart sideways.
        Car& low = m_Lateral.base < other->m_Lateral.base ? *this : *other;
        Car& high = &low == this ? *other : *this;
        // The push grows with the overlap and shrinks with the rig's own ram. At half the radius
        // without a ram the two get -0.05 and 0.05; at equal positions they still get opposite
        // signs.
        low.Steer((1.0f - low.m_BatteringRam) * o * -0.1f, false);
        high.Steer((1.0f - high.m_BatteringRam) * o * 0.1f, false);

        // Both rigs are given an entry below, so the pair is recognised when the other rig runs
        // its own test or the order of the two changes.
        if (RecentlyMet(a, &b)) continue;
        race::PlaySound("player_miss_01", m_SoundSource, 1.0f, 1.0f, 0.0f);
        for (Car* rig : {&a, &b})
            if (rig->m_BatteringRam > 0.0f) race::PlaySound("pulseRouterImpact", rig->m_SoundSource, 1.0f, 1.0f, 0.0f);
        a.m_RecentCollisions.push_back({&b, t, 44100});
        b.m_RecentCollisions.push_back({&a, t, 44100});
        // The faster rig behind loses part of its excess over 90 % of the one ahead.
        if (b.m_Speed > a.m_Speed) {
            const float target = 0.9f * a.m_Speed;
            const float r = std::clamp(b.m_BatteringRam, 0.0f, 1.0f);
            const float q = std::clamp(o, 0.0f, 1.0f);
            const float v = b.m_Speed;
            // With speeds 20 and 10 the target is 9. Full overlap without a ram brings b to 9,
            // half overlap to 14.5, and a ram of 1 leaves it at 20.
            RelaxedStore(b.m_Speed, v + q * ((v - target) * r + target - v));
            const float e = o * 0.2f * (1.0f - b.m_BatteringRam);
            b.AddSpeedEffect(e, 0.0f, e, b.ToCarTime(t));
        }
        OnRigContact(a, b);
        OnRigContact(b, a);
        for (Car* rig : {&a, &b}) {
            rig->m_ImpactShake.m_Velocity += 1.0f;
            ++rig->m_RigCollisions;
        }
        // The qualified call takes the Entity transform even if Car has its own version. The spark
        // keeps b's rotation and is then moved midway between the rigs.
        Transform spark = b.Entity::GetTransform();
        spark.position = (a.Entity::GetTransform().position + b.Entity::GetTransform().position) * 0.5f;
        Transform motion;
        motion.position = math::Vec3(0.0f, 0.0f, 100.0f);
        AddParticle(new NewParticle("ImpactSpark", false, spark, motion));
        if (a.IsPlayer() || b.IsPlayer()) game->PlayAnnouncerEvent("PlayerCrashedIntoRig", 10.0f, false);
    }
    return met;
}

void Car::OnCollision(Entity& other) {
    if (!IsPlayer()) return;
    auto* attack = dynamic_cast<BoostAttack*>(&other);
    if (!attack || !attack->m_Owner || attack->m_Owner == this || RecentlyMet(*this, attack)) return;
    const Game* game = Game::Get();
    // Recorded before the damage, so the same sphere does not hit again while the entry stands.
    m_RecentCollisions.push_back({attack, game ? game->m_TickSample : 0, 44100});
    race::PlaySound("player_miss_03", m_SoundSource, 1.0f, 1.0f, 0.0f);
    TakeDamage(10.0f, true, true);
    RelaxedStore(m_Heading, RelaxedLoad(m_Heading) - 0.05f +
                                static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax) * 0.1f);
    m_StreakHits = 0;
    const race::Rgba red{1.0f, 0.0f, 0.0f, 1.0f};
    race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &red);
    const float spin = 3.0f * std::numbers::pi_v<float>;
    m_VisualSpin.Push(platform::Rand() % 2 == 0 ? spin : -spin);
    if (m_Type) m_Type->Spare(*attack);
}
