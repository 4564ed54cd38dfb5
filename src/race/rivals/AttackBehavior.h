#pragma once
#include <cstdint>

#include "race/rivals/RaceBehavior.h"

// Song time at which an attacking rival last fired an attack sphere, across
// all attackers; 0 again whenever an attack behaviour is made.
extern int64_t g_LastBoostAttackTime;

// Races, and near the players closes in beside player 1; a touch of a player
// fires an attack sphere, at most one every ten seconds among all attackers.
class AttackBehavior : public RaceBehavior {
public:
    AttackBehavior();
    void Update(int64_t t, int64_t playersTime) override;
    void Special(Car& other) override;

    bool m_Unused = false;
    // Tick time of the last touch of a player; 15 s later it closes in again.
    int64_t m_LastAttack = 0;
    Car* m_Target = nullptr;
};
