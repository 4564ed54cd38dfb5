// The whole title frame over the audio visualiser as the title music moves it:
// the wave stands where the levels put it, and the visualiser adds nothing to
// the bright output that bloom spreads.
#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "audio/Mixer.h"
#include "graphics/Bitmap.h"
#include "platform/Time.h"
#include "render/ScreenStuff.h"
#include "screens/TitleScreen.h"
#include "support/SceneOutputs.h"

namespace fs = std::filesystem;

namespace {

fs::path TitleFrameRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;

using TitleFrame = testsupport::SceneOutputs;

// The scene colour's channels added, (x, y) from the lower left.
int SceneSum(const TitleFrame& frame, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * kFrameWidth + static_cast<size_t>(x)) * 4;
    return frame.scene[at] + frame.scene[at + 1] + frame.scene[at + 2];
}

class TitleFrameGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        // Without bloom the title draws on the window: one of the frame's size.
        gl().Run([] { GraphicsBase::ReleaseMatching(nullptr); });
        // One stand-in render thread at a time: both would take the game's
        // render events from a queue that has room for one reader.
        m_Harness.reset();
        m_Harness = std::make_unique<testsupport::GlHarness>(game(), kFrameWidth, kFrameHeight);
        ASSERT_TRUE(m_Harness->Ok()) << m_Harness->Problem();
        m_Harness->BuildGameShaders();
        ASSERT_TRUE(fs::is_directory(TitleFrameRunFolder() / "Images")) << "the run folder is not laid out";
        std::copy(g_VisualizerLevels, g_VisualizerLevels + kVisualizerLevelCount, m_Levels.begin());
        m_Peak = g_OutputPeak.load();
        Game& g = game();
        g.m_AssetFolder = TitleFrameRunFolder().string() + "/";
        g.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
        g.m_FontRajdhaniBold2.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
        g.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
        g.m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
        g.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        const char* wordMark[6] = {"KO", "R", "V", "A", "N", "E"};
        for (int i = 0; i < 6; ++i) {
            g.m_TitleWordMarkTexts[i].SetFont(&g.m_FontRajdhaniBold, 0.03f, 1);
            g.m_TitleWordMarkTexts[i].SetString(wordMark[i]);
        }
        g.m_ControlModeBitmaps[1] = std::make_unique<Bitmap>();
        g.m_ControlModeBitmaps[1]->SetSourceString(
            (TitleFrameRunFolder() / "Images" / "controlmode_keyboard.png").string(), false);
        g.m_ControlModeBitmaps[1]->m_DefaultScreenMode = 0;
        g.m_LastInputDevice = 0;
        gl().SetWindowSize(kFrameWidth, kFrameHeight);
        gl().Run([&] {
            g.BuildShaderPrograms();
            g.m_ScreenStuff.CreateTargets(kFrameWidth, kFrameHeight);
        });
        m_Title.SetUp();
        // Past the colour fade and the menu's fade-in.
        m_Clock.AdvanceMs(1000);
    }
    void TearDown() override {
        std::copy(m_Levels.begin(), m_Levels.end(), g_VisualizerLevels);
        g_OutputPeak.store(m_Peak);
        if (m_Harness && m_Harness->Ok()) {
            game().StopTitleMusic();
            gl().Run([this] {
                if (game().m_ScreenStuff.m_Framebuffer) game().m_ScreenStuff.ReleaseTargets();
            });
        }
        GraphicsGlTest::TearDown();
    }

    // Levels as music gives them: a few swells across the window, moved on by `step`.
    static float Level(int index, int step) {
        const float t = static_cast<float>(index) / static_cast<float>(kVisualizerLevelCount);
        return 0.3f * std::sin(6.2832f * 3.0f * t + 1.3f * static_cast<float>(step)) +
               0.05f * std::sin(6.2832f * 17.0f * t + 0.7f * static_cast<float>(step));
    }
    static void FeedLevels(int step) {
        for (int i = 0; i < kVisualizerLevelCount; ++i) g_VisualizerLevels[i] = Level(i, step);
        g_OutputPeak.store(0.7f);
    }

    // One frame as the render loop draws it, with the game's blending, read back.
    TitleFrame Draw() {
        TitleFrame frame;
        gl().Run([&] {
            ScreenStuff& s = game().m_ScreenStuff;
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            s.ClearScreen();
            m_Title.Draw();
            frame = testsupport::ReadSceneOutputs(s.m_Framebuffer, kFrameWidth, kFrameHeight);
            glDisable(GL_BLEND);
        });
        return frame;
    }

    // The pictures' textures come with the first frames.
    void BringThePictures() {
        FeedLevels(0);
        Draw();
        gl().WaitFrames(3);
    }

    // The window after one frame as the render loop draws it, bloom off when it
    // composes; `bloomWhileDrawing` keeps the title on the scene target.
    std::vector<uint8_t> WindowFrame(bool bloomWhileDrawing, bool& drewOnWindow) {
        std::vector<uint8_t> window(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
        gl().Run([&] {
            ScreenStuff& s = game().m_ScreenStuff;
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            s.ClearScreen();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            s.BindFramebuffer();
            game().m_Bloom = bloomWhileDrawing;
            m_Title.Draw();
            drewOnWindow = s.m_SceneOnWindow;
            game().m_Bloom = false;
            s.BloomAndComposite();
            glFinish();
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
            glDisable(GL_BLEND);
        });
        return window;
    }

    platform::FakeClock m_Clock{10000000};
    platform::ScopedClockSource m_ClockGuard{&m_Clock};
    TitleScreen m_Title;
    std::vector<float> m_Levels = std::vector<float>(kVisualizerLevelCount);
    float m_Peak = 0.0f;
};

}  // namespace

