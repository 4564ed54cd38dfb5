#pragma once
#include "race/rivals/AIType.h"
#include "race/rivals/CarComponent.h"

// The plain racing strategy every rig starts with.
class RacerType : public AIType, public CarComponent {
public:
    void Decide(int64_t t, int64_t playersTime) override;
};
