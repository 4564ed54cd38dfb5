// Calls into race parts that come later: hit effects and jumps. They do
// nothing yet but keep their call sites.
#include "race/Car.h"

void Car::SpawnHitEffects(int column, int64_t t, bool isHold, bool noGlow, bool judged) {
    (void)column;
    (void)t;
    (void)isHold;
    (void)noGlow;
    (void)judged;
}

void Car::StartJump(int64_t t) { (void)t; }
