#pragma once
#include "race/rivals/AIBehavior.h"
#include "race/rivals/CarComponent.h"

// The plain racing behaviour every rig starts with.
class RaceBehavior : public AIBehavior, public CarComponent {
public:
    void Update(int64_t t, int64_t playersTime) override;
    virtual bool MayBoost() const { return true; }

    int64_t m_Reserved = 0;
};
