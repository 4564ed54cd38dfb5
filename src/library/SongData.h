#pragma once
#include <cstdint>
#include <string>

#include "audio/LimiterSettings.h"
#include "song/EditableTimeline.h"
#include "song/Position.h"

// A song's catalogue entry: what the library knows of a song without loading it.
class SongData {
public:
    static constexpr int kDifficultyCount = 5;

    SongData();

    // A user-made track (not one that was downloaded).
    bool IsUserTrack() const { return m_UserTrack && !m_Downloaded; }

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

    bool m_UserTrack = false;
    bool m_Downloaded = false;
    std::string m_PackName;  // empty for the base content
    std::string m_DlcFolder;  // folder or archive below DLC\\; empty for base songs and user tracks
    std::string m_Key;       // the folder name, or a user track's folder
    std::string m_Name;
    std::string m_Artist;
    std::string m_Creator;
    std::string m_Url;
    bool m_Hidden = false;
    float m_HighestBPM = 128.0f;
    float m_LowestBPM = 128.0f;
    int m_GameVersion = 0;
    float m_PreviewVolume = 1.0f;
    float m_Rating[kDifficultyCount] = {};
    int32_t m_ButtonCount[kDifficultyCount] = {};
    int32_t m_HoldCount[kDifficultyCount] = {};
    // Identifies a difficulty's note pattern; note generation replaces 0 by a
    // random value, which then stays.
    uint64_t m_ButtonPatternHash[kDifficultyCount] = {};
    // "LimitZigZagConnectorLength": a gap of over 3 s between line notes starts a new chain.
    bool m_LimitZigZagConnectorLength = false;
    // "EndOfTrackPosition": when not 0, where the song ends.
    Position m_EndOfTrackPosition;
    // Whether the track spline is generated, and whether that is known yet.
    bool m_TrackSplineAutogen = false;
    bool m_TrackSplineAutogenKnown = false;
    // "ZigZagAutogen" and "TrackModelAutogen": zig-zag paths and track models are
    // generated automatically.
    bool m_ZigZagAutogen = false;
    bool m_TrackModelAutogen = false;
    // "audioSettings": the song's limiter settings, the game's defaults until read.
    LimiterSettings m_AudioSettings = LimiterSettings::GameDefaults();

    // Tempo changes, game speed, pauses and track stretch along the song; the
    // song's tempo maps are rebuilt from the first three.
    EditableTimeline<float, Position, true> m_BPMChanges{"bpmChanges", "BPM", 128.0f, 128.0f, 1.0f,
                                                         Interpolation_None};
    EditableTimeline<float, Position, true> m_GameSpeedChanges{"gameSpeedChanges", "Game Speed", 1.0f, 0.5f, 0.1f};
    EditableTimeline<float, Position, true> m_Pauses{"pauses", "Pauses", 0.5f, 1.0f, 0.25f};
    EditableTimeline<float, Position, true> m_Stretch{"Stretch", "Track Stretch", 1.0f, 2.0f, 0.1f};
};
