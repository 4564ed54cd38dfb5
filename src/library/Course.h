#pragma once
#include <string>
#include <utility>
#include <vector>

#include "library/PlayableBase.h"

class SongData;

// A course: songs raced one after another as one event, each with the
// difficulty a ranked course races it at.
class Course final : public PlayableBase {
public:
    Course() = default;
    ~Course() = default;

    bool HasSelectableDifficulty() const override { return !m_Ranking; }
    float GetRating(int difficulty) const override;
    float GetHighestBpm() const override;
    float GetLowestBpm() const override;
    bool MatchesSearch(const std::string& text) const override { return NameMatchesSearch(m_Name, text); }
    int GetNoteCount(int difficulty) const override;
    int GetMaxPoints(int difficulty) const override;
    const std::string& GetKey() const override { return m_Key; }
    std::string GetScoreKey() const override { return "course__" + m_Key; }
    bool IsLocked() const override;

    std::string m_Key;
    // The songs (owned by the song list) and the difficulty a ranked course
    // races each at.
    std::vector<std::pair<SongData*, int>> m_Songs;
    bool m_Ranking = false;
    int m_RankedIndex = 0;

private:
    // The difficulty a track is raced at when the player chose d.
    int TrackDifficulty(const std::pair<SongData*, int>& track, int d) const { return m_Ranking ? track.second : d; }
};

// The course of the course list with exactly this key, or null.
Course* FindCourse(const std::string& key);
