#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "../core/CoreTestSupport.h"
#include "graphics/graphics.h"
#include "support/GlHarness.h"

// A Game with the test render thread; GL objects are released while the context
// still lives, so nothing is left for a thread that is gone.
class GraphicsGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LinkContentFonts();
        m_Game = std::make_unique<ScopedGame>();
        game().m_AssetFolder = ".\\";
        m_Harness = std::make_unique<testsupport::GlHarness>(game(), kWidth, kHeight);
        if (!m_Harness->Ok()) GTEST_SKIP() << m_Harness->Problem();
        m_Harness->BuildGameShaders();
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok()) m_Harness->Run([] { GraphicsBase::ReleaseMatching(nullptr); });
        m_Harness.reset();
        m_Game.reset();
    }
    Game& game() { return **m_Game; }
    testsupport::GlHarness& gl() { return *m_Harness; }

    // Lit pixels (alpha above half) of the scene: their bounding box and count.
    struct Lit {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
        int Width() const { return right - left + 1; }
        int Height() const { return bottom - top + 1; }
    };
    Lit LitPixels(int attachment = 0) {
        Lit lit;
        std::vector<testsupport::Rgba> pixels = gl().ReadAll(attachment);
        for (int y = 0; y < gl().Height(); ++y)
            for (int x = 0; x < gl().Width(); ++x) {
                if (pixels[static_cast<size_t>(y) * gl().Width() + x].a <= 128) continue;
                ++lit.count;
                lit.left = std::min(lit.left, x);
                lit.right = std::max(lit.right, x);
                lit.top = std::min(lit.top, y);
                lit.bottom = std::max(lit.bottom, y);
            }
        return lit;
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    std::unique_ptr<ScopedGame> m_Game;
    std::unique_ptr<testsupport::GlHarness> m_Harness;
};
