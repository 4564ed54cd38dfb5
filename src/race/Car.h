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
    int32_t m_RigLevel = 0;
    float m_SpeedValue = 0.0f;  // a percentage
    float m_ViewValue = 0.0f;   // kept by the race renderer
    // Eased towards the speed value; the first player's drives the motion blur.
    float m_ScrollSpeed = 0.0f;
    bool m_IsPaceCar = false;
    int64_t m_FinishStamp = 0;
    uint8_t m_RigValues[3][16] = {};  // copied from the current campaign
};
