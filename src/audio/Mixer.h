#pragma once
#include <readerwriterqueue.h>

#include <atomic>
#include <cstdint>

#include "audio/BandPassFilter.h"
#include "audio/CommandSnapshot.h"
#include "audio/LowHighPassFilter.h"
#include "song/SongNote.h"

// The mixer: every sound of the game but speech, mixed on the audio thread in
// blocks of 100 frames at 44100 Hz. It plays the song's notes, keysounds,
// music and interface sounds through the Game's 64 voices, adds the sound
// effects, splits the music into three limited bands, applies the race effects,
// the volumes and the master limiter, and advances the song clock one sample
// per mixed frame while a song is current.
//
// audio_callback<N> is the whole of it, for an output of N channels (1..8): the
// output path calls it with a buffer of byteCount / (4 N) frames of N floats.
// The context is not read. A paused call applies and echoes the pending events
// and returns without mixing or writing the buffer.
template <int N>
void audio_callback(void* context, void* buffer, uint32_t byteCount, bool paused);

using AudioCallback = void (*)(void* context, void* buffer, uint32_t byteCount, bool paused);
// Entry N is audio_callback<N>; entry 0 is null.
extern const AudioCallback g_AudioCallbacks[9];

// Play, arm and retire requests from the main thread (its only producer).
extern moodycamel::ReaderWriterQueue<SongNote> g_NoteQueue;
// New copies of the per-player command lists. The main thread pushes a snapshot
// it made with CommandSnapshot::Copy under the song-commands lock and gives up
// the pointer; the mixer takes the newest at its next block and deletes the
// ones it replaces.
extern moodycamel::ReaderWriterQueue<CommandSnapshot*> g_CommandSnapshotQueue;
// The snapshot the mixer plays from; the audio thread's own.
extern CommandSnapshot* g_CommandSnapshot;

// The three music bands of each channel, split at 200 and 3000 Hz, and the
// low-pass the sound effects take under water.
extern LowHighPassFilter g_LowBandLeft;
extern LowHighPassFilter g_LowBandRight;
extern BandPassFilter g_MidBandLeft;
extern BandPassFilter g_MidBandRight;
extern LowHighPassFilter g_HighBandLeft;
extern LowHighPassFilter g_HighBandRight;
extern LowHighPassFilter g_EffectsLowPassLeft;
extern LowHighPassFilter g_EffectsLowPassRight;

// The level display: smoothed mono levels, the next index, and twice the
// largest level of the last block (at most 1). Written by the mixer, read by
// the renderer (the levels through RelaxedStore and RelaxedLoad).
constexpr int kVisualizerLevelCount = 512;
extern float g_VisualizerLevels[kVisualizerLevelCount];
extern std::atomic<int32_t> g_VisualizerIndex;
extern std::atomic<float> g_OutputPeak;
