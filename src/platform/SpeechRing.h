#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Speech samples on their way from the narrator thread to the audio thread:
// 16-bit mono, each tagged with the generation it was spoken in. A purge starts
// a new generation, and the reader skips everything older, so an interrupted
// sentence stops at once without the narrator touching the audio thread's side.
// One writer thread, one reader thread, no locks.
class SpeechRing {
public:
    explicit SpeechRing(size_t capacitySamples = 22050 * 30);

    // Writer side. Returns the samples taken; a full ring drops the rest.
    size_t Push(const int16_t* samples, size_t count);
    // Drops everything not yet played.
    void Purge();
    uint16_t Generation() const { return m_Generation.load(std::memory_order_acquire); }

    // Reader side: up to `maxSamples` samples of the current generation.
    size_t Read(int16_t* out, size_t maxSamples);

    // Unplayed samples of the current generation; speech is audible while non-zero.
    size_t Pending() const { return m_Pending.load(std::memory_order_acquire); }
    bool IsSpeaking() const { return Pending() > 0; }

    int SampleRate() const { return m_SampleRate.load(std::memory_order_relaxed); }
    void SetSampleRate(int rate) { m_SampleRate.store(rate, std::memory_order_relaxed); }

private:
    void TakePending(size_t count);

    std::vector<uint32_t> m_Slots;  // sample in the low 16 bits, generation above
    std::atomic<size_t> m_WriteIndex{0};
    std::atomic<size_t> m_ReadIndex{0};
    std::atomic<uint16_t> m_Generation{0};
    std::atomic<size_t> m_Pending{0};
    std::atomic<int> m_SampleRate{22050};
};

// The ring the speech engine fills and the mixer drains.
SpeechRing& SpeechOutput();

}  // namespace platform
