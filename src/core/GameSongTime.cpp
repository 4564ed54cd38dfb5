// Song time and the clocks every thread shares.
#include "audio/AudioPositionRecord.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"

int64_t Game::GetSongTimeSamples() const { return SongTimeAtClock(GetClockMicroseconds()); }

int64_t Game::SongTimeAtClock(int64_t n) const {
    // The flags first: a record published before the stale flag was cleared is
    // then the one taken below.
    if (m_Paused.load(std::memory_order_acquire)) return m_StoredSongPosition;
    if (m_OutputPositionStale.load(std::memory_order_acquire) && m_AudioRunning.load(std::memory_order_relaxed))
        return m_StoredSongPosition;
    const AudioPositionRecord* record = g_NewestPlaybackPosition.load(std::memory_order_acquire);
    const int64_t p = record ? RelaxedLoad(record->samplePosition) : 0;
    const int64_t u = record ? RelaxedLoad(record->timestampMicroseconds) : 0;
    if (u == 0) return p;
    float d = static_cast<float>(n - u) / 1000000.0f;
    d = static_cast<float>(d * m_GameSpeed.load(std::memory_order_relaxed));
    return p + static_cast<int64_t>(d * 44100.0f);
}

float Game::RaceTimeFactor() const { return static_cast<float>(m_SongEndSample) / 44100.0f / 150.0f; }

namespace {

// The output latency in milliseconds. Until the output thread has told the device
// rate there is no latency to speak of, rather than a division by zero.
float OutputLatencyMs(const Game& game) {
    const int32_t rate = game.m_OutputSampleRate.load(std::memory_order_relaxed);
    if (rate <= 0) return 0.0f;
    const float frames = static_cast<float>(game.m_OutputBufferFrames.load(std::memory_order_relaxed));
    return frames / static_cast<float>(rate) * (game.m_AudioMode == 0 ? 1000.0f : 2000.0f);
}

}  // namespace

int32_t Game::InputOffsetWithBufferMs() const {
    return static_cast<int32_t>(static_cast<float>(m_ButtonTimingAdjustmentMS) - OutputLatencyMs(*this));
}

int32_t Game::VideoOffsetWithBufferMs() const {
    return static_cast<int32_t>(static_cast<float>(m_DrawTimingAdjustmentMS) + OutputLatencyMs(*this));
}

double Game::CurrentGameSpeed() const {
    if (m_HasCurrentScreen.load(std::memory_order_relaxed)) return 1.0;
    MissionNode* mission = t_CurrentMission;
    const double gameSpeed = m_GameSpeed.load(std::memory_order_relaxed);
    if (!mission || !mission->HasModifier(12)) return gameSpeed;
    const int players = m_NumPlayers < 1 ? 1 : (m_NumPlayers > 2 ? 2 : m_NumPlayers);
    float sum = 0.0f;
    for (int i = 0; i < players; ++i) sum += m_PlayerCars[i].m_SpeedValue;
    const float a = sum / static_cast<float>(players);
    return static_cast<double>((a * 0.5f + 100.0f) / 100.0f - 1.0f) + gameSpeed;
}
