#include "contentgen/DemoMusic.h"

#include <vector>

#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSynth.h"

namespace contentgen {

namespace {

struct Bar {
    std::vector<int> chord;  // pad notes
    int bass;                // root, played on every beat
    std::vector<int> melody; // one lead note per half bar, 0 for a rest
};

// `bars` bars at `bpm`, written as one loop: whatever rings past the end comes
// in again at the start, so the loop has no seam.
Stereo LoopOf(double bpm, const std::vector<Bar>& bars, bool drums, uint32_t seed) {
    const size_t barFrames = FramesForBeats(4.0, bpm);
    const size_t beatFrames = FramesForBeats(1.0, bpm);
    const size_t frames = barFrames * bars.size();
    Stereo tail(frames * 2);
    for (size_t i = 0; i < bars.size(); ++i) {
        const size_t at = i * barFrames;
        const Bar& bar = bars[i];
        tail.Mix(BackingBar(bpm, bar.chord, seed + static_cast<uint32_t>(i)), at, 0.7f);
        if (drums) tail.Mix(DrumBar(bpm, seed * 7u + static_cast<uint32_t>(i)), at, 0.8f);
        for (int beat = 0; beat < 4; ++beat)
            tail.Mix(Bass(bar.bass, 0.9f * static_cast<float>(60.0 / bpm)), at + beat * beatFrames, 0.6f);
        for (size_t half = 0; half < bar.melody.size(); ++half) {
            if (bar.melody[half] == 0) continue;
            tail.Mix(Lead(bar.melody[half], 1.6f * static_cast<float>(60.0 / bpm)), at + half * 2 * beatFrames,
                     0.45f, half % 2 ? 0.3f : -0.3f);
        }
    }
    Echo(tail, static_cast<float>(0.75 * 60.0 / bpm), 0.3f);
    Stereo loop(frames);
    for (size_t i = 0; i < tail.Frames(); ++i) {
        loop.left[i % frames] += tail.left[i];
        loop.right[i % frames] += tail.right[i];
    }
    return loop;
}

bool WriteLoop(const std::string& path, const Stereo& loop) { return WriteBytes(path, MakeWav(Render(loop), 2, kRate)); }

}  // namespace

bool WriteMusicLoops(const std::string& runFolder) {
    bool ok = true;
    // Title: minor, steady, 4 bars at 120 BPM (8 s).
    ok = WriteLoop(runFolder + "/Sounds/TitleTrack.wav",
                   LoopOf(120.0,
                          {{{57, 60, 64}, 45, {69, 72}},
                           {{53, 57, 60}, 41, {72, 74}},
                           {{48, 52, 55}, 48, {76, 72}},
                           {{55, 59, 62}, 43, {74, 0}}},
                          true, 101)) &&
         ok;
    // Success: major and bright, 4 bars at 128 BPM.
    ok = WriteLoop(runFolder + "/Sounds/successmusic.wav",
                   LoopOf(128.0,
                          {{{60, 64, 67}, 48, {72, 76}},
                           {{65, 69, 72}, 53, {77, 76}},
                           {{67, 71, 74}, 55, {79, 74}},
                           {{60, 64, 67}, 48, {72, 0}}},
                          true, 211)) &&
         ok;
    // Failure: slow and sparse, no drums, 4 bars at 90 BPM.
    ok = WriteLoop(runFolder + "/Sounds/failuremusic.wav",
                   LoopOf(90.0,
                          {{{50, 53, 57}, 38, {62, 0}},
                           {{46, 50, 53}, 34, {60, 0}},
                           {{43, 46, 50}, 31, {58, 0}},
                           {{45, 49, 52}, 33, {57, 0}}},
                          false, 307)) &&
         ok;
    return ok;
}

}  // namespace contentgen
