// Calls into race parts that come later: hit effects, jumps, rival contact and
// the backtrace weapon. They do nothing yet but keep their call sites.
#include "core/Logger.h"
#include "race/Car.h"

void Car::SpawnHitEffects(int column, int64_t t, bool isHold, bool noGlow, bool judged) {
    (void)column;
    (void)t;
    (void)isHold;
    (void)noGlow;
    (void)judged;
}

void Car::StartJump(int64_t t) { (void)t; }

void Car::OnRigContact(Car& a, Car& b) {
    (void)a;
    (void)b;
}

bool Car::FireBoostWeapon() {
    Logger::Get() << "not yet wired: Car::FireBoostWeapon()\n";
    return false;
}
