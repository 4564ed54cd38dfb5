/*
 * Builds percussion, bass, lead and pad sounds one sample at a time, as an oscillator or noise
 * source shaped by filters and decaying envelopes. The bar builders then place such sounds on a
 * beat grid by adding them into a longer buffer. Levels stay unbounded floats throughout, and only
 * the final conversion scales them to 16 bits. Equal arguments give equal samples, because noise
 * comes from caller-supplied seeds and filters start from zero in each call.
 */
#include "contentgen/DemoSynth.h"

#include <algorithm>
#include <cmath>

namespace contentgen {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Note 69 is 440 Hz and twelve notes double it, so 81 gives 880 and 57 gives 220.
float MidiToHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// y += a (x - y): a gentle low-pass.
struct OnePole {
    // Carries over from sample to sample, so each channel with its own signal needs its own
    // filter.
    float y = 0.0f;
    float a;
    // For example, a 900 Hz cutoff gives a of about 0.12.
    explicit OnePole(float cutoffHz) : a(1.0f - std::exp(-kTwoPi * cutoffHz / kRate)) {}
    float LowPass(float x) { return y += a * (x - y); }
    // Advances the same state as LowPass, so call only one of the two per sample.
    float HighPass(float x) { return x - LowPass(x); }
};

// Phase counts cycles, not radians, and may grow past 1: 0.25 and 1.25 both give -0.5.
float Saw(float phase) { return 2.0f * (phase - std::floor(phase)) - 1.0f; }

}  // namespace

void Stereo::Mix(const Stereo& other, size_t at, float gain, float pan) {
    // Panning only turns down the far side: 0.3 leaves the right at full gain and the left at 0.7.
    const float l = gain * std::min(1.0f, 1.0f - pan);
    const float r = gain * std::min(1.0f, 1.0f + pan);
    for (size_t i = 0; i < other.Frames() && at + i < Frames(); ++i) {
        left[at + i] += other.left[i] * l;
        right[at + i] += other.right[i] * r;
    }
}

float Noise::Next() {
    // A nonzero state never becomes zero under these shifts; zero would repeat forever, which is
    // why the constructor replaces a zero seed.
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return static_cast<float>(m_State) / 2147483648.0f - 1.0f;
}

// Rounds down to whole frames: 4 beats at 120 bpm are 2 s, or 88200 frames. Callers compute each
// position from the bar's start, so rounding does not add up. The tempo must be above zero.
size_t FramesForBeats(double beats, double bpm) { return static_cast<size_t>(beats * 60.0 / bpm * kRate); }

Stereo Kick(float seconds) {
    Stereo s(static_cast<size_t>(seconds * kRate));
    float phase = 0.0f;
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // The pitch drops from 155 Hz towards 45 Hz, reaching about 50 Hz after 0.1 s.
        float hz = 45.0f + 110.0f * std::exp(-t * 30.0f);
        // Phase is summed because the frequency changes; multiplying hz by t would bend the sweep.
        phase += hz / kRate;
        float v = std::sin(kTwoPi * phase) * std::exp(-t * 9.0f);
        s.left[i] = s.right[i] = v;
    }
    return s;
}

Stereo Snare(uint32_t seed, float seconds) {
    Stereo s(static_cast<size_t>(seconds * kRate));
    Noise noise(seed);
    OnePole hp(900.0f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // The tonal body dies away faster than the noise, which is left as the tail.
        float body = std::sin(kTwoPi * 185.0f * t) * std::exp(-t * 25.0f);
        float v = 0.7f * hp.HighPass(noise.Next()) * std::exp(-t * 14.0f) + 0.5f * body;
        s.left[i] = v;
        s.right[i] = v * 0.95f;
    }
    return s;
}

Stereo Hat(uint32_t seed, float seconds) {
    Stereo s(static_cast<size_t>(seconds * kRate));
    Noise noise(seed);
    OnePole hp(6000.0f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float v = hp.HighPass(noise.Next()) * std::exp(-t * 60.0f);
        s.left[i] = v * 0.9f;
        s.right[i] = v;
    }
    return s;
}

Stereo Clap(uint32_t seed) {
    Stereo s(static_cast<size_t>(0.25f * kRate));
    Noise noise(seed);
    OnePole hp(1200.0f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // Three quick bursts, then the tail.
        float burst = std::fmod(t, 0.011f) < 0.004f && t < 0.033f ? 1.0f : 0.0f;
        // The bursts open for 4 ms at 0, 11 and 22 ms; the tail enters after 30 ms at about 0.58
        // and decays from there.
        float env = std::max(burst, std::exp(-t * 18.0f) * (t > 0.03f ? 1.0f : 0.0f));
        float v = hp.HighPass(noise.Next()) * env;
        s.left[i] = s.right[i] = v;
    }
    return s;
}

Stereo Crash(uint32_t seed) {
    Stereo s(static_cast<size_t>(1.2f * kRate));
    // Different seeds keep the channels unrelated, which makes the sound wide.
    Noise a(seed), b(seed * 7 + 3);
    OnePole hpl(3000.0f), hpr(3000.0f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float env = std::exp(-t * 3.5f);
        s.left[i] = hpl.HighPass(a.Next()) * env;
        s.right[i] = hpr.HighPass(b.Next()) * env;
    }
    return s;
}

