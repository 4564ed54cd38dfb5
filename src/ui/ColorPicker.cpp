/*
 * Runs a colour edit as a menu in which a palette row and three channel rows show the same packed
 * colour, m_Color. SetUp builds the rows once and Begin loads a colour; from then on a palette
 * choice goes through SetColor and a channel edit through OnChannelChange, and both store the
 * colour and tell m_ChangeListener. Closing just reports a CloseBehavior to m_CloseCallback, so
 * keeping or restoring a colour is the owner's part. Draw reads m_Color atomically on the render
 * thread.
 */
#include "ui/ColorPicker.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "ui/NamedColors.h"

namespace {

// Red goes in the top byte and alpha in the lowest, so (255, 128, 0, 255) gives 0xFF8000FF.
// m_Color keeps r first in memory instead, so the two forms must not be mixed.
uint32_t AsRGBA(const sf::Color& c) {
    return (static_cast<uint32_t>(c.r) << 24) | (static_cast<uint32_t>(c.g) << 16) |
           (static_cast<uint32_t>(c.b) << 8) | c.a;
}

}  // namespace

sf::Color ColorPicker::UnpackColor(uint32_t bytes) { return UnpackColorBytes(bytes); }

void ColorPicker::SetUp() {
    m_Palette.Init(this, "Color", "", &ColorPicker::OnPaletteChoice, this);
    AddItem(&m_Palette);
    m_ArrowXOffset = 0.12f;
    m_Palette.ClearChoices();
    for (const NamedColor& named : g_NamedColors) {
        const uint32_t value = AsRGBA(named.m_Color);
        m_Palette.AddChoice(named.m_Name, named.m_Description, &value);
    }
    // Added after the named colours, so its index is the size of g_NamedColors; kCustom has to
    // equal that size and must change with the table.
    m_Palette.AddChoice("Custom", "", nullptr);
    m_Palette.RefreshValueText();

    const char* const labels[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        IntegerItem& row = m_Channels[i];
        row.Init(this, labels[i], "", 0, 0, 255, nullptr, nullptr);
        row.m_Hexadecimal = true;
        row.RefreshValueText();
        row.m_OnChange = [this](int) { OnChannelChange(); };
        AddItem(&row);
    }
    m_Channels[2].m_GapAfter = true;

    m_Ok.InitAndAdd(this, "Ok", "", KeyBinding{}, [this] { Close(CloseBehavior::Ok); });
    m_Cancel.InitAndAdd(this, "Cancel", "", KeyBinding{}, [this] { Close(CloseBehavior::Cancel); });
    m_Reset.InitAndAdd(this, "Reset To Default", "", KeyBinding{}, [this] { Close(CloseBehavior::ResetToDefault); });
}

void ColorPicker::Close(CloseBehavior behavior) {
    if (m_CloseCallback) m_CloseCallback(behavior);
}

void ColorPicker::Begin(uint32_t color) {
    SetColor(color);
    m_StartingColor = color;
    m_SelectedIndex = 0;
    m_DrawnSinceSelection = false;
    m_PreviousIndex = 0;
    const Game* game = Game::Get();
    m_SelectionTime = game ? game->GetClockMilliseconds() : 0;
}

void ColorPicker::SetColor(uint32_t color) {
    m_Color.store(color, std::memory_order_relaxed);
    const sf::Color c = UnpackColorBytes(color);
    const uint8_t channels[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) m_Channels[i].SetValue(channels[i]);
    // Custom is the fallback; the loop replaces it with the first named colour that matches. The
    // comparison includes alpha, so the same red, green and blue with another alpha stays Custom.
    m_Palette.SetSelected(kCustom, false);
    for (size_t i = 0; i < g_NamedColors.size(); ++i)
        if (g_NamedColors[i].m_Color == c) {
            m_Palette.SetSelected(static_cast<int>(i), false);
            break;
        }
    if (m_ChangeListener) m_ChangeListener(color);
}

void ColorPicker::OnPaletteChoice(void* context, MenuItem* item) {
    auto* picker = static_cast<ColorPicker*>(context);
    const int index = static_cast<SelectionItem*>(item)->m_SelectedIndex;
    // Choosing Custom fails the kCustom test and leaves the colour as it is; the size test keeps a
    // shorter table from being read past its end.
    if (index >= 0 && index < kCustom && static_cast<size_t>(index) < g_NamedColors.size())
        picker->SetColor(PackColorBytes(g_NamedColors[static_cast<size_t>(index)].m_Color));
}

void ColorPicker::OnChannelChange() {
    m_Palette.SetSelected(kCustom, false);
    // Starts from the stored colour so that alpha, which has no row, survives the edit.
    sf::Color c = UnpackColorBytes(m_Color.load(std::memory_order_relaxed));
    c.r = static_cast<uint8_t>(m_Channels[0].m_Value & 0xFF);
    c.g = static_cast<uint8_t>(m_Channels[1].m_Value & 0xFF);
    c.b = static_cast<uint8_t>(m_Channels[2].m_Value & 0xFF);
    const uint32_t color = PackColorBytes(c);
    m_Color.store(color, std::memory_order_relaxed);
    if (m_ChangeListener) m_ChangeListener(color);
}

void ColorPicker::HandleInput() {
    Menu::HandleInput();
    Game* game = Game::Get();
    if (!game) return;
    if (AcceptsPlayerOne())
        for (size_t i = 0; i < game->m_FrameEvents.size(); ++i) {
            const sf::Event& event = game->m_FrameEvents[i];
            // Escape reports Ok, the same as the Ok row, and not Cancel.
            if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape)
                Close(CloseBehavior::Ok);
        }
    for (size_t i = 0; i < game->m_FrameControllerEvents.size(); ++i) {
        const ControllerEvent event = game->m_FrameControllerEvents[i];
        if (!event.released && event.button == 3 && AcceptsEvent(event)) Close(CloseBehavior::Ok);
    }
}

void ColorPicker::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    const ScreenRect r = GetRect();
    game->SetPackedColor(39, 39, 39, 255);
    DrawFilledScreenRect(*game, {r.x - 0.01f, r.y - 0.01f, r.w + 0.02f, 0.301f}, m_ScaleMode);
    const sf::Color c = GetColor();
    game->SetPackedColor(c.r, c.g, c.b, 255);
    // The swatch ends at r.y + 0.049 and the rows start at r.y + 0.059, which leaves a gap of
    // 0.01.
    DrawFilledScreenRect(*game, {r.x + 0.002f, r.y + 0.002f, r.w - 0.004f, 0.047f}, m_ScaleMode);
    game->SetPackedColor(255, 255, 255, 255);
    DrawAt(r.x, r.y + 0.059f);
}
