// Calls into race parts that come later: line notes, jumps, rival contact and
// the backtrace weapon. They do nothing yet but keep their call sites.
#include "core/Logger.h"
#include "race/Car.h"

void Car::FindNextLineNotes(int64_t t, int side) {
    (void)t;
    (void)side;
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
