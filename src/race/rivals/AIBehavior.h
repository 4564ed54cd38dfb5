#pragma once
#include <cstdint>

class Car;

// Where a computer rig steers, when it boosts, and what a touch does. The rig
// owns it and deletes it through this base, so the destructor is virtual.
class AIBehavior {
public:
    virtual ~AIBehavior() = default;
    // Before a newer behaviour replaces it.
    virtual void OnRemove() {}
    // Once a tick, after the strategy decided; t is song time, playersTime the
    // mean rig time of the active player rigs.
    virtual void Update(int64_t t, int64_t playersTime) = 0;
    virtual void Special(Car& other) { (void)other; }
};
