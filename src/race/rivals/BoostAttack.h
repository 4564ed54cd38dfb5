#pragma once
#include "race/Entity.h"

class Car;

// The sphere a rival's attack sends down the track. A player rig it touches
// takes the hit (Car::OnCollision); its flight and drawing come with the rival
// behaviours.
class BoostAttack : public Entity {
public:
    explicit BoostAttack(Car* owner) : m_Owner(owner) {}

    // The rig that fired it; null leaves it harmless.
    Car* m_Owner = nullptr;
};
