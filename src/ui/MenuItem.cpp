/*
 * Gives menu rows their shared behaviour: text set-up, drawing, arrow hit tests, hover selection
 * and the spoken label. Init ties a row to its menu, from which it takes scale mode, line height
 * and arrow offset, with fixed fallbacks when there is none. Drawing returns the height to advance
 * by. Mouse input selects a row on hover and, on rows with arrows, steps the value towards the
 * nearer arrow.
 */
#include "ui/MenuItem.h"

#include <cmath>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"

namespace {

// A label that ends in "..." is spoken without the dots; "..." alone keeps them.
std::string NarrationLabelOf(const std::string& label) {
    // "Load..." gives "Load". An empty result tells SpokenLabel to use the row's own text.
    if (label.size() >= 4 && label.compare(label.size() - 3, 3, "...") == 0) return label.substr(0, label.size() - 3);
    return "";
}

FontInfo* RowFont() {
    Game* game = Game::Get();
    return game ? &game->m_FontRajdhaniRegular : nullptr;
}

}  // namespace

// The narration label is made from m_Text because label has been moved from by then; this needs
// m_Text to be declared first.
MenuItem::MenuItem(std::string label) : m_Text(std::move(label)), m_NarrationLabel(NarrationLabelOf(m_Text)) {}

void MenuItem::Init(Menu* menu, const std::string& label, const std::string& help, ChangeCallback callback,
                    void* context) {
    if (menu) m_ScaleMode = menu->m_ScaleMode;
    m_ChangeCallback = callback;
    m_ChangeCallbackContext = context;
    // Set before LineHeight is called below, which would otherwise give the 0.04 fallback or the
    // size of an earlier menu.
    m_Menu = menu;
    // Makes the next PrepareValueText choose the font again, at this menu's line height.
    m_ValueFontSet = false;
    FontInfo* font = RowFont();
    const float size = LineHeight();
    m_LabelText.SetFont(font, size, m_ScaleMode);
    m_Text = label;
    // GetLabel may build on m_Text, as MenuCommand does, so the text is stored first.
    m_LabelText.SetString(GetLabel());
    m_NarrationLabel = NarrationLabelOf(label);
    for (RenderText* arrow : {&m_LeftArrowText, &m_RightArrowText}) {
        arrow->SetFont(font, size, m_ScaleMode);
        arrow->SetColors(sf::Color::White, sf::Color::Transparent);
    }
    m_LeftArrowText.SetString("<");
    m_RightArrowText.SetString(">");
    m_HelpText.SetColors(sf::Color(255, 255, 136, 255), m_HelpText.m_OutlineColor);
    m_HelpText.SetFont(font, size, m_ScaleMode);
    m_HelpText.SetString(help);
    m_Help = help;
    RefreshValueText();
}

void MenuItem::SetLabel(const std::string& label) {
    m_Text = label;
    m_LabelText.SetString(label);
}

void MenuItem::SetHelpText(const std::string& help) {
    m_Help = help;
    m_HelpText.SetString(help);
}

void MenuItem::SetFont(FontInfo* font, float size) {
    m_LabelText.SetFont(font, size, m_ScaleMode);
    m_HelpText.SetFont(font, size, m_ScaleMode);
}

bool MenuItem::IsSelected() const { return m_Menu && m_Menu->m_SelectedIndex == m_Index; }

// Holds the menu's lock for as long as the caller keeps the result. Without a menu the result owns
// no lock. The mutex is recursive, so the holder may still call AddItem.
std::unique_lock<std::recursive_mutex> MenuItem::LockRows() {
    if (!m_Menu) return {};
    return std::unique_lock<std::recursive_mutex>(m_Menu->m_Mutex);
}

float MenuItem::LineHeight() const { return m_Menu ? m_Menu->m_LineHeight : 0.04f; }

float MenuItem::ArrowXOffset() const { return m_Menu ? m_Menu->m_ArrowXOffset : 0.22f; }

