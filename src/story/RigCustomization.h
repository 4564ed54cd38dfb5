#pragma once
#include <cstdint>

// A player's colours for one rig.
struct RigCustomization {
    static constexpr int kColorCount = 8;

    uint8_t m_Enabled = 1;
    int16_t m_RigIndex = 0;
    uint32_t m_ColorMask = 0;
    uint32_t m_Colors[kColorCount] = {};
};
