/*
 * Turns a rig's tallies into an accuracy, clears them and sums them across records. The accuracy
 * never reads m_Miss: a missed note costs its 10 points by staying in the denominator and adding
 * nothing above it.
 */
#include "race/JudgementCounts.h"

#include "core/Game.h"

float JudgementCounts::GetAccuracy() const {
    if (!t_CurrentSong) return 0.0f;
    const int64_t denominator = 10LL * m_Notes + 3LL * m_Holds - m_ExcludedPoints;
    // A song without notes (or all of them excluded) has no accuracy to speak of.
    if (denominator == 0) return 0.0f;
    // With 10 notes and 2 holds, 8 sync, 1 great, 1 bad and 2 kept give 80 + 8 - 5 + 6 = 89 over
    // 106, about 0.84. Enough bads make it negative.
    const int64_t numerator = 10LL * m_Sync + 8LL * m_Great + 5LL * m_Good - 5LL * m_Bad + 3LL * m_HoldsKept;
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

void JudgementCounts::ResetTallies() {
    // Saved first, because the assignment below zeroes the whole record.
    const int32_t notes = m_Notes, holds = m_Holds, responseNotes = m_ResponseNotes, responseHolds = m_ResponseHolds;
    *this = JudgementCounts{};
    m_Notes = notes;
    m_Holds = holds;
    m_ResponseNotes = responseNotes;
    m_ResponseHolds = responseHolds;
}

JudgementCounts& JudgementCounts::operator+=(const JudgementCounts& other) {
    m_Notes += other.m_Notes;
    m_Holds += other.m_Holds;
    m_ResponseNotes += other.m_ResponseNotes;
    m_ResponseHolds += other.m_ResponseHolds;
    m_Sync += other.m_Sync;
    m_Great += other.m_Great;
    m_Good += other.m_Good;
    m_Bad += other.m_Bad;
    m_Miss += other.m_Miss;
    m_HoldsKept += other.m_HoldsKept;
    m_HoldsDropped += other.m_HoldsDropped;
    m_LaneMisses += other.m_LaneMisses;
    m_ExcludedPoints += other.m_ExcludedPoints;
    return *this;
}
