#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// A one-shot or looping sound effect (engine loops, hits, interface blips,
// announcer clips), played through the SoundEffectPlayer rather than the song
// mixer's instrument voices. Must outlive every voice playing it: its owner
// stops it, or waits for its finished count, before deleting it.
class SoundEffect {
public:
    SoundEffect() = default;
    ~SoundEffect();
    SoundEffect(const SoundEffect&) = delete;
    SoundEffect& operator=(const SoundEffect&) = delete;

    // Loads a WAV, or failing that the Ogg Vorbis file of the same name, through
    // the asset folder (with plainPath, the name as given). A sound that cannot
    // be read has no frames: every play of it ends at once.
    void Load(const char* name, float volume, bool plainPath);

    // Frames as in Sample: left in the low 16 bits, right in the high 16 bits.
    std::unique_ptr<uint32_t[]> m_Data;
    uint32_t m_FrameCount = 0;
    float m_Volume = 1.0f;
    std::string m_Name;
    // Grows by one each time a voice playing this effect ends, is stopped, is
    // taken over or fails to start; other threads poll it.
    std::atomic<int32_t> m_FinishedCount{0};
    float m_RateVariation = 0.0f;
    int32_t m_CopiesPerPlay = 1;
    bool m_Loop = false;
    bool m_Stealable = true;
};
