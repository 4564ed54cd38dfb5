#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchGame.h"
#include "graphics/FontInfo.h"
#include "platform/TextLayout.h"
#include "platform/Time.h"
#include "story/TeletypeText.h"

namespace {

// About 600 bytes of story text with its markup, as a dialog box lays it out.
std::string StoryText600() {
    std::string text;
    const char* words[] = {"The", "signal", "is", "clean", "tonight,", "<shortpause>", "Ruzezi.", "Keep",
                           "your", "rig", "on", "the", "line", "and", "<setspeed:60>", "watch", "the", "gauge."};
    for (int i = 0; text.size() < 600; ++i) {
        text += words[i % 18];
        text += ' ';
    }
    return text.substr(0, 600);
}

struct TeletypeBench {
    TeletypeBench() {
        Game& g = *bench.game;
        g.m_windowWidth = 1280;
        g.m_windowHeight = 720;
        g.m_LayoutWidth = 1152;
        g.m_FontRajdhaniBold2.SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
        text.m_Font = &g.m_FontRajdhaniBold2;
        text.m_Size = 0.032f;
        text.m_LineHeight = 0.058f;
        text.m_WrapWidth = 1.25f;
    }
    platform::FakeClock clock{1000000};
    platform::ScopedClockSource guard{&clock};
    BenchGame bench;
    TeletypeText text;
};

}  // namespace

// One frame of a laid-out 600-byte text typing at 35 characters a second:
// the reveal step and the walk over its words (no GL: nothing is drawn).
static void BM_Story_TeletypeUpdate600Bytes(benchmark::State& state) {
    TeletypeBench rig;
    const std::string text = StoryText600();
    rig.text.Start(text);
    rig.text.SetSpeed(35);
    rig.text.Update();
    for (auto _ : state) {
        rig.clock.AdvanceMs(16);
        rig.text.Update();
        // Typed out: start over from the top without a new layout.
        if (rig.text.IsFinished()) {
            state.PauseTiming();
            rig.text.Start(text);
            rig.text.SetSpeed(35);
            rig.text.Update();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Story_TeletypeUpdate600Bytes)->Unit(benchmark::kMicrosecond);

// The layout of a new 600-byte text: the first update after Start.
static void BM_Story_TeletypeLayout600Bytes(benchmark::State& state) {
    TeletypeBench rig;
    const std::string text = StoryText600();
    for (auto _ : state) {
        rig.text.Start(text);
        rig.text.SetSpeed(35);
        rig.text.Update();
    }
}
BENCHMARK(BM_Story_TeletypeLayout600Bytes)->Unit(benchmark::kMicrosecond);
