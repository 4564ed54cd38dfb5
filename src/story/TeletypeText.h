#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/RenderText.h"

class FontInfo;

// One word of a laid-out text and the part of it shown so far.
struct TeletypeWord {
    std::string m_Word;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_Width = 0.0f;
    size_t m_Shown = 0;
    RenderText m_ShownText;
};

// A text revealed one character at a time at a rate in characters per second.
// The owner sets the style fields, calls Start with a text and SetSpeed right
// after, then Update once per drawn frame (render thread), which lays the text
// out, advances the reveal and draws the revealed words.
class TeletypeText {
public:
    void Start(const std::string& text);
    // -1: the default speed. The reveal goes on from what is shown at the new rate.
    void SetSpeed(int charactersPerSecond);
    void Update();
    bool IsFinished() const { return m_Finished.load(std::memory_order_relaxed); }
    // No words and nothing waiting for layout.
    bool IsIdle() const { return m_Words.empty() && !m_StartPending; }
    int32_t Revealed() const { return m_Revealed; }
    // The words of a text as the layout splits it: at every blank, keeping the
    // empty words two blanks in a row make.
    static std::vector<std::string> SplitAtBlanks(const std::string& text);

    std::string m_Text;
    std::vector<std::unique_ptr<TeletypeWord>> m_Words;
    bool m_StartPending = false;
    bool m_ClearPending = false;
    float m_TextHeight = 0.0f;
    int32_t m_RevealStart = 0;
    int32_t m_RevealBase = 0;
    int32_t m_Speed = 80;
    int32_t m_DefaultSpeed = 80;
    int32_t m_Revealed = 0;
    // Read on the main thread through the terminal list.
    std::atomic<bool> m_Finished{false};
    float m_OriginX = 0.0f;
    float m_OriginY = 0.0f;
    float m_WrapWidth = 1.0f;
    int m_ScreenMode = 2;
    // None: the Game's second Rajdhani-Bold font.
    FontInfo* m_Font = nullptr;
    float m_Size = 0.1f;
    float m_LineHeight = 0.1f;
    // 0xAABBGGRR: red in the lowest byte.
    uint32_t m_Color = 0xFFFFFFFFu;

private:
    void Layout();
    FontInfo* Font() const;
};
