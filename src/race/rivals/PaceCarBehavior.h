#pragma once
#include "race/rivals/RaceBehavior.h"

// The pace car keeps its line: it neither steers round others nor boosts.
class PaceCarBehavior : public RaceBehavior {
public:
    void Update(int64_t t, int64_t playersTime) override {
        (void)t;
        (void)playersTime;
    }
};
