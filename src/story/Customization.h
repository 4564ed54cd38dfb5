#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

// The player's badge slots, kept in the settings file.
class Customization {
public:
    static constexpr int kBadgeSlots = 5;

    static Customization& Get();

    // Reads the settings member "Customization" (null when missing).
    void LoadBadges(const nlohmann::json& value);
    // {"Badges": [five numbers]}.
    nlohmann::json SaveBadges() const;

    uint16_t m_Badges[kBadgeSlots] = {};
    // Earned per mission tier; memory only.
    bool m_BrivosRacewayEarned[3] = {};
};