TEST_F(TitleFrameGlTest, TheWaveFollowsTheMusicAndLeavesTheBrightOutputToTheTitle) {
    BringThePictures();
    for (int step : {0, 1, 2}) {
        SCOPED_TRACE(step);
        FeedLevels(step);
        const TitleFrame frame = Draw();
        ASSERT_TRUE(game().m_VisualizerEnabled) << "the visualiser program did not build";
        // Right of the word mark nothing but the wave is drawn: in each column its
        // brightest row is where the level of that column puts the line.
        int columns = 0, onTheLine = 0;
        for (int x = kFrameWidth * 2 / 3; x < kFrameWidth - 4; x += 3) {
            const float share = (static_cast<float>(x / 2) + 0.5f) / (kFrameWidth / 2.0f);
            const int index = static_cast<int>(share * kVisualizerLevelCount);
            const float expected = (0.5f + 0.5f * Level(index, step)) * kFrameHeight;
            int brightest = kFrameHeight / 10;
            for (int y = kFrameHeight / 10; y < kFrameHeight * 9 / 10; ++y)
                if (SceneSum(frame, x, y) > SceneSum(frame, x, brightest)) brightest = y;
            ++columns;
            onTheLine += std::abs(static_cast<float>(brightest) - expected) <= 4.0f;
        }
        EXPECT_GE(onTheLine * 10, columns * 9) << onTheLine << " of " << columns << " columns show the wave";

        // The same frame over plain black: the bright output must not change.
        game().m_VisualizerEnabled = false;
        const TitleFrame plain = Draw();
        game().m_VisualizerEnabled = true;
        int apart = 0;
        for (size_t i = 0; i + 3 < frame.bright.size(); i += 4)
            apart += frame.bright[i] != plain.bright[i] || frame.bright[i + 1] != plain.bright[i + 1] ||
                     frame.bright[i + 2] != plain.bright[i + 2];
        EXPECT_EQ(apart, 0) << "bright output pixels the visualiser changed";
    }
}

// Without bloom the composite would only copy the scene onto the window, so the
// title draws there itself: the window shows exactly the frame the scene gave.
TEST_F(TitleFrameGlTest, WithoutBloomTheTitleDrawnOnTheWindowIsTheFrameTheSceneGave) {
    BringThePictures();
    for (int step : {0, 1, 2}) {
        SCOPED_TRACE(step);
        FeedLevels(step);
        bool onWindow = true;
        const std::vector<uint8_t> composed = WindowFrame(true, onWindow);
        EXPECT_FALSE(onWindow);
        const std::vector<uint8_t> direct = WindowFrame(false, onWindow);
        EXPECT_TRUE(onWindow);
        int apart = 0, lit = 0;
        for (size_t i = 0; i + 3 < composed.size(); i += 4) {
            apart += composed[i] != direct[i] || composed[i + 1] != direct[i + 1] || composed[i + 2] != direct[i + 2];
            lit += composed[i] + composed[i + 1] + composed[i + 2] > 0;
        }
        EXPECT_EQ(apart, 0) << "window pixels apart";
        // The composed frame holds the picture: the background lights most of it.
        EXPECT_GT(lit * 2, kFrameWidth * kFrameHeight);
    }
}

// The mixer writes the levels on the audio thread while the render thread
// draws the wave from them; under the thread sanitizer an unguarded level shows here.
TEST_F(TitleFrameGlTest, TheWaveIsDrawnWhileTheMixerWritesItsLevels) {
    BringThePictures();
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        float block[256];
        while (!stop.load()) audio_callback<2>(nullptr, block, sizeof block, false);
    });
    for (int i = 0; i < 4; ++i) {
        (void)Draw();
        bool onWindow = false;
        (void)WindowFrame(false, onWindow);
    }
    stop = true;
    mixer.join();
    ASSERT_TRUE(game().m_VisualizerEnabled) << "the visualiser program did not build";
    // Nothing plays: the mixer has settled every level it wrote at silence.
    for (int i = 0; i < kVisualizerLevelCount; ++i) EXPECT_LT(std::fabs(g_VisualizerLevels[i]), 1.0f) << i;
}
