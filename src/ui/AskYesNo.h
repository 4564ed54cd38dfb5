#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "graphics/RenderText.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/UIBase.h"

// A modal question with YES and NO. Ask opens it on top of the focus stack; the
// first answer closes it and calls the callback once (after the dialog has left
// the stack, so the callback may open another dialog).
class AskYesNo : public UIBase {
public:
    AskYesNo();
    ~AskYesNo() override;

    void Ask(std::string question, std::function<void(bool)> onAnswer, bool yesSelected);
    bool IsOpen() const { return m_Open.load(std::memory_order_relaxed); }

    void HandleInput() override;
    void Draw() override;

    // The plain callback of both commands; the context is the dialog.
    static void Answer(void* context);

    Menu m_Menu{0.028f, 1};
    MenuCommand m_YesCommand;
    MenuCommand m_NoCommand;
    RenderText m_QuestionText;
    std::function<void(bool)> m_OnAnswer;
    std::atomic<bool> m_Open{false};
};
