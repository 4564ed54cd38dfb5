#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

// What the track list can play, a song or a course, with the player's records per
// difficulty (0 beginner .. 4 expert) and timing mode (0 STRICT, 1 MODERATE,
// 2 LOOSE). Entries are destroyed through their own type, never through this base.
class PlayableBase {
public:
    static constexpr int kDifficultyCount = 5;
    static constexpr int kTimingCount = 3;

    PlayableBase();
    PlayableBase(const PlayableBase&) = default;
    PlayableBase& operator=(const PlayableBase&) = default;

    virtual bool IsOfficial() const;
    virtual bool HasSelectableDifficulty() const;
    virtual std::string GetName() const;
    // Records of the game's current timing mode.
    virtual float GetScore(int difficulty) const;
    virtual float GetBestTime(int difficulty) const;
    virtual float GetRating(int difficulty) const = 0;
    virtual std::string GetPackName() const;
    virtual float GetHighestBpm() const = 0;
    virtual float GetLowestBpm() const = 0;
    virtual bool MatchesSearch(const std::string& text) const = 0;
    virtual int GetNoteCount(int difficulty) const = 0;
    virtual int GetMaxPoints(int difficulty) const = 0;
    virtual bool IsUgc() const;
    virtual const std::string& GetKey() const = 0;
    virtual std::string GetScoreKey() const = 0;
    virtual bool IsLocked() const = 0;

    // Copies this entry's records out of a parsed scores document; a null
    // document (no file) changes nothing.
    void ReadScores(const nlohmann::json& scores);
    // Appends this entry's records of one timing mode to `out`: the object the
    // scores file holds under its score key, written as the json library writes
    // it compactly (members in its order). False, with nothing appended, when the
    // records of that mode are all at their defaults.
    bool WriteScores(int timing, std::string& out) const;

    // Upper-cased name contains the upper-cased text; "" matches everything.
    static bool NameMatchesSearch(const std::string& name, const std::string& text);

    std::string m_Name;
    std::string m_PackName;
    bool m_IsUgc = false;
    float m_Score[kDifficultyCount][kTimingCount] = {};
    float m_BestTime[kDifficultyCount][kTimingCount] = {};
    bool m_FullCombo[kDifficultyCount][kTimingCount] = {};
    int32_t m_BestRivalsBeaten[kDifficultyCount][kTimingCount];

protected:
    ~PlayableBase() = default;

    // The game's timing difficulty, held to 0..2.
    static int CurrentTiming();
};
