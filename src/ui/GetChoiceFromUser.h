#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/UIBase.h"

// A modal titled list of choices, with an optional "Cancel" row. The answer is
// the chosen index in the list given to Open, or nothing when cancelled.
class GetChoiceFromUser : public UIBase {
public:
    GetChoiceFromUser();
    ~GetChoiceFromUser() override;

    void Open(std::string title, const std::vector<std::string>& choices, int selected, bool allowCancel,
              std::function<void(std::optional<int>)> onResult);
    bool IsOpen() const { return m_Open.load(std::memory_order_relaxed); }

    void HandleInput() override;
    void Draw() override;

    // The plain callback of every row; the context is the dialog.
    static void Finish(void* context);

    Menu m_Menu{0.028f, 1};
    // Made by the last Open.
    std::vector<std::unique_ptr<MenuCommand>> m_Commands;
    RenderText m_TitleText;
    std::function<void(std::optional<int>)> m_OnResult;
    std::atomic<bool> m_Open{false};
    bool m_CancelAllowed = true;
    int32_t m_CancelIndex = 0;
    // The key or button that opened the dialog does not also choose.
    bool m_SkipNextInput = false;
};
