// The audio visualiser's background and line, and the title word mark. Render thread.
#include <GL/glew.h>
#include <SFML/Graphics/VertexArray.hpp>

#include <algorithm>
#include <cmath>

#include "audio/Mixer.h"
#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/SFMLModel.h"
#include "graphics/Shader.h"
#include "render/ValueMapping.h"

namespace {
// For vertices that are already in window pixels and need no further transform.
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Draws in two passes: the visualiser shader fills a half-size target, then the screen shader
// stretches that texture over the scene. An active campaign with its own background skips both.
// Without a usable visualiser the screen is filled with black instead.
void Game::DrawWaveformBackground() {
    for (auto& campaign : m_Campaigns)
        if (campaign && campaign->m_Active && campaign->OverridesBackground()) return;
    // A failed bind clears the flag, so later frames go straight to the black fill instead of
    // trying again. A successful bind also leaves the program in use for the uniforms set below.
    if (m_VisualizerEnabled && !(m_VisualizerShader && m_VisualizerShader->Bind())) m_VisualizerEnabled = false;
    if (!m_VisualizerEnabled) {
        SetPackedColor(0, 0, 0, 255);
        DrawFilledScreenRect(*this, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
        SetPackedColor(255, 255, 255, 255);
        return;
    }
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    // The mixer writes the levels while this thread draws them: a relaxed copy.
    float levels[kVisualizerLevelCount];
    for (int i = 0; i < kVisualizerLevelCount; ++i) levels[i] = RelaxedLoad(g_VisualizerLevels[i]);
    m_VisualizerShader->SetFloatArray("waveform", kVisualizerLevelCount, levels);
    m_VisualizerShader->SetFloat("maxVisualizationValue", g_OutputPeak.load(std::memory_order_relaxed));
    // Must match the viewport below: a 1920 by 1080 window is shaded at 960 by 540, a quarter of
    // the pixels.
    m_VisualizerShader->SetVec2("screenSize", glm::vec2(W / 2.0f, H / 2.0f));
    glm::vec4 colour = ColorToVec4(FadedHighlightColor());
    // Dims the colour to a quarter and leaves alpha alone, so a red of 0.8 becomes 0.2.
    if (RelaxedLoad(m_LessFlashing)) colour = glm::vec4(colour.r / 4.0f, colour.g / 4.0f, colour.b / 4.0f, colour.a);
    m_VisualizerShader->SetVec4("color", colour);
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenStuff.m_VisFramebuffer));
    GL_CHECK(glViewport(0, 0, static_cast<GLsizei>(W / 2.0f), static_cast<GLsizei>(H / 2.0f)));
    GL_CHECK(glBindVertexArray(m_ScreenStuff.quadVAO));
    GL_CHECK(glDrawArrays(GL_TRIANGLES, 0, 6));
    // The target has to change before the copy, because a texture cannot be sampled reliably while
    // it is being drawn into. The viewport is still half size at this point and is reset for the
    // full-size copy.
    m_ScreenStuff.BindSceneTarget();
    SetSingleViewport();
    if (m_ScreenShader && m_ScreenShader->Bind()) {
        m_ScreenShader->SetInt("screenTexture", 0);
        GL_CHECK(glActiveTexture(GL_TEXTURE0));
        GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_ScreenStuff.m_VisTexture));
        // Remembered so that blending is switched back on afterwards only if it was on before.
        const GLboolean blending = glIsEnabled(GL_BLEND);
        GL_CHECK(glDisable(GL_BLEND));
        if (m_ScreenStuff.m_SceneOnWindow) {
            // The window has no bright output.
            GL_CHECK(glDrawArrays(GL_TRIANGLES, 0, 6));
        } else {
            // The copy is opaque and far below the bloom threshold: the bright output
            // under it is black. The copy program writes no bright colour, and drawn
            // to that output it left undefined values there (llvmpipe: whole tiles of
            // red or blue, which bloom showed), so that output is cleared and left out
            // of the copy's draw buffers (llvmpipe still reads and writes an output
            // that is only masked). The copy needs no blending.
            const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // Index 1 counts within the current draw buffer list, so this clear has to come before
            // the list is cut to one entry; afterwards it would reach nothing.
            GL_CHECK(glClearBufferfv(GL_COLOR, 1, black));
            const GLenum sceneOnly = GL_COLOR_ATTACHMENT0;
            const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
            GL_CHECK(glDrawBuffers(1, &sceneOnly));
            GL_CHECK(glDrawArrays(GL_TRIANGLES, 0, 6));
            // The draw buffer list belongs to the framebuffer and outlasts this method; without
            // this line later scene draws would lose their bright output.
            GL_CHECK(glDrawBuffers(2, both));
        }
        if (blending) GL_CHECK(glEnable(GL_BLEND));
    }
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glUseProgram(0));
}

