/*
 * Eases the rig's steering target toward m_Target's lateral base and sets its speed 30 below
 * player 1's, never under 0. With no target, or a boosting one, the steering target eases back to
 * 0 and the speed is left alone.
 */
#include "race/rivals/BlockBehavior.h"

#include <algorithm>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "render/Particle.h"

void BlockBehavior::OnRemove() { KillParticle(m_Marker); }

void BlockBehavior::Update(int64_t t, int64_t playersTime) {
    (void)t;
    (void)playersTime;
    Car& car = *m_Car;
    if (m_Marker == 0) m_Marker = race::SpawnParticle("DiveBomb", car.m_Transform, {}, nullptr);
    car.m_UseTargetOverride = true;
    float a = 0.0f;
    if (m_Target && !m_Target->m_Boosting) {
        a = m_Target->m_Lateral.base;
        const Game* game = Game::Get();
        if (game) RelaxedStore(car.m_Speed, std::max(0.0f, game->m_PlayerRigs[0].m_Speed - 30.0f));
    }
    // From 0 toward 4, the first update moves 0.2, the next 0.19.
    car.m_TargetOverride += (a - car.m_TargetOverride) / 20.0f;
}

void BlockBehavior::Special(Car& other) {
    (void)other;
    m_Hit = true;
}
