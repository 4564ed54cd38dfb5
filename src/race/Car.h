#pragma once
#include <cstdint>

// A rig in the race, the player's or a rival's.
class Car {
public:
    bool m_Active = false;
    bool m_Wrecked = false;
    bool m_Finished = false;
    int32_t m_PlayerIndex = -1;  // -1 for a computer rig
    int32_t m_DifficultyIndex = 0;  // 0 beginner .. 4 expert
};
