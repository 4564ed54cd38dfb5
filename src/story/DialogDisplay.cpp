#include "story/DialogDisplay.h"

#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"

DialogDisplay::DialogDisplay() = default;

// Deleted with its dialog box on the render thread, which owns the texts.
DialogDisplay::~DialogDisplay() = default;

void DialogDisplay::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    const ScreenRect layout = GetRect();
    const ScreenRect pixels = MakeScreenRectFromRect(m_ScaleMode, layout);
    game->SetPackedColor(0, 0, 0, 170);
    DrawFilledRect(*game, nullptr, pixels);
    if (!m_NameText) {
        m_NameText = std::make_unique<RenderText>(&game->m_FontRajdhaniBold, 0.035f, 0);
        m_BodyText = std::make_unique<RenderText>(&game->m_FontRajdhaniRegular, 0.03f, 0);
    }
    m_NameText->SetString(m_DisplayName);
    m_BodyText->SetString(m_Text);
    const float height = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const float inset = height * 0.01f;
    m_NameText->Draw(pixels.x + inset, pixels.y + inset, 1.0f);
    m_BodyText->Draw(pixels.x + inset, pixels.y + inset + height * 0.05f, 1.0f);
    game->SetPackedColor(255, 255, 255, 255);
}
