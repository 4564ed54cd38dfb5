#include "race/rivals/RaceBehavior.h"

// Steering and boosting come with the rivals' own work.
void RaceBehavior::Update(int64_t t, int64_t playersTime) {
    (void)t;
    (void)playersTime;
}
