#pragma once
// Every mixer voice busy on a looping tone, as in a dense song.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/MixerVoice.h"
#include "audio/Sample.h"
#include "song/Song.h"
#include "song/SongNote.h"

namespace benchsupport {

inline void FillTone(uint32_t* data, uint32_t frames, double hz) {
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(2000.0 * std::sin(6.283185307179586 * hz * i / 44100.0));
        data[i] = static_cast<uint16_t>(v) * 0x10001u;
    }
}

// One second of tone on each of `slots` (every voice when empty), owned by
// `holder`'s instruments in `out`; with `panned`, every third voice leans left.
inline void QueueBusyVoices(Song& holder, std::vector<std::unique_ptr<Instrument>>& out, bool panned,
                            std::vector<int> slots = {}) {
    if (slots.empty())
        for (int slot = 0; slot < kMixerVoiceCount; ++slot) slots.push_back(slot);
    for (int slot : slots) {
        auto sample = std::make_unique<Sample>(std::string());
        sample->m_Data.reset(new uint32_t[44100]);
        FillTone(sample->m_Data.get(), 44100, 110.0 * (1 + slot % 7));
        sample->m_FrameCount = 44100;
        sample->m_Song = &holder;
        out.push_back(std::make_unique<Instrument>("tone", "tone.wav", std::move(sample), true));
        SongNote n;
        n.m_Instrument = out.back().get();
        n.m_Voice = slot;
        n.m_LoopsLeft = -1;
        if (panned) n.m_Pan = slot % 3 == 0 ? -0.3f : 0.0f;
        n.m_StartNow = true;
        g_NoteQueue.enqueue(n);
    }
}

}  // namespace benchsupport
