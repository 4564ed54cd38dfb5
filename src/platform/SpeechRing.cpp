/*
 * Carries tagged speech samples from one writer to one reader through a circular buffer. Push
 * publishes samples by moving the write index, Read frees them by moving the read index, and Purge
 * only changes the generation, leaving Read to skip the outdated samples.
 */
#include "platform/SpeechRing.h"

namespace platform {

// One slot stays unused, so that equal indices always mean empty and never full.
SpeechRing::SpeechRing(size_t capacitySamples) : m_Slots(capacitySamples + 1) {}

size_t SpeechRing::Push(const int16_t* samples, size_t count) {
    const size_t size = m_Slots.size();
    size_t write = m_WriteIndex.load(std::memory_order_relaxed);
    size_t read = m_ReadIndex.load(std::memory_order_acquire);
    // With 5 slots, read at 1 and write at 3, (1 + 5 - 3 - 1) % 5 leaves 2 free.
    size_t free = (read + size - write - 1) % size;
    size_t n = count < free ? count : free;
    uint32_t tag = static_cast<uint32_t>(m_Generation.load(std::memory_order_relaxed)) << 16;
    for (size_t i = 0; i < n; ++i) {
        m_Slots[write] = tag | static_cast<uint16_t>(samples[i]);
        write = (write + 1) % size;
    }
    // Counted before the index is published, so the reader cannot subtract samples that are not
    // yet in the count.
    m_Pending.fetch_add(n, std::memory_order_acq_rel);
    m_WriteIndex.store(write, std::memory_order_release);
    return n;
}

void SpeechRing::Purge() {
    m_Generation.fetch_add(1, std::memory_order_acq_rel);
    m_Pending.store(0, std::memory_order_release);
}

void SpeechRing::TakePending(size_t count) {
    // A purge may zero the count between the reader's generation check and this
    // step; never wrap below zero.
    size_t current = m_Pending.load(std::memory_order_acquire);
    while (current > 0) {
        size_t next = current > count ? current - count : 0;
        if (m_Pending.compare_exchange_weak(current, next, std::memory_order_acq_rel)) return;
    }
}

size_t SpeechRing::Read(int16_t* out, size_t maxSamples) {
    const size_t size = m_Slots.size();
    size_t read = m_ReadIndex.load(std::memory_order_relaxed);
    size_t write = m_WriteIndex.load(std::memory_order_acquire);
    uint16_t generation = m_Generation.load(std::memory_order_acquire);
    size_t n = 0;
    while (read != write && n < maxSamples) {
        uint32_t slot = m_Slots[read];
        // Outdated samples are passed over without using up maxSamples, so one call can clear a
        // long purged stretch.
        if (static_cast<uint16_t>(slot >> 16) == generation) out[n++] = static_cast<int16_t>(slot & 0xFFFF);
        read = (read + 1) % size;
    }
    m_ReadIndex.store(read, std::memory_order_release);
    if (n) TakePending(n);
    return n;
}

SpeechRing& SpeechOutput() {
    static SpeechRing ring;
    return ring;
}

}  // namespace platform