ScreenRect MenuItem::GetBounds(float x, float y) { return {x, y, GetLabelWidth(), LineHeight()}; }

float MenuItem::DrawRow(float x, float y) {
    m_LabelText.Draw(x, y, 1.0f);
    // Half a line of space follows each row; MenuBar sizes its panels by the same factor.
    return LineHeight() * 1.5f;
}

void MenuItem::PrepareValueText(RenderText& text, int screenMode) {
    // The font is set once per Init, so later calls cost nothing and ignore their arguments.
    if (m_ValueFontSet) return;
    FontInfo* font = nullptr;
    if (Game* game = Game::Get()) font = &game->m_FontRobotoMonoLight;
    text.SetFont(font, LineHeight(), screenMode);
    m_ValueFontSet = true;
}

float MenuItem::DrawValueRow(RenderText& valueText, float x, float y, bool fadeWhenDisabled) {
    m_LabelText.Draw(x, y, 1.0f);
    valueText.Draw(x + ArrowXOffset(), y, m_Disabled && fadeWhenDisabled ? 0.4f : 1.0f);
    return LineHeight() * 1.5f;
}

ScreenRect MenuItem::ArrowBounds(float x, float y) const {
    // Reaches from the label past the right arrow: offset 0.22, spacing 0.1 and line height 0.04
    // make a width of 0.36.
    return {x, y, ArrowXOffset() + m_ArrowSpacing + LineHeight(), LineHeight()};
}

void MenuItem::PlaySettingAdjust() {
    if (Game* game = Game::Get()) PlayInstrument(&game->m_SettingAdjustInstrument, 0, 1.0f, 0, false);
}

// Both stay false unless the mouse is active, its position is known and this row is selected;
// otherwise exactly one becomes true.
void MenuItem::GetArrowHighlight(bool& left, bool& right) const {
    left = right = false;
    const Game* game = Game::Get();
    if (!game || !game->m_MouseActive.load(std::memory_order_relaxed) || !IsSelected()) return;
    int mx = 0, my = 0;
    if (!GetMousePositionInWindow(mx, my)) return;
    const ScreenRect rect = GetRect();
    const float arrowX = rect.x + ArrowXOffset();
    // The rectangles have no size; they only convert the arrow positions to window pixels.
    const ScreenRect l = MakeScreenRectFromRect(m_ScaleMode, {arrowX, rect.y, 0.0f, 0.0f});
    const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, {arrowX + m_ArrowSpacing, rect.y, 0.0f, 0.0f});
    const float fx = static_cast<float>(mx);
    // With arrows at 300 and 400, a mouse at 340 picks left; the tie at 350 goes to right.
    left = std::fabs(fx - l.x) < std::fabs(fx - r.x);
    right = !left;
}

void MenuItem::OnHoverEnter() {
    // Skipping the row already selected avoids a repeated notification and cursor sound.
    if (m_Disabled || !m_Menu || IsSelected() || !m_Menu->IsSelectable(this)) return;
    m_Menu->SetSelected(m_Index, true);
    if (Game* game = Game::Get()) PlayInstrument(&game->m_CursorMoveInstrument, 0, 1.0f, 0, false);
}

// Change takes true for the left arrow and false for the right. The release is reported as
// unhandled even after a change.
bool MenuItem::OnMouseReleased() {
    if (m_Disabled || !HasArrows()) return false;
    bool left = false, right = false;
    GetArrowHighlight(left, right);
    if (left) Change(true);
    if (right) Change(false);
    return false;
}

std::string MenuItem::SpokenLabel() const {
    std::string text = m_NarrationLabel.empty() ? m_Text : m_NarrationLabel;
    // The cast gives null for other menus and for no menu, so only bar titles have their access
    // key spoken.
    if (const auto* bar = dynamic_cast<const MenuBar*>(m_Menu)) {
        const KeyBinding key = bar->AccessKeyOf(this);
        if (key.key != -1) text += ", " + key.ToString(true);
    }
    return text;
}
