#pragma once
#include <atomic>
#include <cstdint>

// One published playback position: the song sample the device had reached and
// the game-clock microseconds at which that was true. A line of its own: the
// audio thread writing the next record does not take the newest from readers.
struct alignas(64) AudioPositionRecord {
    int64_t samplePosition = 0;
    int64_t timestampMicroseconds = 0;
};

constexpr int kPlaybackPositionCount = 50;

// The audio thread fills a record completely before it moves the newest pointer
// to it, so any thread can read the newest record without a lock.
extern AudioPositionRecord g_PlaybackPositions[kPlaybackPositionCount];
extern std::atomic<AudioPositionRecord*> g_NewestPlaybackPosition;

// Index of the newest record, 0..49; the audio thread's own.
extern int32_t g_PlaybackPositionIndex;

// Audio thread, once per output pass: records `position` with the game clock's
// time when extrapolating the newest record would be more than 3 ms off. The
// record is filled before the newest pointer moves to it.
void PublishPlaybackPosition(int64_t position);
// The same for a pass whose buffer the device wanted at game-clock `atMicroseconds`.
void PublishPlaybackPosition(int64_t position, int64_t atMicroseconds);
