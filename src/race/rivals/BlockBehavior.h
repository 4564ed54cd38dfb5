#pragma once
#include <cstdint>

#include "race/rivals/AIBehavior.h"
#include "race/rivals/CarComponent.h"

// A blocker's block: slows down in front of its target with a marker over it,
// until a touch (or falling behind) ends it.
class BlockBehavior : public AIBehavior, public CarComponent {
public:
    void OnRemove() override;
    void Update(int64_t t, int64_t playersTime) override;
    void Special(Car& other) override;

    bool m_Hit = false;
    Car* m_Target = nullptr;
    // The "DiveBomb" particle over the blocker; 0 until it is made.
    int64_t m_Marker = 0;
};
