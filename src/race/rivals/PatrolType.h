#pragma once
#include "race/rivals/AIType.h"
#include "race/rivals/CarComponent.h"

// A patrol of a stealth mission: waits, or creeps ahead of player 1, keeps to
// its line and, once it has caught the player, sticks beside them.
class PatrolType : public AIType, public CarComponent {
public:
    void Decide(int64_t t, int64_t playersTime) override;

    // The side it keeps with "m_BotsOnSidesOfTrack"; 0 until chosen.
    float m_SideOffset = 0.0f;
    // Each patrol catches the player once.
    bool m_Caught = false;
};
