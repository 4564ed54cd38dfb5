#pragma once
#include "race/rivals/RacerType.h"

// Races, and attacks with an attack behaviour, installed on its first tick.
class AttackerType : public RacerType {
public:
    void Decide(int64_t t, int64_t playersTime) override;
};
