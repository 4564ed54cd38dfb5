#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "story/DialogLineFlags.h"
#include "story/TeletypeText.h"

class Bitmap;
class FontInfo;
struct RigAppearance;

// One entry of the terminal screens' list: a line typed by its teletype text,
// or a rig model or picture that grows in. The list stacks the entries and sets
// each one's vertical position before drawing it.
class TerminalText : public DialogLineFlags {
public:
    // A text entry whose teletype text the owner styles and starts; it types
    // with the Game's two digital typing sounds.
    TerminalText();
    // A text entry typed at the default speed in `font` (mode 1).
    TerminalText(const std::string& text, FontInfo* font, float size);
    virtual ~TerminalText();

    // The entry's height in the list: 0.04 for a text; a model or picture grows
    // from 0 to 0.4 over its first second; anything else takes none.
    virtual float GetFade() const;
    // Render thread: types and draws a text at (m_X, m_Y); draws a model or a
    // picture at y. Sets done once the text is typed or the growth is full.
    virtual void Draw();
    bool IsFinished() const { return m_Teletype.IsFinished(); }
    // Without a model or a picture an entry is a line of text (an empty one too).
    bool IsTextMessage() const { return !m_Model && !m_Image; }

    // Under the Game's terminal-list mutex: true when the list is empty, else
    // whether its first entry (the newest) is fully typed.
    static bool IsFrontFinished();

    int32_t m_Created = 0;
    std::string m_String;
    TeletypeText m_Teletype;
    // Shown turning when set (the Ruzezi rig).
    const RigAppearance* m_Model = nullptr;
    std::shared_ptr<Bitmap> m_Image;
    float m_X = 0.05f;
    float m_Y = 0.0f;

private:
    void DrawModel();
    void DrawImage();
};
