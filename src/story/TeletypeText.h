#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/RenderText.h"

class FontInfo;

// A markup word of a teletype text: "<name>" or "<name:argument>".
struct TeletypeTag {
    enum Kind : int32_t { None = 0, SetSpeed = 1, Sound = 2, Pause = 3 };
    int32_t m_Kind = None;
    // The argument's leading number; -1 without an argument.
    int32_t m_Value = -1;
    std::string m_Argument;
};

// One word of a laid-out text and the part of it shown so far.
struct TeletypeWord {
    std::string m_Word;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_Width = 0.0f;
    float m_Size = 0.0f;
    size_t m_Shown = 0;
    RenderText m_ShownText;
    bool m_IsTag = false;
    TeletypeTag m_Tag;
};

// A text revealed one character at a time at a rate in characters per second.
// The owner sets the style fields, calls Start with a text and SetSpeed right
// after (main thread), then Update once per drawn frame (render thread), which
// lays the text out, advances the reveal and draws the revealed words. Markup
// words ("<setspeed:n>", "<pause:ms>", "<shortpause>", "<sound:dataSurge>") are
// hidden and act when the reveal reaches them.
class TeletypeText {
public:
    void Start(const std::string& text);
    // -1: the default speed. The reveal goes on from what is shown at the new rate.
    void SetSpeed(int charactersPerSecond);
    // The speed that -1 and an argument-less "<setspeed>" stand for.
    void SetDefaultSpeed(int charactersPerSecond);
    // Font and colour of the next layout and the typing sounds' bus and rate,
    // for owners that restyle a text the render thread may be typing (the
    // dialog box's speakers).
    void SetStyle(FontInfo* font, uint32_t color, int soundBus, float soundRate);
    // A typing sound by its effect name; one of them sounds for every other
    // character revealed.
    void AddSound(const std::string& effectName);
    void Update();
    bool IsFinished() const { return m_Finished.load(std::memory_order_relaxed); }
    // No words and nothing waiting for layout.
    bool IsIdle() const;
    int32_t Revealed() const { return m_Revealed.load(std::memory_order_relaxed); }
    // Largest bottom edge of the laid-out words (render thread's layout).
    float TextHeight() const { return m_TextHeight.load(std::memory_order_relaxed); }
    // The words of a text as the layout splits it: at every blank, keeping the
    // empty words two blanks in a row make.
    static std::vector<std::string> SplitAtBlanks(const std::string& text);
    // Whether a word is markup, and what it does.
    static bool IsTagWord(const std::string& word);
    static TeletypeTag ParseTag(const std::string& word);

    // Render thread's, from the layout on.
    std::vector<std::unique_ptr<TeletypeWord>> m_Words;
    std::atomic<float> m_TextHeight{0.0f};
    // Style: written by the owner before Start (origin and wrap width also
    // before each Update on the render thread).
    float m_OriginX = 0.0f;
    float m_OriginY = 0.0f;
    float m_WrapWidth = 1.0f;
    float m_BoxHeight = 1.0f;
    int m_ScreenMode = 2;
    // None: the Game's second Rajdhani-Bold font.
    FontInfo* m_Font = nullptr;
    float m_Size = 0.1f;
    float m_LineHeight = 0.1f;
    // 0xAABBGGRR: red in the lowest byte.
    uint32_t m_Color = 0xFFFFFFFFu;
    int m_SoundBus = 0;
    float m_SoundRate = 1.0f;

private:
    // Lays out the text in that font and colour (render thread).
    void Layout(const std::string& text, FontInfo* font, uint32_t color);
    // Under m_Mutex.
    void RunTag(const TeletypeTag& tag, int32_t now);
    void PlayTypingSound();

    // Guards the hand-over from the main thread: the text, the pending flags and
    // the reveal's clock, speed and count, which both threads set.
    mutable std::mutex m_Mutex;
    std::string m_Text;
    bool m_StartPending = false;
    bool m_ClearPending = false;
    bool m_LeadingTagPending = true;
    int32_t m_LayoutTime = 0;
    int32_t m_RevealStart = 0;
    int32_t m_RevealBase = 0;
    int32_t m_Speed = 80;
    int32_t m_DefaultSpeed = 80;
    bool m_Paused = false;
    int32_t m_PauseStart = 0;
    int32_t m_PauseLength = 0;
    std::atomic<int32_t> m_Revealed{0};
    // Read on the main thread through the terminal list and the dialog box.
    std::atomic<bool> m_Finished{false};
    // The render thread's copy: empty between layouts.
    std::atomic<bool> m_HasWords{false};
    std::vector<std::string> m_TypingSounds;

    friend class TeletypeTextTestAccess;
};

// The text without its markup words, each kept word followed by one blank.
std::string StripTeletypeTags(const std::string& text);
