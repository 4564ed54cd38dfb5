// The mission graph program by read-back: it links with both outputs, vignettes
// around the point 0.2 above the centre, clips a reveal and splits the bright
// part only with bloom. The depth clear under the loadout panel reports a GL
// error at most 100 times.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SFML/Graphics/RectangleShape.hpp>

#include <algorithm>
#include <cmath>

#include "../graphics/GraphicsGlFixture.h"
#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "graphics/SFMLModelShader.h"
#include "support/LogCapture.h"

namespace {

class MissionGraphShader : public GraphicsGlTest {
protected:
    // A white window-sized rectangle through the program, blending off so the
    // outputs are read as written.
    void DrawWhite(float unlockDistance, bool doBloom) {
        gl().Clear();
        gl().Run([&] {
            m_Shader.Init("mission graph shader", kMissionGraphVertexShader, kMissionGraphFragmentShader);
            glUseProgram(m_Shader.m_ShaderProgram);
            glUniform1f(glGetUniformLocation(m_Shader.m_ShaderProgram, "unlockDistance"), unlockDistance);
            glUseProgram(0);
            glDisable(GL_BLEND);
            sf::RectangleShape cover(sf::Vector2f(static_cast<float>(kWidth), static_cast<float>(kHeight)));
            cover.setFillColor(sf::Color(255, 255, 255, 255));
            game().DrawShape(cover, 1.0f, doBloom, &m_Shader);
            glEnable(GL_BLEND);
        });
    }
    // Clip-space distance of a pixel centre from (0, 0.2).
    static float Distance(int x, int y) {
        const float cx = (static_cast<float>(x) + 0.5f) / (kWidth / 2.0f) - 1.0f;
        const float cy = 1.0f - (static_cast<float>(y) + 0.5f) / (kHeight / 2.0f);
        return std::hypot(cx, cy - 0.2f);
    }
    SFMLModelShader m_Shader;
};

TEST_F(MissionGraphShader, LinksWithBothOutputs) {
    gl().Run([&] {
        m_Shader.Init("mission graph shader", kMissionGraphVertexShader, kMissionGraphFragmentShader);
        ASSERT_NE(m_Shader.m_ShaderProgram, 0u);
        EXPECT_EQ(glGetFragDataLocation(m_Shader.m_ShaderProgram, "FragColor"), 0);
        EXPECT_EQ(glGetFragDataLocation(m_Shader.m_ShaderProgram, "BrightColor"), 1);
        EXPECT_GE(glGetUniformLocation(m_Shader.m_ShaderProgram, "unlockDistance"), 0);
    });
}

TEST_F(MissionGraphShader, FarRevealOnlyVignettesANearOneClips) {
    DrawWhite(999.0f, false);
    const int probes[][2] = {{kWidth / 2, kHeight * 2 / 5}, {0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 4, kHeight / 2}};
    for (const auto& p : probes) {
        const float expected = std::clamp(1.0f - Distance(p[0], p[1]) / 2.0f, 0.0f, 1.0f) * 255.0f;
        EXPECT_NEAR(gl().Pixel(0, p[0], p[1]).a, expected, 3.0f) << p[0] << "," << p[1];
    }
    DrawWhite(0.3f, false);
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) {
            const float d = Distance(x, y);
            if (std::fabs(d - 0.3f) < 0.02f) continue;  // the rim rasterises either way
            const uint8_t a = gl().Pixel(0, x, y).a;
            if (d > 0.3f) {
                EXPECT_EQ(a, 0) << x << "," << y;
                ++outside;
            } else {
                EXPECT_GT(a, 200) << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 50);
    EXPECT_GT(outside, 50);
}

TEST_F(MissionGraphShader, BrightPixelsReachTheBloomOutputOnlyWithBloom) {
    const int x = kWidth / 2, y = kHeight * 2 / 5;  // brightness about 1
    DrawWhite(999.0f, true);
    EXPECT_GT(gl().Pixel(1, x, y).r, 200);
    // Far out the faded alpha brings brightness under 0.3: no bright part.
    EXPECT_EQ(gl().Pixel(1, 0, kHeight - 1).r, 0);
    DrawWhite(999.0f, false);
    EXPECT_EQ(gl().Pixel(1, x, y).r, 0);
    EXPECT_GT(gl().Pixel(1, x, y).a, 200);
}

// Into a framebuffer without attachments the clear fails (invalid framebuffer
// operation): its line at most 100 times, and drawing goes on afterwards.
TEST_F(MissionGraphShader, AFailedDepthClearIsLoggedAtMostAHundredTimes) {
    const std::string line =
        "OPENGL ERROR: 1286 file: MissionScreen line: 6874 code: glClear(GL_DEPTH_BUFFER_BIT);\n";
    std::atomic<int> reports{0};
    testsupport::LogCapture clean;
    gl().Run([&] { ClearDepthUnderLoadout(reports); });
    EXPECT_EQ(testsupport::CountOf(clean.Text(), "OPENGL ERROR"), 0);
    testsupport::LogCapture capture;
    gl().Run([&] {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint empty = 0;
        glGenFramebuffers(1, &empty);
        glBindFramebuffer(GL_FRAMEBUFFER, empty);
        for (int i = 0; i < 130; ++i) ClearDepthUnderLoadout(reports);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &empty);
    });
    DrawWhite(999.0f, false);
    EXPECT_GT(gl().Pixel(0, kWidth / 2, kHeight * 2 / 5).a, 200);
    const std::string text = capture.Text();
    EXPECT_EQ(testsupport::CountOf(text, line), 100) << text.substr(0, 400);
    EXPECT_EQ(testsupport::CountOf(text, "OPENGL ERROR"), 100);
}

}  // namespace
