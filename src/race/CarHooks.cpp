// Calls into race parts that come later: rival contact and the backtrace
// weapon. They do nothing yet but keep their call sites.
#include "core/Logger.h"
#include "race/Car.h"

void Car::OnRigContact(Car& a, Car& b) {
    (void)a;
    (void)b;
}

bool Car::FireBoostWeapon() {
    Logger::Get() << "not yet wired: Car::FireBoostWeapon()\n";
    return false;
}
