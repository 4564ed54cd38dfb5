/*
 * Runs one player's upgrades panel. SetUp fills the menus and wires the callbacks, Open shows the
 * panel, HandleInput serves it each frame and Draw paints the view in use. Three atomic flags
 * (open, appearance view, colour picker) decide where input goes: to the picker first, then to the
 * closing keys, then to the appearance or stats menu. Colour edits travel from the picker's
 * callbacks into the player's RigCustomization record, at the part the selected appearance row
 * stands for. SetUp has to run before Open, which uses the rows and menus it prepares.
 */
#include "story/LoadoutUI.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cctype>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "render/RigAppearance.h"
#include "story/LoadoutDraw.h"
#include "story/LoadoutSounds.h"
#include "story/StatPoints.h"
#include "story/RigCustomization.h"
#include "ui/NamedColors.h"
#include "ui/Narrator.h"
#include "ui/RigPart.h"

LoadoutUI::LoadoutUI() = default;

// A panel destroyed while open has not gone through Close, so the modal focus taken in Open is
// released here.
LoadoutUI::~LoadoutUI() { SetModalFocus(this, false); }

// Starts at the widget itself, so a panel passed in is its own owner, then climbs m_Parent until
// the cast succeeds.
LoadoutUI* LoadoutUI::Owning(const UIBase* widget) {
    for (const UIBase* w = widget; w; w = w->m_Parent)
        if (const auto* panel = dynamic_cast<const LoadoutUI*>(w)) return const_cast<LoadoutUI*>(panel);
    return nullptr;
}

// Bit n stands for slot n: a mask of binary 0101 allows slots 0 and 2. Without a campaign the mask
// stays 0, and the final AND drops bits beyond the four loadout slots.
int LoadoutUI::UsableSlotMask() {
    const Game* game = Game::Get();
    const Campaign* campaign = game ? RelaxedLoad(game->m_CurrentCampaign) : nullptr;
    int mask = 0;
    if (campaign) campaign->UsableLoadoutSlots(mask);
    return mask & 0xF;
}

// m_Player must be set before this runs, since the accepted devices and the car are taken from it.
void LoadoutUI::SetUp() {
    Game* game = Game::Get();
    if (!game) return;
    m_Open = false;
    m_AppearanceView = false;
    m_ColorPickerOpen = false;
    // 1. Each piece takes only its own player's devices.
    m_PlayerIndex = m_Player;
    m_StatsMenu.m_PlayerIndex = m_Player;
    m_AppearanceMenu.m_PlayerIndex = m_Player;
    m_AskYesNo.m_PlayerIndex = m_Player;
    // This link lets Owning climb from the stats menu to the panel, which the rows need in order
    // to ask their purchase questions.
    m_StatsMenu.m_Parent = this;

    // 2.
    FontInfo* bold = &game->m_FontRajdhaniBold;
    const char* const captions[3] = {"APPEARANCE", "STATS", "COLORS"};
    RenderText* texts[3] = {&m_AppearanceCaption, &m_StatsCaption, &m_ColorsCaption};
    for (int i = 0; i < 3; ++i) {
        texts[i]->SetFont(bold, 0.02f, 2);
        texts[i]->SetString(captions[i]);
    }

    // 3.
    Car* car = &game->m_PlayerCars[m_Player == 1 ? 1 : 0];
    // Emptied before it is refilled, so that running SetUp again does not list the rows twice.
    m_StatsMenu.Clear();
    m_RigRow.Init(&m_StatsMenu);
    m_RigRow.SetLabel("go to appearance");
    m_RigRow.m_Customizable = true;
    m_RigRow.m_CustomizeCallback = [this] { m_AppearanceView = true; };
    m_StatsMenu.AddItem(&m_RigRow);
    for (int s = 0; s < kStatCount; ++s) {
        m_StatRows[s].Init(&m_StatsMenu, car, s, StatHelpText(s));
        m_StatsMenu.AddItem(&m_StatRows[s]);
    }
    const Campaign* campaign = game->m_CurrentCampaign;
    // A campaign that buys points per stat sells them on the stat rows themselves, so the row for
    // the shared pool is left out.
    if (!campaign || !campaign->BuysStatPointsPerStat()) {
        m_PointsRow.Init(&m_StatsMenu, car, this);
        m_StatsMenu.AddItem(&m_PointsRow);
    }
    const int mask = UsableSlotMask();
    const bool passive = game->ArePassiveItemsAvailable();
    for (int slot = 0; slot < 4; ++slot) {
        // A slot outside the mask gets neither an Init nor a place in the menu; Open skips such
        // slots by the same test.
        if (!(mask & (1 << slot))) continue;
        EquipmentMenuItem& row = m_EquipmentRows[slot];
        row.m_Owner = this;
        row.Init(&m_StatsMenu, car, slot);
        row.m_Hidden = !passive;
        m_StatsMenu.AddItem(&row);
    }
    // Row 0 leads to the appearance view, so the selection starts on row 1, the first stat.
    m_StatsMenu.SetSelected(1, false);

    // 4.
    m_AppearanceMenu.m_Parent = this;
    m_AppearanceMenu.Clear();
    // Only initialised here: BuildColorMenu puts this row into the list.
    m_AppearanceRigRow.Init(&m_AppearanceMenu);
    m_AppearanceRigRow.m_Customizable = false;
    BuildColorMenu();

    // 5. Escape and pad B close through HandleInput; the button takes clicks.
    m_BackButton.m_Parent = this;
    m_BackButton.Init({0.483f, 0.886f, 0.2f, 0.02f}, bold, "BACK", 3, KeyBinding{sf::Keyboard::Escape}, -1,
                      [this] { Close(); });

    // 6.
    m_ColorPicker.m_PlayerIndex = m_Player;
    m_ColorPicker.m_Parent = this;
    m_ColorPicker.Clear();
    m_ColorPicker.SetUp();
    m_ColorPicker.m_ChangeListener = [this](uint32_t color) { OnColorChanged(color); };
    m_ColorPicker.m_CloseCallback = [this](ColorPicker::CloseBehavior behavior) { OnColorPickerClosed(behavior); };
}

