#pragma once
#include <cstdint>

#include "core/RelaxedValue.h"

// A rig's note tallies for the race. The main thread counts them while the
// render thread reads them for display (the HUD's accuracy, the results): every
// tally is a relaxed atomic.
struct JudgementCounts {
    // Written by note generation: playable notes and holds of the rig's list,
    // and of those the ones in response halves of call and response.
    RelaxedValue<int32_t> m_Notes = 0;
    RelaxedValue<int32_t> m_Holds = 0;
    RelaxedValue<int32_t> m_ResponseNotes = 0;
    RelaxedValue<int32_t> m_ResponseHolds = 0;
    RelaxedValue<int32_t> m_Sync = 0;
    RelaxedValue<int32_t> m_Great = 0;
    RelaxedValue<int32_t> m_Good = 0;
    RelaxedValue<int32_t> m_Bad = 0;
    RelaxedValue<int32_t> m_Miss = 0;
    RelaxedValue<int32_t> m_HoldsKept = 0;
    RelaxedValue<int32_t> m_HoldsDropped = 0;
    // Steering lanes lost by steering off them.
    RelaxedValue<int32_t> m_LaneMisses = 0;
    // Points of notes the rig could not play (10 a note, 13 a hold note).
    RelaxedValue<int32_t> m_ExcludedPoints = 0;

    // (10 sync + 8 great + 5 good - 5 bad + 3 kept) / (10 notes + 3 holds -
    // excluded); 0 with nothing to divide by or no current song on this thread.
    float GetAccuracy() const;
    // Every tally but the note and hold totals back to 0.
    void ResetTallies();
    // Adds every count of another record (a course's songs summed).
    JudgementCounts& operator+=(const JudgementCounts& other);
};
