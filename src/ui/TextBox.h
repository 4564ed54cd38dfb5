#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "graphics/RenderText.h"
#include "ui/UIBase.h"

// One-line text entry, edited from the keyboard and narrated character by
// character so it can be used without seeing it. Characters come from the fixed
// US table (KeyToChar), one byte per character. The owner sets the text's font and
// calls HandleInput only while the box should edit.
class TextBox : public UIBase {
public:
    TextBox() = default;

    // The cursor stays where it was, clamped to the new length.
    void SetText(const std::string& text);
    std::string GetText() const;
    int32_t GetCursor() const { return m_Cursor.load(std::memory_order_relaxed); }
    void SetCursor(int32_t cursor);

    void HandleInput() override;
    void Draw() override;

    // The text as drawn; the owner chooses font, size and scale mode.
    RenderText m_TextRender;

protected:
    // The render thread reads text and cursor while the main thread edits.
    mutable std::mutex m_TextMutex;
    std::string m_Text;
    std::atomic<int32_t> m_Cursor{0};

private:
    void Insert(const std::string& piece);
    void Erase(size_t at);
};
