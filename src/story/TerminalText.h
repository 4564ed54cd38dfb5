#pragma once
#include <cstdint>
#include <string>

#include "story/TeletypeText.h"

class FontInfo;

// One entry of the terminal screens' list: a line of text typed out by its
// teletype text (pictures and models come with the story screens). The list
// stacks the entries and sets each one's vertical position before drawing it.
class TerminalText {
public:
    // A text entry whose teletype text the owner styles and starts.
    TerminalText();
    // A text entry typed at the default speed in `font` (mode 1).
    TerminalText(const std::string& text, FontInfo* font, float size);
    virtual ~TerminalText() = default;

    // The entry's height in window heights: 0.04 for a text.
    virtual float GetFade() const;
    // Render thread: advances the reveal and draws the typed part at (m_X, m_Y).
    virtual void Draw();
    bool IsFinished() const { return m_Teletype.IsFinished(); }

    // Under the Game's terminal-list mutex: true when the list is empty, else
    // whether its first entry (the newest) is fully typed.
    static bool IsFrontFinished();

    // Not empty for a text entry.
    std::string m_Kind = "text";
    std::string m_String;
    TeletypeText m_Teletype;
    float m_X = 0.05f;
    float m_Y = 0.0f;
};
