#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "ui/Screen.h"

// The credits: lines typed one after another onto the terminal screens of the
// monitor room. Any confirm or back input returns to the title after a
// half-second fade.
class CreditsScreen : public Screen {
public:
    // Characters per second of the typing.
    static constexpr int kTypingSpeed = 60;
    // Input is ignored this long after arrival; the fade-out lasts as long.
    static constexpr int32_t kFadeMs = 500;

    CreditsScreen() = default;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "CreditsScreen"; }

    // The 25 lines, empty lines included.
    static std::vector<std::string> CreditLines();
    // Render thread: starts the next line once the newest one is typed.
    void TypeNextLine();

    // Game-clock ms; -1 while none. The render thread reads both.
    std::atomic<int32_t> m_ExitTime{-1};
    std::atomic<int32_t> m_SetUpTime{-1};
    Bitmap m_Picture;
    // Written by the render thread only.
    std::atomic<int32_t> m_NextLine{0};
    std::vector<std::string> m_Lines;
    // Render thread only: ScreenStuff::m_TargetsMade when the terminal screen
    // was last drawn with every line typed (it stays as it is from then on); -1 before.
    int m_StillTerminalTargets = -1;
};
