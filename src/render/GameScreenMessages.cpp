// The render thread's side of the on-screen messages.
#include <GL/glew.h>

#include <memory>
#include <vector>

#include "render/GameScreenMessages.h"

#include "core/Game.h"
#include "graphics/GlCheck.h"
#include "graphics/SFMLModel.h"
#include "graphics/TextPlacement.h"

namespace {
constexpr int32_t kMessageLifeMs = 10000;
constexpr float kMessageSize = 0.015f;
constexpr float kMessageLeft = 0.031f;
// Lines this far above the window's top draw no pixel (a margin for tall glyphs).
constexpr float kOffTopLines = 4.0f;

// The shown lines as one vertex list in window pixels, placed line by line as
// each text's own draw would place it, and drawn in one call: a flood of
// messages would otherwise be a draw call and its state changes per line. The
// list is only rebuilt when the lines or the window change.
struct ScreenMessageBatch {
    const Game* owner = nullptr;
    std::unique_ptr<SFMLModel> model;
    std::vector<sf::Vertex> vertices;
    platform::GlyphPage page;
    const ScreenMessage* newest = nullptr;
    const ScreenMessage* oldest = nullptr;
    size_t lines = 0;
    int generation = -1;
    int width = -1, height = -1, layoutWidth = -1;
};

// Render thread only; it outlives every Game, so it never runs at exit.
ScreenMessageBatch& MessageBatch() {
    static ScreenMessageBatch* batch = new ScreenMessageBatch();
    return *batch;
}

void ForgetMessageBatch(ScreenMessageBatch& batch, bool contextGone) {
    // Another game's names belong to a context that is gone: nothing to delete.
    if (batch.model && contextGone) batch.model->m_VAO = batch.model->m_VBO = -1;
    batch.model.reset();
    batch.vertices.clear();
    batch.newest = batch.oldest = nullptr;
    batch.lines = 0;
}

}  // namespace

void Game::DrawScreenMessages() {
    SetSingleViewport();
    for (std::unique_ptr<ScreenMessage> message; m_ScreenMessages.try_dequeue(message);)
        m_ShownScreenMessages.push_back(std::move(message));

    const int32_t now = GetClockMilliseconds();
    std::erase_if(m_ShownScreenMessages, [now](const std::unique_ptr<ScreenMessage>& message) {
        return now - message->postedMs > kMessageLifeMs;
    });

    if (!m_Window) return;
    DrawShownScreenMessages(*this);
}

void DrawShownScreenMessages(Game& game) {
    std::vector<std::unique_ptr<ScreenMessage>>& shown = game.m_ShownScreenMessages;
    ScreenMessageBatch& batch = MessageBatch();
    if (batch.owner != &game) {
        ForgetMessageBatch(batch, batch.owner != nullptr);
        batch.owner = &game;
    }
    // Newest at the bottom, each older one a line higher; lines wholly above
    // the window are left out.
    size_t lines = 0;
    for (float y = 1.0f - kMessageSize; lines < shown.size() && y >= -kOffTopLines * kMessageSize;
         y -= kMessageSize)
        ++lines;
    if (lines == 0) return;
    const ScreenMessage* newest = shown.back().get();
    const ScreenMessage* oldest = shown[shown.size() - lines].get();
    const int generation = game.m_WindowSizeGeneration.load(std::memory_order_relaxed);
    const int width = game.m_windowWidth.load(std::memory_order_relaxed);
    const int height = game.m_windowHeight.load(std::memory_order_relaxed);
    const int layoutWidth = game.m_LayoutWidth.load(std::memory_order_relaxed);
    const bool same = batch.model && batch.newest == newest && batch.oldest == oldest && batch.lines == lines &&
                      batch.generation == generation && batch.width == width && batch.height == height &&
                      batch.layoutWidth == layoutWidth;
    if (!same) {
        batch.vertices.clear();
        batch.page = {};
        bool shareable = true;
        float y = 1.0f;
        for (size_t i = 0; i < lines; ++i) {
            ScreenMessage& message = *shown[shown.size() - 1 - i];
            if (!message.laidOut) {
                message.displayText.SetFont(&game.m_FontVT323, kMessageSize, 1);
                message.displayText.SetString(message.text);
                message.laidOut = true;
            }
            y -= kMessageSize;
            const TextPlacement placed = PlaceRenderText(message.displayText, kMessageLeft, y);
            if (!placed.drawable) continue;
            if (batch.page.handle == 0) batch.page = placed.page;
            // One call needs one glyph page and the same bloom choice.
            shareable = shareable && placed.page.handle == batch.page.handle &&
                        placed.page.width == batch.page.width && placed.page.height == batch.page.height &&
                        !message.displayText.m_DoBloom;
            const sf::Transform& transform = message.displayText.m_Text.getTransform();
            for (sf::Vertex vertex : message.displayText.m_Text.Vertices()) {
                vertex.position = transform.transformPoint(vertex.position);
                batch.vertices.push_back(vertex);
            }
        }
        if (!shareable) {
            // Not one page: each line draws on its own.
            ForgetMessageBatch(batch, false);
            float lineY = 1.0f;
            for (size_t i = 0; i < lines; ++i) {
                lineY -= kMessageSize;
                shown[shown.size() - 1 - i]->displayText.Draw(kMessageLeft, lineY, 1.0f);
            }
            return;
        }
        if (!batch.model) batch.model = std::make_unique<SFMLModel>();
        batch.model->SetVertices(batch.vertices.data(), static_cast<int>(batch.vertices.size()));
        batch.newest = newest;
        batch.oldest = oldest;
        batch.lines = lines;
        batch.generation = generation;
        batch.width = width;
        batch.height = height;
        batch.layoutWidth = layoutWidth;
    }
    if (batch.vertices.empty()) return;
    static const sf::Transform kPlaced;
    GL_CHECK(glDisable(GL_CULL_FACE));
    batch.model->Draw(static_cast<int>(batch.page.handle), kPlaced.getMatrix(), GL_TRIANGLES, true,
                      static_cast<float>(batch.page.width), static_cast<float>(batch.page.height), 1.0f, false,
                      nullptr);
}

void ForgetScreenMessageBatch(const Game& game) {
    ScreenMessageBatch& batch = MessageBatch();
    if (batch.owner != &game) return;
    ForgetMessageBatch(batch, true);
    batch.owner = nullptr;
}

void Game::FreeScreenMessages() {
    for (std::unique_ptr<ScreenMessage> message; m_ScreenMessages.try_dequeue(message);) {
    }
    m_ShownScreenMessages.clear();
    // The render thread's context still lives here.
    ScreenMessageBatch& batch = MessageBatch();
    if (batch.owner == this) {
        ForgetMessageBatch(batch, false);
        batch.owner = nullptr;
    }
}
