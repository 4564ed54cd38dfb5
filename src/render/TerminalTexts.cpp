// The terminal screens' text list and the monitor room of the credits screen.
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>

#include "core/Game.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "story/TerminalText.h"

void Game::AddTerminalText(std::unique_ptr<TerminalText> text) {
    // A null entry is dropped, so the loops over the list can dereference without a check.
    if (!text) return;
    std::lock_guard<std::mutex> lock(m_TerminalTextMutex);
    // The newest entry stands first: story and credits read the front.
    m_TerminalTexts.insert(m_TerminalTexts.begin(), std::move(text));
}

void Game::ClearTerminalTexts() {
    // Declared outside the locked block, so the texts are destroyed after the mutex is released
    // and other threads wait only for the swap.
    std::vector<std::unique_ptr<TerminalText>> gone;
    {
        std::lock_guard<std::mutex> lock(m_TerminalTextMutex);
        gone.swap(m_TerminalTexts);
    }
}

void Game::UpdateTerminalTexts() {
    // Held through every Draw call; the mutex is not recursive, so an entry's Draw must not add or
    // clear texts.
    std::lock_guard<std::mutex> lock(m_TerminalTextMutex);
    // From the newest, drawn lowest, up to the oldest at the top.
    float y = 1.0f;
    for (auto& entry : m_TerminalTexts) {
        // Each entry's fade shifts itself and all older ones: fades of 0.05 and 0.1 put the newest
        // at 0.95 and the next at 0.85.
        y -= entry->GetFade();
        entry->m_Y = y;
        entry->Draw();
    }
}

// Tries the cheapest path first: the kept whole picture on black, then the kept room layer, then
// the models drawn live. Each falls through to the next when the cache refuses, and every path
// ends with the depth test off.
void Game::DrawTerminalRoom(bool onBlack, const glm::vec3& lookOffset, bool glowingScreens) {
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    {
        std::lock_guard<std::mutex> viewLock(m_ViewMutex);
        // A height of zero falls back to an aspect ratio of 1 instead of dividing by it.
        m_ViewTransform.m_ProjectionMatrix = glm::perspective(0.855211f, H > 0.0f ? W / H : 1.0f, 0.1f, 5000.0f);
    }
    SetViewFromTarget(glm::vec3(0.0f, 0.63967f, 1.8f), glm::vec3(0.0f, 0.3136f, 0.0f) + lookOffset);
    m_ViewTransform.ResetModelMatrix();
    ScreenStuff& stuff = m_ScreenStuff;
    Model* screens[3] = {&stuff.m_TerminalScreenModel, &stuff.m_TerminalScreenUpperLeftModel,
                         &stuff.m_TerminalScreenLowerLeftModel};
    // The room itself stands still: from its own target while nothing it shows changes.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    float edgy = m_EdgyDarkness;
    int edgyBits = 0;
    // The key holds integers, so the float's bits are copied: a plain conversion would turn 0.2
    // and 0.7 both into 0 and miss the change.
    std::memcpy(&edgyBits, &edgy, sizeof edgyBits);
    // An absent bitmap or texture counts as 0, so one that appears later changes the key.
    const auto textureOf = [](const std::unique_ptr<Bitmap>& bitmap) -> long long {
        return bitmap && bitmap->m_Texture ? bitmap->m_Texture->getNativeHandle() : 0;
    };
    // Whatever alters the still picture has to be in here, or a stale one stays on show. The
    // screens' textures are left out because the screens are drawn live. Two vertex array names
    // share one slot: 3 and 7 give 3 x 65536 + 7 = 196615, distinct while the second stays below
    // 65536.
    const TerminalRoomCache::Key key = {viewport[0], viewport[1], viewport[2], viewport[3],
                                        static_cast<long long>(W), static_cast<long long>(H), edgyBits,
                                        stuff.m_CubeMapTextureID[UseSecondCubeMap() ? 1 : 0],
                                        stuff.m_TerminalRoomModel.m_VAO, stuff.m_TerminalSurroundModel.m_VAO,
                                        screens[0]->m_VAO, static_cast<long long>(screens[1]->m_VAO) * 65536 + screens[2]->m_VAO,
                                        textureOf(m_GrainBitmap), textureOf(m_VignetteBitmap)};
    // Serves both the visible draw and the cache's depth and stencil pass, so both cover the same
    // pixels.
    const auto drawScreens = [&] {
        for (int i = 0; i < 3; ++i) {
            const int texture = static_cast<int>(stuff.m_TerminalTexture[i]);
            screens[i]->Draw(texture, nullptr, 0, 0, 1.0f, glowingScreens ? texture : 0);
        }
    };
    const auto drawRoom = [&] {
        stuff.m_TerminalRoomModel.Draw();
        stuff.m_TerminalSurroundModel.Draw();
    };
    const auto drawOverlays = [&] {
        if (m_GrainBitmap) m_GrainBitmap->Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.4f, 0, 3);
        if (m_VignetteBitmap) m_VignetteBitmap->Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.4f, 0, 3);
    };
    // The kept pictures are the room seen from its rest: a camera looking about draws it live.
    const bool atRest = lookOffset == glm::vec3(0.0f);
    if (onBlack) {
        if (atRest && stuff.m_TerminalRoomCache.DrawOnBlack(key, stuff.m_Width, stuff.m_Height, stuff.quadVAO, drawScreens,
                                                  drawRoom, drawOverlays))
            return;
        // What lies beneath is black, whatever the frame held.
        GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        // Colour alone is cleared, and the caller's clear colour is put back afterwards.
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT));
        GL_CHECK(glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]));
    }
    // The screens come first on either path: the layer is blended over them, and live models are
    // depth-tested against them.
    drawScreens();
    if (!atRest || !stuff.m_TerminalRoomCache.Draw(key, stuff.m_Width, stuff.m_Height, stuff.quadVAO, drawScreens,
                                                   drawRoom))
        drawRoom();
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    drawOverlays();
}
