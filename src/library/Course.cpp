#include "library/Course.h"

#include <algorithm>
#include <limits>

#include "library/SongData.h"
#include "library/SongLibrary.h"

float Course::GetRating(int difficulty) const {
    float rating = 0.0f;
    for (const auto& track : m_Songs)
        if (track.first) rating = std::max(rating, track.first->GetRating(TrackDifficulty(track, difficulty)));
    return rating;
}

float Course::GetHighestBpm() const {
    float bpm = 0.0f;
    for (const auto& track : m_Songs)
        if (track.first) bpm = std::max(bpm, track.first->GetHighestBpm());
    return bpm;
}

float Course::GetLowestBpm() const {
    float bpm = std::numeric_limits<float>::max();
    for (const auto& track : m_Songs)
        if (track.first) bpm = std::min(bpm, track.first->GetLowestBpm());
    return bpm;
}

int Course::GetNoteCount(int difficulty) const {
    int notes = 0;
    for (const auto& track : m_Songs)
        if (track.first) notes += track.first->GetNoteCount(TrackDifficulty(track, difficulty));
    return notes;
}

int Course::GetMaxPoints(int difficulty) const {
    int points = 0;
    for (const auto& track : m_Songs)
        if (track.first) points += track.first->GetMaxPoints(TrackDifficulty(track, difficulty));
    return points;
}

bool Course::IsLocked() const {
    if (!m_Ranking || m_RankedIndex <= 4) return false;
    // Opens once a ranked course at most one step below has a record.
    int highest = 0;
    for (const auto& course : g_CourseList) {
        if (!course->m_Ranking) continue;
        bool record = false;
        for (int t = 0; t < kTimingCount; ++t)
            record = record || course->m_Score[0][t] > 0.0f || course->m_BestTime[0][t] != 0.0f;
        if (record) highest = std::max(highest, course->m_RankedIndex);
    }
    return highest + 1 < m_RankedIndex;
}
