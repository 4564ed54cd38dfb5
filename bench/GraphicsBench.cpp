/*
 * Times two costs of the graphics objects: walking the register with a filter that selects none of
 * them, and changing and drawing a long text. The first needs no window, since its objects hold
 * nothing on the GPU. The second installs its own Game as g_Game, opens a GL context, and tears
 * down in the reverse order before putting the previous g_Game back.
 */
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "BenchWindow.h"
#include "core/Game.h"
#include "graphics/graphics.h"
#include "platform/TextLayout.h"
#include "platform/X11Connection.h"

namespace {

class Idle : public GraphicsBase {
public:
    Idle() { Register(); }
    ~Idle() override { Unregister(); }
    void ReleaseGpu() override {}
    void CreateGpu() override {}
};

}  // namespace

// A pass that matches nothing over 10,000 live objects: the time it holds the lock.
static void BM_Graphics_ReleaseMatchingNoneOf10000(benchmark::State& state) {
    std::vector<std::unique_ptr<Idle>> objects;
    for (int i = 0; i < 10000; ++i) {
        objects.push_back(std::make_unique<Idle>());
        objects.back()->AddTags({i % 2 ? "bitmap" : "permanent"});
    }
    TagFilter nothing{{"no such tag"}, {}};
    for (auto _ : state) GraphicsBase::ReleaseMatching(&nothing);
    // The inverted rate is elapsed seconds divided by objects visited: 1000 passes in 0.5 s give
    // 0.5 / 10,000,000 = 5e-8, or 50 ns each.
    state.counters["ns_per_object"] =
        benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Graphics_ReleaseMatchingNoneOf10000)->Unit(benchmark::kMicrosecond);

// A 500-glyph text laid out and uploaded after SetString (and drawn), with a real
// font in a 3.3 core context.
static void BM_Graphics_RenderTextLayoutAndUpload500(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    Game* previous = g_Game;
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    {
        // The inner scope destroys the text and then the font while the Game still exists.
        OpenBenchWindow(*game, 1280, 720);
        auto glyphs = std::make_unique<platform::SfmlFontGlyphs>();
        const auto fontPath = std::filesystem::path(__FILE__).parent_path().parent_path() / "content" / "Fonts" /
                              "RobotoMono-Light.ttf";
        glyphs->LoadFromFile(fontPath.string());
        FontInfo font;
        font.SetGlyphSourceForTests(std::move(glyphs), "Fonts/RobotoMono-Light.ttf");
        RenderText text(&font, 0.02f, 0);
        std::string strings[2];
        for (int i = 0; i < 500; ++i) {
            strings[0].push_back(static_cast<char>('A' + i % 26));
            strings[1].push_back(static_cast<char>('a' + i % 26));
        }
        // Glyph pages filled once, as a running game has them.
        text.SetString(strings[1]);
        text.Draw(0, 0, 1.0f);
        text.SetString(strings[0]);
        text.Draw(0, 0, 1.0f);
        // Starts at 1 because strings[0] was set last, so even the first timed SetString changes
        // the text.
        int which = 1;
        for (auto _ : state) {
            text.SetString(strings[which]);
            text.Draw(0, 0, 1.0f);
            which ^= 1;
        }
        glFinish();
        // GL deletes need a current context, so they are flushed before the window gives it up.
        GraphicsBase::ReleaseMatching(nullptr);
        FlushGlDeletes();
        game->m_Window->setActive(false);
    }
    game.reset();
    g_Game = previous;
}
BENCHMARK(BM_Graphics_RenderTextLayoutAndUpload500)->Unit(benchmark::kMicrosecond);
