#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Finish in a place or better; a death race also wrecks the rivals.
class PlaceRequirement : public RequirementKind<PlaceRequirement> {
public:
    PlaceRequirement(int32_t placeLimit, bool deathRace) {
        m_PlaceLimit = placeLimit;
        m_DeathRace = deathRace;
        m_Description = PlaceDescription(placeLimit);
    }

    int Evaluate(Car& rig) override;
    void Update(Car& rig, int64_t t) override;
    std::string ResultText(Car& rig) const override;

    bool m_DeathRace = false;
    int32_t m_PlaceLimit = 1;
};
