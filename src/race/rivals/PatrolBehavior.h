#pragma once
#include "race/rivals/RaceBehavior.h"

// A patrol's behaviour: its strategy steers; a touch of a player catches them.
class PatrolBehavior : public RaceBehavior {
public:
    void Update(int64_t t, int64_t playersTime) override;
    void Special(Car& other) override;
};