Stereo Bass(int midiNote, float seconds) {
    Stereo s(static_cast<size_t>(seconds * kRate));
    const float hz = MidiToHz(midiNote);
    OnePole lp(700.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        phase += hz / kRate;
        // The 5 ms rise avoids a click at the start.
        float env = std::min(1.0f, t * 200.0f) * std::exp(-t * 4.0f);
        float v = lp.LowPass(Saw(phase)) * env;
        s.left[i] = s.right[i] = v;
    }
    return s;
}

Stereo Lead(int midiNote, float seconds) {
    Stereo s(static_cast<size_t>(seconds * kRate));
    const float hz = MidiToHz(midiNote);
    OnePole lp(2500.0f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float square = std::sin(kTwoPi * hz * t) > 0.0f ? 1.0f : -1.0f;
        float env = std::min(1.0f, t * 100.0f) * std::exp(-t * 2.5f);
        float v = lp.LowPass(square) * env * 0.6f;
        s.left[i] = v;
        s.right[i] = v * 0.8f;
    }
    // The echo stays inside the note's own length, so notes of 0.18 s or less get none.
    Echo(s, 0.18f, 0.35f);
    return s;
}

Stereo Pad(const std::vector<int>& midiNotes, size_t frames) {
    Stereo s(frames);
    OnePole lpl(900.0f), lpr(900.0f);
    const float attack = 0.05f * kRate;
    for (size_t i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / kRate;
        float l = 0.0f, r = 0.0f;
        for (int note : midiNotes) {
            float hz = MidiToHz(note);
            // The channels are detuned 0.2% down and up, so 440 Hz becomes about 439.1 and 440.9.
            l += Saw(hz * 0.998f * t);
            r += Saw(hz * 1.002f * t);
        }
        // Fades 50 ms in and out, so the pad is near zero at both ends and repeats without a jump.
        float env = std::min(1.0f, static_cast<float>(i) / attack) *
                    std::min(1.0f, static_cast<float>(frames - i) / attack);
        s.left[i] = lpl.LowPass(l) * env * 0.3f;
        s.right[i] = lpr.LowPass(r) * env * 0.3f;
    }
    return s;
}

Stereo DrumBar(double bpm, uint32_t seed) {
    Stereo bar(FramesForBeats(4.0, bpm));
    const Stereo kick = Kick();
    const Stereo snare = Snare(seed);
    for (int eighth = 0; eighth < 8; ++eighth) {
        size_t at = FramesForBeats(eighth * 0.5, bpm);
        // Counting beats from 1, the kick falls on 1 and halfway between 3 and 4, the snare on 2
        // and 4.
        if (eighth == 0 || eighth == 5) bar.Mix(kick, at, 1.0f);
        if (eighth == 2 || eighth == 6) bar.Mix(snare, at, 0.8f);
        // A new seed per hit keeps the hats from sounding identical.
        bar.Mix(Hat(seed + static_cast<uint32_t>(eighth)), at, 0.35f, eighth % 2 ? 0.3f : -0.3f);
    }
    // Ghost hats on the sixteenths between: songs slice the bar into sixteenths
    // for their keysounds, and a note on any of them sounds.
    for (int sixteenth = 1; sixteenth < 16; sixteenth += 2)
        bar.Mix(Hat(seed + 8u + static_cast<uint32_t>(sixteenth), 0.03f), FramesForBeats(sixteenth * 0.25, bpm), 0.15f);
    return bar;
}

Stereo BackingBar(double bpm, const std::vector<int>& chord, uint32_t seed) {
    const size_t frames = FramesForBeats(4.0, bpm);
    Stereo bar = Pad(chord, frames);
    for (int sixteenth = 0; sixteenth < 16; ++sixteenth)
        bar.Mix(Hat(seed + static_cast<uint32_t>(sixteenth), 0.03f), FramesForBeats(sixteenth * 0.25, bpm),
                sixteenth % 4 == 2 ? 0.3f : 0.15f);
    return bar;
}

void Echo(Stereo& sound, float seconds, float feedback) {
    const size_t delay = static_cast<size_t>(seconds * kRate);
    for (size_t i = delay; i < sound.Frames(); ++i) {
        // Each side takes the other's delayed signal, so repeats swap sides. Samples already
        // echoed feed later ones: 0.35 gives 0.35, 0.12, 0.04. Feedback must stay below 1 to die
        // away.
        sound.left[i] += sound.right[i - delay] * feedback;
        sound.right[i] += sound.left[i - delay] * feedback;
    }
}

void Reverse(Stereo& sound) {
    std::reverse(sound.left.begin(), sound.left.end());
    std::reverse(sound.right.begin(), sound.right.end());
}

Pcm Render(const Stereo& sound) {
    float peak = 0.0f;
    for (size_t i = 0; i < sound.Frames(); ++i) peak = std::max({peak, std::fabs(sound.left[i]), std::fabs(sound.right[i])});
    // One gain for both channels keeps their balance; a peak of 1.4 gives 0.5. Silence gets 0
    // instead of a division by zero.
    const float gain = peak > 0.0f ? 0.7f / peak : 0.0f;
    Pcm out(sound.Frames() * 2);
    for (size_t i = 0; i < sound.Frames(); ++i) {
        out[2 * i] = static_cast<int16_t>(std::lround(sound.left[i] * gain * 32767.0f));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(sound.right[i] * gain * 32767.0f));
    }
    return out;
}

Pcm RenderMono(const Stereo& sound) {
    // The gain still depends on both channels, so a left side at 0.9 of the right peaks at 0.63,
    // not 0.7.
    Pcm stereo = Render(sound);
    Pcm out(sound.Frames());
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
    return out;
}

}  // namespace contentgen