void LoadoutUI::Open() {
    Game* game = Game::Get();
    if (!game) return;
    m_AppearanceView = false;
    m_ColorPickerOpen = false;
    // The window shows the panel from the next frames on.
    LogChange("LOADOUT: open\n");
    // Only player 0's panel takes the modal focus. The other panel gets its input through
    // m_Partner, from player 0's HandleInput.
    if (m_Player == 0) SetModalFocus(this, true);
    m_Open = true;
    const int mask = UsableSlotMask();
    const bool passive = game->ArePassiveItemsAvailable();
    for (int slot = 0; slot < 4; ++slot) {
        if (!(mask & (1 << slot))) continue;
        // Highlight and visibility are worked out again at each opening instead of relying on what
        // SetUp found.
        m_EquipmentRows[slot].HighlightEquipped();
        m_EquipmentRows[slot].m_Hidden = !passive;
    }
    PlayMenuSelectionSound();
    const int32_t* credits = game->CurrentCampaignCredits();
    Narrator::Get().Narrate("upgrades.  You have " + std::to_string(credits ? *credits : 0) + " credits. " +
                                m_StatsMenu.GetNarrationText() + ", press [backbutton] to close.",
                            false, true, false);
}

void LoadoutUI::Close() {
    if (!IsOpen()) return;
    // Closing works in two steps: from the appearance view this saves and returns to the stats
    // view, with the panel still open and focused. The next call closes the panel itself.
    if (IsInAppearanceView()) {
        if (Game* game = Game::Get()) game->SaveSettings(false);
        m_AppearanceView = false;
        return;
    }
    SetModalFocus(this, false);
    m_Open = false;
    Logger::Get() << "LOADOUT: close\n";
    PlayMenuSelectionSound();
    Narrator::Get().Interrupt();
}

