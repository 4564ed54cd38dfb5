#pragma once
#include <cstdint>

// How a rig looks: the least the race needs of it so far, the colour bytes
// that tint its hyper-drift flames.
struct RigAppearance {
    uint8_t m_Color[3] = {255, 255, 255};
};
