#pragma once
#include <cstdint>
#include <string>

#include "graphics/RenderText.h"

class FontInfo;

// One entry of the terminal screens' list: a line of text for now (pictures,
// models and the teletype reveal come with the story screens). The list stacks
// the entries and sets each one's vertical position before drawing it.
class TerminalText {
public:
    TerminalText(const std::string& text, FontInfo* font, float size);
    virtual ~TerminalText() = default;

    // The entry's height in window heights: 0.04 for a text.
    virtual float GetFade() const;
    // Render thread: the whole text at (m_X, m_Y).
    virtual void Draw();

    std::string m_String;
    RenderText m_Text;
    float m_X = 0.05f;
    float m_Y = 0.0f;
};
