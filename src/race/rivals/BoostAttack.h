#pragma once
#include <cstdint>

#include "race/Entity.h"

class Car;

// The sphere a rival's attack sends out: it rides with its owner and grows to
// half its maximum radius over its duration, then goes. A player rig it
// touches takes the hit (Car::OnCollision).
class BoostAttack : public Entity {
public:
    explicit BoostAttack(Car* owner, int64_t startTime = 0) : m_StartTime(startTime), m_Owner(owner) {}

    // Main thread, each tick.
    void Update() override;

    float m_Duration = 0.5f;  // seconds
    float m_MaxRadius = 5.0f;
    int64_t m_StartTime = 0;  // song samples
    // The rig that fired it; null leaves it harmless.
    Car* m_Owner = nullptr;
};
