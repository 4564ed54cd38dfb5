#pragma once
#include <atomic>
#include <cstdint>

#include "song/SongNote.h"

constexpr int kMixerVoiceCount = 64;
// Voice slots with a fixed use.
constexpr int kEmptyPressVoice = 16;
constexpr int kClapVoice = 17;
constexpr int kTitleMusicVoice = 2;

// One of the mixer's voices: the note that sounds in it and the voice's own
// state. An empty voice has a null instrument.
struct MixerVoice : SongNote {
    // Belongs to the slot, not the note: the song editor's mute, written by the
    // main thread. A muted voice is neither mixed nor advanced.
    std::atomic<bool> m_EditorMuted{false};
    // Cleared because its instrument had no sample.
    bool m_SampleMissing = false;
    // A pre-started keysound nobody hit in time: silenced and frozen.
    bool m_MissedMute = false;
    bool m_Releasing = false;
    int64_t m_ReleaseStart = 0;

    MixerVoice() = default;
    MixerVoice(const MixerVoice&) = delete;
    MixerVoice& operator=(const MixerVoice&) = delete;
    // Starts a note in the voice: every note field, the voice's own stay.
    MixerVoice& operator=(const SongNote& note) {
        SongNote::operator=(note);
        return *this;
    }
};
