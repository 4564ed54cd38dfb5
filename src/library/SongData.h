#pragma once
#include <cstdint>
#include <string>

// A song's catalogue entry: what the library knows of a song without loading it.
class SongData {
public:
    static constexpr int kDifficultyCount = 5;

    bool m_UserTrack = false;
    bool m_Downloaded = false;
    std::string m_PackName;  // empty for the base content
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
};
