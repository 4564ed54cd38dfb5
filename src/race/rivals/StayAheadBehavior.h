#pragma once
#include "race/rivals/RaceBehavior.h"

// The stay-ahead rival's behaviour: its strategy does all the work.
class StayAheadBehavior : public RaceBehavior {
public:
    void Update(int64_t t, int64_t playersTime) override {
        (void)t;
        (void)playersTime;
    }
};
