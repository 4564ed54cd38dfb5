#pragma once
// The song the editor benchmarks edit: placed loop samples over the 16 channels
// and 3000 notes over three minutes at 128 BPM (384 beats). A note makes a
// command, and so a note model, only over a placed sample.
#include <memory>
#include <string>

#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "song/Song.h"

// `samples` placed two-beat sounds, spread over the song in every channel.
inline void AddLoopSamples(Song& song, int samples) {
    auto sample = std::make_unique<Sample>(std::string());
    sample->m_FrameCount = static_cast<uint32_t>(44100.0 * 60.0 / 128.0 * 2.0);
    sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
    auto instrument = std::make_unique<Instrument>("loop", "loop.wav", std::move(sample), false);
    Instrument* loop = instrument.get();
    song.m_Instruments.emplace("loop", std::move(instrument));
    song.m_InstrumentList.push_back(loop);
    for (int i = 0; i < samples; ++i) {
        auto note = std::make_unique<InstrumentNote>();
        note->m_Instrument = loop;
        note->m_Channel = i % 16;
        note->m_Position = Position(384.0f * static_cast<float>(i / 16) / static_cast<float>(samples / 16));
        song.m_InstrumentNotes.push_back(std::move(note));
    }
}

// 3000 notes: columns, wide notes and holds, in every channel; then the commands.
inline void FillNotePattern(Song& song) {
    auto& slot = song.GetPattern(0, 3, 0);
    slot = std::make_unique<Song::ButtonList>();
    for (int i = 0; i < 3000; ++i) {
        Button b;
        b.m_Channel = i % 16;
        b.m_ButtonType = i % 5;
        b.m_Position = Position(0.125f * static_cast<float>(i));
        if (i % 7 == 0) b.m_HoldDuration = Position(0.5f);
        slot->push_back(b);
    }
    song.GenerateCommands(true, true);
}
