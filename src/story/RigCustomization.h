#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

// A player's colours for one rig: up to four recoloured parts.
struct RigCustomization {
    static constexpr int kPartCount = 4;

    uint8_t m_Enabled = 1;
    int16_t m_RigIndex = 0;
    uint8_t m_ColorMask = 0;  // bit i: part i drawn in its own colour
    uint8_t m_Colors[kPartCount][3] = {};

    // Reads the record's settings member (null when the file has none).
    void LoadColors(const nlohmann::json& member);
    // The settings member, or null when no part is recoloured.
    nlohmann::json SaveColors() const;
};
