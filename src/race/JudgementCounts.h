#pragma once
#include <cstdint>

// A rig's note tallies for the race.
struct JudgementCounts {
    int32_t m_Notes = 0;
    int32_t m_Holds = 0;
    int32_t m_Unused[2] = {0, 0};
    int32_t m_Sync = 0;
    int32_t m_Great = 0;
    int32_t m_Good = 0;
    int32_t m_Bad = 0;
    int32_t m_Miss = 0;
    int32_t m_HoldsKept = 0;
    int32_t m_HoldsDropped = 0;
    int32_t m_LanesCompleted = 0;
    int32_t m_ExcludedPoints = 0;
};
