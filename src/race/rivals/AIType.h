#pragma once
#include <cstdint>

// A computer rig's strategy: how fast it runs, how well it plays and which
// behaviour it uses. Owned by the rig and deleted through this base.
class Entity;

class AIType {
public:
    virtual ~AIType() = default;
    // Once a tick, before the behaviour's update.
    virtual void Decide(int64_t t, int64_t playersTime) = 0;
    // The strategies' second operation: told of an attack that hit the rig.
    // Every strategy leaves it empty.
    virtual void Spare(Entity& attack) { (void)attack; }
};
