// Drawing a rig (render thread): its model, effects, trail and weapon sweep
// come with the rig effects.
#include "race/Car.h"

void Car::DrawRig(int64_t t, int64_t rigTime) {
    (void)t;
    (void)rigTime;
}

void Car::DrawTrail(int64_t trackTime) { (void)trackTime; }

void Car::DrawWeaponSweep(int64_t t, float g) {
    (void)t;
    (void)g;
}