void LoadoutUI::HandleInput() {
    Game* game = Game::Get();
    if (!game || !IsOpen()) return;
    // 1.
    if (IsColorPickerOpen()) {
        // While the picker is open, this panel's closing keys, menus and partner call are all
        // skipped for the frame.
        m_ColorPicker.HandleInput();
        return;
    }
    // 2.
    if (game->m_NumPlayers == 2 && m_Partner) m_Partner->HandleInput();
    // 3.-4. A close ends this panel's frame.
    bool close = false;
    // Closing events only set a flag, so Escape and Space in the same frame call Close once. Two
    // calls would leave the appearance view and shut the panel as well.
    if (AcceptsPlayerOne())
        for (const sf::Event& e : game->m_FrameEvents)
            if (e.type == sf::Event::KeyPressed && (e.key.code == sf::Keyboard::Escape || e.key.code == sf::Keyboard::Space))
                close = true;
    for (const ControllerEvent& e : game->m_FrameControllerEvents)
        if (!e.released && (e.button == 3 || e.button == 5) && AcceptsEvent(e)) close = true;
    if (close) {
        Close();
        return;
    }
    // 5.
    if (IsInAppearanceView())
        m_AppearanceMenu.HandleInput();
    else
        m_StatsMenu.HandleInput();
    m_BackButton.HandleInput();
}

ScreenRect LoadoutUI::PanelRect() const {
    const Game* game = Game::Get();
    const int players = game ? RelaxedLoad(game->m_NumPlayers) : 1;
    // With two players the panels stand side by side: the left one spans 0.131 to 0.764 and the
    // right one starts at 0.836.
    const float x = players == 2 ? (m_Player == 0 ? 0.131f : 0.836f) : 0.483f;
    const int slots = __builtin_popcount(static_cast<unsigned>(UsableSlotMask()));
    // The panel grows with the usable slots. One slot gives k = 0 and a height of 0.706, two give
    // k = 0.5, y = 0.0785 and a height of 0.828, three or more give k = 1, y = 0.01 and a height
    // of 0.95. The clamp also covers zero slots, where k would be -0.5.
    const float k = std::clamp((static_cast<float>(slots) - 1.0f) * 0.5f, 0.0f, 1.0f);
    return {x, 0.147f - 0.137f * k, 0.633f, 0.706f + 0.244f * k};
}

void LoadoutUI::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    // Set before the shop check, so the rectangle is kept up to date even in frames that draw
    // nothing.
    const ScreenRect r = SetRect(PanelRect(), 2);
    const Campaign* campaign = RelaxedLoad(game->m_CurrentCampaign);
    // A roguelike campaign has its shop open from the start; elsewhere the shop must have been
    // unlocked.
    const bool shopOpen = (campaign && campaign->IsRoguelike()) || game->m_UnlockedShop.Load();
    if (!shopOpen) return;
    FillLoadoutRect(r, sf::Color(20, 20, 20, 255));
    const bool appearance = IsInAppearanceView();
    Canvas().Text(m_AppearanceCaption, r.x + 0.025f, r.y + 0.025f, 1.0f);
    Canvas().Text(appearance ? m_ColorsCaption : m_StatsCaption, r.x + 0.025f, r.y + 0.279f, 1.0f);
    (appearance ? m_AppearanceMenu : m_StatsMenu).DrawAt(r.x, r.y);
    // Placed 0.01 below the panel's lower edge at each draw, so the button follows a panel whose
    // height changes with the slots.
    m_BackButton.SetRect({r.x, r.y + r.h + 0.01f, 0.2f, 0.02f});
    Canvas().Step("loadout back button", [this] { m_BackButton.Draw(); });
    Canvas().Step("loadout question", [this] { m_AskYesNo.Draw(); });
    if (IsColorPickerOpen()) {
        // Inset by 0.09 on the left and, through the 0.18 taken off the width, by 0.09 on the
        // right.
        m_ColorPicker.SetRect({r.x + 0.09f, r.y + 0.26f, r.w - 0.18f, 0.275f}, 2);
        Canvas().Step("color picker", [this] { m_ColorPicker.Draw(); });
    }
}

// ---- Appearance view ----

