#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "audio/LimiterSettings.h"
#include "library/PlayableBase.h"
#include "song/EditableTimeline.h"
#include "song/Position.h"

// A song's catalogue entry: what the library knows of a song without loading it,
// and the song-level data the loader and the editors keep with it.
class SongData final : public PlayableBase {
public:
    SongData();
    ~SongData() = default;
    SongData(const SongData&) = default;
    SongData& operator=(const SongData&) = default;

    // Fills the catalogue part of the entry from a parsed song document
    // ("songdata.json", "song.json" or a user track's "track.json") and its
    // records from the parsed scores document (null when there is none).
    static void ReadSongHeader(SongData* song, const nlohmann::json& document, const nlohmann::json& scores);

    float GetRating(int difficulty) const override;
    float GetHighestBpm() const override { return m_HighestBPM; }
    float GetLowestBpm() const override { return m_LowestBPM; }
    bool MatchesSearch(const std::string& text) const override { return NameMatchesSearch(m_Name, text); }
    int GetNoteCount(int difficulty) const override;
    int GetMaxPoints(int difficulty) const override;
    const std::string& GetKey() const override { return m_Key; }
    std::string GetScoreKey() const override { return m_ScoreKey; }
    bool IsLocked() const override { return m_Locked; }

    bool IsHidden() const { return m_Hidden; }
    // A user-made track (not one that was downloaded).
    bool IsUserTrack() const { return m_IsUgc && !m_Downloaded; }

    // The folder that holds the song's files: a user track's own folder (flag set
    // true), else "Songs\\" + key, below "DLC\\<pack folder>\\" unless skipPackPrefix.
    std::string GetFolderPath(bool* isUserTrack, bool skipPackPrefix) const;
    // Path to read a file of the song's folder: resolved for the song's pack, with
    // the asset folder in front unless the song is a user track.
    std::string FilePath(const std::string& name) const;
    // The folder or archive name below "DLC\\" that holds the song: the entry's own
    // when set, else the game's pack table entry for its pack name; empty for the
    // base content (also for base songs the pack table gives a pack name).
    std::string PackFolder() const;

    float m_Rating[kDifficultyCount] = {};
    std::optional<float> m_RatingOverride[kDifficultyCount];
    bool m_Hidden = false;
    std::string m_Key;       // the folder name, or a user track's folder
    std::string m_ScoreKey;  // the key of the song's records in the scores file
    std::string m_Artist;
    float m_PreviewVolume = 0.5f;
    float m_HighestBPM = 128.0f;
    float m_LowestBPM = 128.0f;
    bool m_Locked = false;
    // "LimitZigZagConnectorLength": a gap of over 3 s between line notes starts a new chain.
    bool m_LimitZigZagConnectorLength = true;
    int32_t m_ButtonCount[kDifficultyCount] = {};
    int32_t m_HoldCount[kDifficultyCount] = {};
    // The song's length in samples, known once the song has been loaded (0 before).
    int64_t m_LengthSamples = 0;
    // Identifies a difficulty's note pattern; note generation replaces 0 by a
    // random value, which then stays.
    uint64_t m_ButtonPatternHash[kDifficultyCount] = {};
    std::string m_Creator;
    std::string m_Url;
    std::string m_DlcFolder;  // folder or archive below DLC\\; empty for base songs and user tracks
    LimiterSettings m_AudioSettings;
    // "EndOfTrackPosition": when not 0, where the song ends.
    Position m_EndOfTrackPosition;

    // Tempo changes, game speed, pauses and track stretch along the song; the
    // song's tempo maps are rebuilt from the first three.
    EditableTimeline<float, Position, true> m_BPMChanges{"bpmChanges", "BPM", 128.0f, 128.0f, 1.0f,
                                                         Interpolation_None};
    EditableTimeline<float, Position, true> m_GameSpeedChanges{"gameSpeedChanges", "Game Speed", 1.0f, 0.5f, 0.1f};
    EditableTimeline<float, Position, true> m_Pauses{"pauses", "Pauses", 0.5f, 1.0f, 0.25f};
    EditableTimeline<float, Position, true> m_Stretch{"Stretch", "Track Stretch", 1.0f, 2.0f, 0.1f};

    // 1 for content made under the first rules, 2 under the current ones.
    int32_t m_GameVersion = 1;
    bool m_ZigZagAutogen = false;
    bool m_TrackModelAutogen = false;
    // Kept by the scenery code; the catalogue never touches it.
    int32_t m_ComboPieceIndex = 0;
    // Whether the track spline is generated, and whether that is known yet (the
    // song loader decides an unknown one from the track).
    bool m_TrackSplineAutogen = false;
    bool m_TrackSplineAutogenKnown = false;
    bool m_AdvancedSplineEditor = true;
    // Never set by this game: no track is downloaded.
    bool m_Downloaded = false;
};
