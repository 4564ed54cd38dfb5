#pragma once
#include <atomic>
#include <cstdint>

#include "graphics/RenderText.h"

// The mission screen's texts that outlive one screen: the header words built
// once at start-up, and the selected mission's info the screen refills on the
// main thread and the render thread draws.
struct MissionScreenTexts {
    RenderText m_MissionDifficultyHeader;
    // STANDARD, CHALLENGE, ULTRA.
    RenderText m_TierNames[3];
    RenderText m_MissionSelectHeader;
    RenderText m_MissionTitle;
    RenderText m_TrackHeader;
    RenderText m_TrackName;
    RenderText m_ArtistHeader;
    RenderText m_Artist;
    RenderText m_DifficultyHeader;
    RenderText m_DifficultyName;
    RenderText m_Rating;
    RenderText m_RatingSuffix;
    std::atomic<bool> m_RandomTrack{false};
    std::atomic<int32_t> m_SongDifficulty{0};
    std::atomic<int32_t> m_RatingValue{0};
};

extern MissionScreenTexts g_MissionScreenTexts;
