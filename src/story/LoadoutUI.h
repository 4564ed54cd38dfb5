#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/RenderText.h"
#include "story/EquipmentMenuItem.h"
#include "story/LoadoutMenuCommand.h"
#include "story/PointAllocationMenuItem.h"
#include "story/PointsRemainingMenuItem.h"
#include "story/RigSelectionMenuItem.h"
#include "ui/AskYesNo.h"
#include "ui/ColorPicker.h"
#include "ui/Menu.h"
#include "ui/UIBase.h"
#include "ui/UIButton.h"

// The upgrades panel of one player: items bought, upgraded and equipped, stat
// points bought and spread, and in its appearance view the rig skin and its
// colours. Its owner screen sets it up, opens and closes it and draws it while
// it is open. Input, purchases and equipping run on the main thread; the render
// thread draws it and reads the flags below without a lock.
class LoadoutUI : public UIBase {
public:
    LoadoutUI();
    ~LoadoutUI() override;

    void SetUp() override;
    void HandleInput() override;
    void Draw() override;

    void Open();
    // In the appearance view: saves the colours and goes back to the stats view.
    void Close();
    bool IsOpen() const { return m_Open.load(std::memory_order_relaxed); }
    bool IsInAppearanceView() const { return m_AppearanceView.load(std::memory_order_relaxed); }
    bool IsColorPickerOpen() const { return m_ColorPickerOpen.load(std::memory_order_relaxed); }

    // Rebuilds the appearance view's rows for the player's selected rig.
    void BuildColorMenu();
    // The panel a widget sits in (through its parents), or null.
    static LoadoutUI* Owning(const UIBase* widget);
    // The panel's rectangle (window heights from the 16:10 area's left edge).
    ScreenRect PanelRect() const;
    // Slots 0..3 the current campaign lets the loadout use.
    static int UsableSlotMask();

    RenderText m_AppearanceCaption;
    RenderText m_StatsCaption;
    RenderText m_ColorsCaption;
    Menu m_StatsMenu{0.05f, 2};
    RigSelectionMenuItem m_RigRow;
    PointAllocationMenuItem m_StatRows[4];
    PointsRemainingMenuItem m_PointsRow;
    EquipmentMenuItem m_EquipmentRows[4];
    Menu m_AppearanceMenu{0.05f, 2};
    RigSelectionMenuItem m_AppearanceRigRow;
    // Rebuilt under m_AppearanceMenu's lock.
    std::vector<std::unique_ptr<LoadoutMenuCommand>> m_ColorCommands;
    UIButton m_BackButton;
    std::atomic<bool> m_ColorPickerOpen{false};
    ColorPicker m_ColorPicker{0.02f, 2};
    int32_t m_Player = 0;
    AskYesNo m_AskYesNo;
    // Player 1's panel points at player 2's.
    LoadoutUI* m_Partner = nullptr;
    std::atomic<bool> m_Open{false};
    std::atomic<bool> m_AppearanceView{false};

private:
    void OpenColorPicker(int part);
    void OnColorChanged(uint32_t color);
    void OnColorPickerClosed(ColorPicker::CloseBehavior behavior);
    // The part the picker edits: the appearance row selected, counted from the first colour row.
    int EditedPart() const;
};
