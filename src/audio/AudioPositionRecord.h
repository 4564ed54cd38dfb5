#pragma once
#include <atomic>
#include <cstdint>

// One published playback position: the song sample the device had reached and
// the game-clock microseconds at which that was true.
struct AudioPositionRecord {
    int64_t samplePosition = 0;
    int64_t timestampMicroseconds = 0;
};

constexpr int kPlaybackPositionCount = 50;

// The audio thread fills a record completely before it moves the newest pointer
// to it, so any thread can read the newest record without a lock.
extern AudioPositionRecord g_PlaybackPositions[kPlaybackPositionCount];
extern std::atomic<AudioPositionRecord*> g_NewestPlaybackPosition;
