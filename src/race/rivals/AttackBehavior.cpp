/*
 * Adds closing in on player 1 to the normal race behaviour, and turns touches of a player into
 * attack spheres. Special stamps m_LastAttack, which keeps Update from closing in for a while;
 * g_LastBoostAttackTime, shared by all attackers, spaces out the spheres.
 */
#include "race/rivals/AttackBehavior.h"

#include <cstdlib>

#include "core/Game.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "race/RaceEffects.h"
#include "race/rivals/BoostAttack.h"

int64_t g_LastBoostAttackTime = 0;

AttackBehavior::AttackBehavior() { g_LastBoostAttackTime = 0; }

void AttackBehavior::Update(int64_t t, int64_t playersTime) {
    RaceBehavior::Update(t, playersTime);
    Game* game = Game::Get();
    if (!game) return;
    Car& car = *m_Car;
    // Not within 15 s of the last touch, nor a second or more from the players'
    // time, nor with another rival between.
    if (t - m_LastAttack <= 661500) return;
    const int64_t own = car.ToCarTime(t);
    if (std::llabs(own - t) >= 44100) return;
    // The strict comparisons below let a rival exactly level with either end pass.
    const int64_t lo = own < t ? own : t;
    const int64_t hi = own < t ? t : own;
    for (const Car* other : game->m_ComputerCars) {
        if (!other || other == &car) continue;
        const int64_t time = other->ToCarTime(t);
        if (lo < time && time < hi) return;
    }
    // Beside player 1: 2 units off from behind, half a unit from ahead.
    car.m_UseTargetOverride = true;
    const Car& player = game->m_PlayerRigs[0];
    const float p = player.LateralAt(t);
    const float q = car.LateralAt(t);
    // Coming from behind with q = 1 and p = 3, the sign is -1 and the target 3 - 2 = 1. At q = p
    // the positive side is taken.
    const float offset = (own < t ? 2.0f : 0.5f) * (q - p < 0.0f ? -1.0f : 1.0f);
    const float target = p + offset;
    const bool boosting = m_Target && m_Target->m_Boosting;
    // While m_Target boosts, each update covers a thirtieth of the remaining distance; otherwise
    // the override jumps straight to the target.
    car.m_TargetOverride += (target - car.m_TargetOverride) * (boosting ? 1.0f / 30.0f : 1.0f);
}

void AttackBehavior::Special(Car& other) {
    if (!other.IsPlayer()) return;
    Game* game = Game::Get();
    const int64_t now = game ? game->m_TickSample : 0;
    // Stamped before the cooldown test, so a touch that fires nothing still restarts Update's
    // wait.
    m_LastAttack = now;
    if (now - g_LastBoostAttackTime < 441001) return;
    Car& car = *m_Car;
    Entity::Create<BoostAttack>(&car, now);
    g_LastBoostAttackTime = now;
    const race::Rgba red{1.0f, 0.0f, 0.0f, 1.0f};
    race::SpawnParticle("BarrierImpact", car.m_SharedTransform, {}, &red);
    race::PlaySound("boostAttack", car.m_SoundSource, 1.0f, 1.0f, 0.0f);
}
