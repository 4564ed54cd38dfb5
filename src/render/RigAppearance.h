#pragma once
#include <cstdint>
#include <vector>

struct RigPart;

// How a rig looks: the five part models it is drawn with (not owned; the
// Game's start-up rig parts) and the colour bytes that tint its hyper-drift
// flames.
struct RigAppearance {
    uint8_t m_Color[3] = {255, 255, 255};
    const std::vector<RigPart>* m_Parts = nullptr;
};

// A colour a rig is drawn toward by its alpha; not enabled: none.
struct RigTint {
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool m_Enabled = false;
};
