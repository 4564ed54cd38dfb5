/*
 * Runs the race decision each tick and keeps an attack behaviour on the rig, aimed at player 1.
 */
#include "race/rivals/AttackerType.h"

#include "core/Game.h"
#include "race/Car.h"
#include "race/rivals/AttackBehavior.h"

void AttackerType::Decide(int64_t t, int64_t playersTime) {
    Car& car = *m_Car;
    car.DecideRace(t, playersTime);
    // Without this return each tick would install a new behaviour and lose m_LastAttack.
    if (dynamic_cast<AttackBehavior*>(car.m_Behavior.get())) return;
    AttackBehavior* attack = car.SetAIBehavior<AttackBehavior>();
    Game* game = Game::Get();
    attack->m_Target = game ? &game->m_PlayerRigs[0] : nullptr;
}
