#include "story/TerminalText.h"

#include <mutex>

#include "core/Game.h"

TerminalText::TerminalText() = default;

TerminalText::TerminalText(const std::string& text, FontInfo* font, float size) : m_String(text) {
    m_Teletype.m_Font = font;
    m_Teletype.m_Size = size;
    m_Teletype.m_ScreenMode = 1;
    m_Teletype.Start(text);
    m_Teletype.SetSpeed(-1);
}

float TerminalText::GetFade() const { return 0.04f; }

void TerminalText::Draw() {
    m_Teletype.m_OriginX = m_X;
    m_Teletype.m_OriginY = m_Y;
    m_Teletype.Update();
}

bool TerminalText::IsFrontFinished() {
    Game* game = Game::Get();
    if (!game) return true;
    std::lock_guard<std::mutex> lock(game->m_TerminalTextMutex);
    return game->m_TerminalTexts.empty() || game->m_TerminalTexts.front()->IsFinished();
}
