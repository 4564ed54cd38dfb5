#pragma once
#include "race/rivals/RacerType.h"

// Races; a little ahead of a faster player it blocks them (one blocker at a
// time), until a touch or falling behind ends the block.
class BlockerType : public RacerType {
public:
    void Decide(int64_t t, int64_t playersTime) override;
};
