#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Finish in a place or better; a death race also wrecks the rivals.
class PlaceRequirement : public RequirementKind<PlaceRequirement> {
public:
    static constexpr const char* kClassName = "PlaceRequirement";
    PlaceRequirement(int32_t placeLimit, bool deathRace) {
        m_PlaceLimit = placeLimit;
        m_DeathRace = deathRace;
        m_Description = PlaceDescription(placeLimit);
    }

    int32_t m_PlaceLimit = 1;
    bool m_DeathRace = false;
};