void LoadoutUI::BuildColorMenu() {
    Game* game = Game::Get();
    if (!game) return;
    // The render thread draws this menu's rows under the same lock: no frame
    // walks the list between the old commands' deletion and the new rows.
    std::lock_guard<std::recursive_mutex> lock(m_AppearanceMenu.m_Mutex);
    m_AppearanceMenu.Clear();
    m_AppearanceMenu.AddItem(&m_AppearanceRigRow);
    // Out of the list first, then deleted.
    m_ColorCommands.clear();
    const int rig = RelaxedLoad(game->m_SelectedRig[m_Player == 1 ? 1 : 0]);
    const RigAppearance* model = game->GetRigModel(rig);
    const std::vector<RigPart>* parts = model ? model->m_Parts : nullptr;
    // The loop reads *parts, so it relies on this count being 0 when parts is null.
    const int n = CountColorableParts(parts);
    for (int i = 0; i < n; ++i) {
        std::string label = (*parts)[static_cast<size_t>(i)].m_Name;
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Made whole before it joins the list the render thread walks.
        auto command = std::make_unique<LoadoutMenuCommand>();
        // The part number is captured by value, as the command is run long after the loop has
        // ended.
        command->m_Command = [this, i] { OpenColorPicker(i); };
        command->MenuItem::Init(&m_AppearanceMenu, label + " COLOR", "", nullptr, nullptr);
        command->SetFont(&game->m_FontRajdhaniBold, 0.02f);
        m_AppearanceMenu.AddItem(command.get());
        // The menu holds a raw pointer while this vector owns the row. Moving the unique_ptr does
        // not change the row's address.
        m_ColorCommands.push_back(std::move(command));
    }
}

// The rig row is at index 0 and the colour rows start at 1, so a selected index of 3 means part 2.
// The rig row itself gives -1, which the callers reject together with parts above 3.
int LoadoutUI::EditedPart() const {
    if (m_ColorCommands.empty()) return -1;
    return m_AppearanceMenu.m_SelectedIndex.load() - m_ColorCommands.front()->m_Index;
}

void LoadoutUI::OpenColorPicker(int part) {
    Game* game = Game::Get();
    RigCustomization* record = game ? game->PlayerSlotEntry(m_Player) : nullptr;
    if (!record || part < 0 || part > 3) return;
    const uint8_t* c = record->m_Colors[part];
    // The picker starts from the stored bytes, whether or not the part's bit in m_ColorMask is
    // set.
    m_ColorPicker.Begin(PackColorBytes(sf::Color(c[0], c[1], c[2], 255)));
    m_ColorPickerOpen = true;
}

void LoadoutUI::OnColorChanged(uint32_t color) {
    Game* game = Game::Get();
    RigCustomization* record = game ? game->PlayerSlotEntry(m_Player) : nullptr;
    // HandleInput skips the menu while the picker is open, so the selection still names the part
    // it was opened for.
    const int part = EditedPart();
    if (!record || part < 0 || part > 3) return;
    const sf::Color c = UnpackColorBytes(color);
    RelaxedStore(record->m_Colors[part][0], c.r);
    RelaxedStore(record->m_Colors[part][1], c.g);
    RelaxedStore(record->m_Colors[part][2], c.b);
    // Bit n marks part n as having its own colour: an edit of part 2 sets the bit of value 4 and
    // leaves the others alone.
    RelaxedStore(record->m_ColorMask, static_cast<uint8_t>(record->m_ColorMask | (1u << part)));
}

void LoadoutUI::OnColorPickerClosed(ColorPicker::CloseBehavior behavior) {
    Game* game = Game::Get();
    RigCustomization* record = game ? game->PlayerSlotEntry(m_Player) : nullptr;
    const int part = EditedPart();
    if (record && part >= 0 && part <= 3) {
        if (behavior == ColorPicker::CloseBehavior::Cancel) {
            // Edits reach the record while the picker is still open, so cancelling has to write
            // the starting colour back.
            OnColorChanged(m_ColorPicker.m_StartingColor);
        } else if (behavior == ColorPicker::CloseBehavior::ResetToDefault) {
            // Only the mark is cleared; the colour bytes stay in the record and are what the
            // picker starts from next time.
            RelaxedStore(record->m_ColorMask, static_cast<uint8_t>(record->m_ColorMask & ~(1u << part)));
        }
    }
    // Cleared even without a record or a valid part, since otherwise the picker would go on taking
    // the panel's input.
    m_ColorPickerOpen = false;
}
