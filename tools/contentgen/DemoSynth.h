#pragma once
#include <cstdint>
#include <vector>

#include "contentgen/AudioWriters.h"

// Our own small synthesiser for the demo sounds: oscillators, noise, envelopes,
// one-pole filters and an echo, all with fixed seeds.
namespace contentgen {

// Stereo float frames being built; Render turns them into 16-bit samples.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    explicit Stereo(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t Frames() const { return left.size(); }
    // Adds `other` at frame `at`, scaled, panned (-1 left .. 1 right); cut at the end.
    void Mix(const Stereo& other, size_t at, float gain = 1.0f, float pan = 0.0f);
};

// A deterministic 32-bit xorshift generator.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_State(seed ? seed : 1u) {}
    float Next();  // -1 .. 1

private:
    uint32_t m_State;
};

constexpr int kRate = 44100;

size_t FramesForBeats(double beats, double bpm);

Stereo Kick(float seconds = 0.35f);
Stereo Snare(uint32_t seed, float seconds = 0.22f);
Stereo Hat(uint32_t seed, float seconds = 0.06f);
Stereo Clap(uint32_t seed);
Stereo Crash(uint32_t seed);
// A plucked bass or lead note at a MIDI note number.
Stereo Bass(int midiNote, float seconds);
Stereo Lead(int midiNote, float seconds);
// A soft chord pad over `frames`.
Stereo Pad(const std::vector<int>& midiNotes, size_t frames);
// One bar of drums (kick, snare, hats) at a tempo.
Stereo DrumBar(double bpm, uint32_t seed);
// A one-bar backing loop: pad chord and hats.
Stereo BackingBar(double bpm, const std::vector<int>& chord, uint32_t seed);
// A feedback echo added in place.
void Echo(Stereo& sound, float seconds, float feedback);
void Reverse(Stereo& sound);

// 16-bit interleaved stereo, normalised to a peak of about -3 dB.
Pcm Render(const Stereo& sound);
// The left channel only, for mono fixtures.
Pcm RenderMono(const Stereo& sound);

}  // namespace contentgen