// Builds one triangle strip across rect, which is in window pixels. Odd points stay on the middle
// line and even points are pushed away by the level, so the strip opens into spikes when there is
// sound and collapses to nothing in silence. The static strip is refilled on each call.
void Game::DrawWaveformLine(const ScreenRect& rect, float alpha) {
    static sf::VertexArray strip(sf::TriangleStrip, 70);
    // The clamp comes before the cast, since converting an out-of-range float to a byte is
    // undefined. An alpha of 0.5 gives 127.
    const sf::Color colour(255, 255, 255, static_cast<sf::Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    for (int i = 0; i < 70; ++i) {
        const float d = static_cast<float>(i) / 70.0f;
        float x = rect.x + rect.w * d;
        float y = rect.y + rect.h / 2.0f;
        if (i % 2 == 0) {
            // Fades the spikes out towards both ends: 0 at d = 0, 0.5 at d = 0.125, and 1 from
            // 0.25 to 0.75.
            const float weight = std::clamp((0.5f - std::fabs(d - 0.5f)) * 4.0f, 0.0f, 1.0f);
            // Point 2 has d = 0.0286 and reads level 117; the modulo keeps the index inside the
            // array if it holds fewer than 4096 levels.
            const float s = RelaxedLoad(g_VisualizerLevels[static_cast<int>(d * 4096.0f) % kVisualizerLevelCount]) * weight;
            // The push is sideways in fixed pixels but vertical in proportion to rect: s = 0.5 and
            // a height of 40 move the point 10 pixels left and 34 down.
            x += -20.0f * s;
            y += 1.7f * rect.h * s;
        }
        strip[static_cast<size_t>(i)].position = sf::Vector2f(x, y);
        strip[static_cast<size_t>(i)].color = colour;
    }
    m_ShapeModel->SetVertices(&strip[0], 70);
    m_ShapeModel->Draw(-1, kIdentityMatrix, GL_TRIANGLE_STRIP, true, 0.0f, 0.0f, 1.0f, false, nullptr);
}

void Game::DrawTitleLogo(float x, float y, float alpha, bool fullWidth) {
    // Offsets of the five lower texts from x, in fractions of the layout width.
    const float steps[5] = {0.061875f, 0.078125f, 0.091875f, 0.108125f, 0.124375f};
    m_TitleWordMarkTexts[0].Draw(x, y, alpha);
    for (int i = 0; i < 5; ++i) m_TitleWordMarkTexts[i + 1].Draw(x + steps[i], y + 0.042f, alpha);
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(m_LayoutWidth.load(std::memory_order_relaxed));
    // The texts take layout fractions, but the lines and the waveform need window pixels, so the
    // layout's left edge is worked out for them.
    const float left = static_cast<float>(static_cast<int>(W / 2.0f - U / 2.0f));
    SetPackedColor(255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    const float lineY = (y + 0.036f) * H;
    const float x1 = left + x * U;
    DrawLineOnWindow(*this, x1, lineY, x1 + 0.035625f * U, lineY, 1.0f, false, nullptr);
    const float x2 = left + (x + 0.044375f) * U;
    // With fullWidth the line runs to the window's right edge, past the layout. Otherwise, at U =
    // 1600, the first line covers 0 to 57 pixels from the logo's left and this one 71 to 224.
    DrawLineOnWindow(*this, x2, lineY, fullWidth ? W : x2 + 0.095625f * U, lineY, 1.0f, false, nullptr);
    SetPackedColor(255, 255, 255, 255);
    // The waveform is 0.055625 of the layout wide, so it ends before the first lower text at
    // 0.061875.
    DrawWaveformLine({x1, (y + 0.039f) * H, 0.055625f * U, 0.037f * H}, alpha);
}
