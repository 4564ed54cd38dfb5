#include "campaign/VXUpgradeUI.h"

#include <mutex>

#include "campaign/VelmoraDiveCampaign.h"
#include "core/Game.h"
#include "graphics/Draw2D.h"

VXUpgradeUI::VXUpgradeUI() { m_Menu.m_Parent = this; }

VXUpgradeUI::~VXUpgradeUI() {
    SetModalFocus(this, false);
    m_Menu.Clear();
}

void VXUpgradeUI::SetUp() {
    Rebuild();
    Game* game = Game::Get();
    // The second Rajdhani-Bold is the game's label font.
    m_Title.SetFont(game ? &game->m_FontRajdhaniBold2 : nullptr, 0.05f, 2);
    m_Title.SetString("sequence upgrades menu");
}

void VXUpgradeUI::Rebuild() {
    // The render thread draws the rows under this lock: it is held across the
    // clear and every re-add, so no frame shows a half-built menu or a label
    // changing under it. Only the menu's own calls run inside; the rows'
    // actions (the exit hook takes the mission-list lock) run later, outside.
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
    for (int i = 0; i < kSlots; ++i) {
        const int kind = m_Owner ? m_Owner->m_UpgradeLoadout[i] : 0;
        const char* name = kind >= 0 && kind < Upgrade_Count ? kUpgradeKindNames[kind].display : "None";
        m_SlotCommands[i].InitAndAdd(&m_Menu, "SLOT " + std::to_string(i + 1) + ": " + name, "", KeyBinding{},
                                     [this, i] { OpenSlotChoice(i); });
    }
    m_ExitCommand.InitAndAdd(&m_Menu, "exit", "", KeyBinding{}, [this] {
        if (m_ExitHook) m_ExitHook();
        SetModalFocus(this, false);
    });
}

std::vector<std::string> VXUpgradeUI::Labels() {
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    std::vector<std::string> labels;
    for (const MenuItem* item : m_Menu.m_Items) labels.push_back(item->GetLabel());
    return labels;
}

void VXUpgradeUI::HandleInput() {
    if (GetModalFocus() != this) return;
    if (m_RebuildDue.exchange(false)) Rebuild();
    m_Menu.HandleInput();
}

void VXUpgradeUI::OpenSlotChoice(int slot) {
    if (!m_Owner || slot < 0 || slot >= kSlots) return;
    std::vector<std::string> choices;
    std::vector<int> kinds;
    for (int k = 0; k < Upgrade_Count; ++k) {
        int free = m_Owner->m_UpgradesOwned[k];
        for (int s = 0; s < kSlots; ++s)
            if (m_Owner->m_UpgradeLoadout[s] == k) --free;
        if (free <= 0) continue;
        choices.push_back(kUpgradeKindNames[k].display);
        kinds.push_back(k);
    }
    choices.push_back("NONE");
    m_ChoiceDialog.Open("select an item", choices, 0, true, [this, slot, kinds](std::optional<int> answer) {
        if (!answer || !m_Owner) return;
        const size_t index = static_cast<size_t>(*answer);
        m_Owner->m_UpgradeLoadout[slot] = index < kinds.size() ? kinds[index] : Upgrade_None;
        m_RebuildDue = true;
    });
}

void VXUpgradeUI::Draw() {
    if (!IsInModalFocusStack(this)) return;
    Game* game = Game::Get();
    if (!game) return;
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    game->SetPackedColor(0, 0, 0, 136);
    DrawFilledRect(*game, nullptr, ScreenRect{0.0f, 0.0f, W, H});
    game->SetPackedColor(255, 255, 255, 255);
    m_Menu.DrawAt(0.5f, 0.5f);
    m_Title.Draw(0.5f, 0.2f, 1.0f);
    m_ChoiceDialog.Draw();
}
