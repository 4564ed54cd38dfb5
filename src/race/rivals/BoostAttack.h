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
    // Render thread: the expanding torus around the owner.
    void Draw() override;
    // The torus's scale at tick time `now`: 0 to m_MaxRadius over m_Duration.
    float DrawScale(int64_t now) const;

    float m_Duration = 0.5f;  // seconds
    float m_MaxRadius = 5.0f;
    int64_t m_StartTime = 0;  // song samples
    // The rig that fired it; null leaves it harmless.
    Car* m_Owner = nullptr;
};
