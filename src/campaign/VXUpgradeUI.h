#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/GetChoiceFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/UIBase.h"

class VelmoraDiveCampaign;

// The screen between two roguelike runs: the five upgrade loadout slots, each
// taking an owned grid upgrade, and "exit", which starts the next run. Modal
// over the mission screen; drawn by the campaign's overlay on the render thread.
class VXUpgradeUI : public UIBase {
public:
    static constexpr int kSlots = 5;

    VXUpgradeUI();
    ~VXUpgradeUI() override;

    void SetUp() override;
    // Only while the panel is the top of the modal focus stack.
    void HandleInput() override;
    // Render thread; only while the panel is anywhere on the focus stack.
    void Draw() override;
    // The five slot rows and "exit", relabelled, as one change to the drawing.
    void Rebuild();
    // The owned upgrades still free for a slot, then "NONE".
    void OpenSlotChoice(int slot);
    // The rows' labels in order (what the menu draws and speaks).
    std::vector<std::string> Labels();

    VelmoraDiveCampaign* m_Owner = nullptr;
    Menu m_Menu{0.05f, 1};
    MenuCommand m_ExitCommand;
    MenuCommand m_SlotCommands[kSlots];
    RenderText m_Title;
    GetChoiceFromUser m_ChoiceDialog;
    // An answer of the choice dialog renews the labels at the next input frame.
    std::atomic<bool> m_RebuildDue{false};
    std::function<void()> m_ExitHook;
};
