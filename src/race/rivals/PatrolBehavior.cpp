/*
 * Turns a rig's first touch of an unfinished player into a catch, and leaves the steering to the
 * strategy in the rig's m_Type.
 */
#include "race/rivals/PatrolBehavior.h"

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "race/rivals/BoostAttack.h"
#include "race/rivals/PatrolType.h"

void PatrolBehavior::Update(int64_t t, int64_t playersTime) {
    (void)t;
    (void)playersTime;
}

void PatrolBehavior::Special(Car& other) {
    if (!other.IsPlayer() || other.m_Finished) return;
    auto* patrol = dynamic_cast<PatrolType*>(m_Car->m_Type.get());
    if (!patrol || patrol->m_Caught) return;
    other.LoseStealth(1.0f);
    // Set before the battering-ram return, so such a mission still records the catch but gets no
    // attack sphere or sound.
    patrol->m_Caught = true;
    const MissionNode* mission = t_CurrentMission;
    if (mission && mission->m_BatteringRam) return;
    const Game* game = Game::Get();
    Entity::Create<BoostAttack>(m_Car, game ? game->m_TickSample : 0);
    race::PlaySound("boostAttack", m_Car->m_SoundSource, 1.0f, 1.0f, 0.0f);
}
