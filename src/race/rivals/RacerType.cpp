#include "race/rivals/RacerType.h"

// The shared decision step comes with the rivals' own work.
void RacerType::Decide(int64_t t, int64_t playersTime) {
    (void)t;
    (void)playersTime;
}
