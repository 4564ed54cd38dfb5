#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "graphics/RenderText.h"
#include "ui/TextBox.h"
#include "ui/UIBase.h"

// A modal prompt with a one-line text box. Return accepts, Escape cancels; both
// hand the text to the callback. Pad buttons do neither: the text is typed.
class GetTextFromUser : public UIBase {
public:
    GetTextFromUser();
    ~GetTextFromUser() override;

    void Open(std::string prompt, std::function<void(std::string, bool)> onResult, std::string currentValue);
    bool IsOpen() const { return m_Open.load(std::memory_order_relaxed); }

    void HandleInput() override;
    void Draw() override;

    TextBox m_TextBox;
    RenderText m_PromptText;
    std::function<void(std::string, bool)> m_OnResult;
    std::atomic<bool> m_Open{false};
    // The key that opened the dialog does not also type.
    bool m_SkipNextInput = false;

private:
    void Finish(bool accepted);
};
