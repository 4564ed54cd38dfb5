#include "story/TerminalText.h"

TerminalText::TerminalText(const std::string& text, FontInfo* font, float size) : m_String(text) {
    m_Text.SetFont(font, size, 1);
    m_Text.SetString(text);
}

float TerminalText::GetFade() const { return 0.04f; }

void TerminalText::Draw() { m_Text.Draw(m_X, m_Y, 1.0f); }
