#pragma once
#include <cstdint>

#include "campaign/Campaign.h"

// The roguelike campaign: missions drawn from its pool into generated layouts.
// It starts with no credits; its runs come with the roguelike campaign itself.
class VelmoraDiveCampaign : public Campaign {
public:
    int32_t StartingCredits() const override { return 0; }
};
