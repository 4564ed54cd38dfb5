/*
 * Publishes the song position for other threads to extrapolate from, through a ring of records and
 * an atomic pointer to the newest. A publish that the newest record already predicts well enough
 * leaves both untouched.
 */
#include "audio/AudioPositionRecord.h"

#include <cmath>

#include "core/Game.h"
#include "core/RelaxedAccess.h"

AudioPositionRecord g_PlaybackPositions[kPlaybackPositionCount];
// The pointer readers take and the index only the audio thread writes, each on
// a line of its own.
alignas(64) std::atomic<AudioPositionRecord*> g_NewestPlaybackPosition{nullptr};
alignas(64) int32_t g_PlaybackPositionIndex = 0;

void PublishPlaybackPosition(int64_t position) { PublishPlaybackPosition(position, Game::Get()->GetClockMicroseconds()); }

void PublishPlaybackPosition(int64_t position, int64_t now) {
    Game& game = *Game::Get();
    AudioPositionRecord* newest = g_NewestPlaybackPosition.load(std::memory_order_acquire);
    if (newest) {
        const int64_t p = RelaxedLoad(newest->samplePosition);
        const int64_t u = RelaxedLoad(newest->timestampMicroseconds);
        const double mixRate = game.m_MixSampleRate.load(std::memory_order_relaxed);
        // Song seconds advanced minus clock seconds passed times game speed. At rate 44100 and
        // speed 1, 441 samples are 10 ms: after 12 ms the old record stays, after 14 ms a new one
        // is written.
        const double drift = std::fabs(static_cast<double>(position - p) / mixRate -
                                       static_cast<double>(now - u) / 1000000.0 * game.m_GameSpeed.load(std::memory_order_relaxed));
        if (drift <= 0.003) return;
    }
    // A reader still holding an older pointer has 49 further publishes before its slot is
    // rewritten.
    g_PlaybackPositionIndex = (g_PlaybackPositionIndex + 1) % kPlaybackPositionCount;
    AudioPositionRecord* record = &g_PlaybackPositions[g_PlaybackPositionIndex];
    RelaxedStore(record->samplePosition, position);
    RelaxedStore(record->timestampMicroseconds, now);
    g_NewestPlaybackPosition.store(record, std::memory_order_release);
}
