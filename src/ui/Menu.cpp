/*
 * Keeps a list of rows, moves a selection through it and lays the rows out for drawing.
 * HandleInput serves the rows that are not hidden, then an owning menu bar, then walks the frame's
 * pad and key events: navigation goes through StepSelection to AfterNavigation, other presses go
 * to the selected row, and a capturing row takes events before either. AddItem, Clear and DrawAt
 * lock m_Mutex, so the list does not change in the middle of a draw.
 */
#include "ui/Menu.h"

#include <SFML/Window/Keyboard.hpp>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "ui/MenuBar.h"
#include "ui/MenuItem.h"
#include "ui/Narrator.h"

namespace {

int32_t NowMs() {
    const Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}

void PlayCursorMove() {
    Game* game = Game::Get();
    if (game) PlayInstrument(&game->m_CursorMoveInstrument, 0, 1.0f, 0, false);
}

}  // namespace

Menu::Menu(float lineHeight, int scaleMode) : m_LineHeight(lineHeight) { SetScaleMode(scaleMode); }

std::shared_ptr<Menu> MakeMenu(float lineHeight, int scaleMode) {
    return std::make_shared<Menu>(lineHeight, scaleMode);
}

// The pointer is stored, not owned: the row must live until Clear. Its m_Index is its place in the
// list, so the third row added gets 2.
void Menu::AddItem(MenuItem* item) {
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    item->m_Index = static_cast<int32_t>(m_Items.size());
    item->m_Parent = this;
    // Rows labelled by their constructor never ran Init; they still need to know their menu.
    if (!item->m_Menu) item->m_Menu = this;
    m_Items.push_back(item);
}

// No row is deleted, and m_SelectedIndex is left as it was, so after a rebuild it may point past
// the end until SetSelected is called; GetSelectedItem gives null for that.
void Menu::Clear() {
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Items.clear();
}

MenuItem* Menu::GetSelectedItem() const {
    // One read of the atomic index, so the value tested is the value used.
    const int32_t index = m_SelectedIndex;
    if (index < 0 || index >= static_cast<int32_t>(m_Items.size())) return nullptr;
    return m_Items[static_cast<size_t>(index)];
}

bool Menu::IsSelectable(const MenuItem* item) const {
    if (item->m_Disabled || item->m_Hidden.load(std::memory_order_relaxed)) return false;
    return item->IsParentChainEnabled() && item->m_Enabled && item->m_Active;
}

void Menu::NarrateSelection() {
    if (!IsParentChainEnabled() || !m_Enabled || !IsActive() || !m_NarrateSelection || !GetSelectedItem()) return;
    Narrator::Get().Narrate(GetNarrationText(), false, true, false);
}

std::string Menu::GetNarrationText() const {
    const MenuItem* selected = GetSelectedItem();
    if (!selected) return "";
    return std::string(IsHorizontal() ? "horizontal menu with " : "vertical menu with ") +
           std::to_string(m_Items.size()) + " items, selected " + selected->GetNarrationText();
}

// The index is taken as given, even outside the list: -1 selects nothing. m_PreviousIndex gets the
// same index, whereas StepSelection keeps the row it left. Without notify nothing is called or
// spoken, which suits GetChoiceFromUser::Open, as it narrates the whole dialog itself.
void Menu::SetSelected(int index, bool notify) {
    m_SelectedIndex = index;
    m_DrawnSinceSelection = false;
    m_PreviousIndex = index;
    m_SelectionTime = NowMs();
    if (!notify) return;
    if (m_SelectionCallback) m_SelectionCallback(m_SelectionCallbackContext, index);
    if (m_SelectionListener) m_SelectionListener(this);
    NarrateSelection();
}

void Menu::TouchSelectionTime() { m_ActivationTime = NowMs(); }

// Runs after each step in a non-empty list, even one that ended where it began, so the sound
// answers the key either way. Speech comes last and describes the selection the callbacks left.
void Menu::AfterNavigation() {
    m_DrawnSinceSelection = false;
    if (m_SelectionCallback) m_SelectionCallback(m_SelectionCallbackContext, m_SelectedIndex);
    if (m_SelectionListener) m_SelectionListener(this);
    PlayCursorMove();
    NarrateSelection();
}

void Menu::SelectNext() { StepSelection(true); }

void Menu::SelectPrevious() { StepSelection(false); }

// Both directions stop on the first selectable row, or back where they began.
// The walk is bounded: a selection outside the list with nothing selectable
// would otherwise go round for ever.
void Menu::StepSelection(bool forward) {
    const int32_t count = static_cast<int32_t>(m_Items.size());
    if (count == 0) return;
    m_PreviousIndex = m_SelectedIndex;
    m_SelectionTime = NowMs();
    const int32_t start = m_SelectedIndex;
    int32_t index = start;
    bool found = false;
    // A full circle takes count steps; the extra one covers a start outside the list. With 4 rows,
    // none selectable, and a start of -1, forward visits 0, 1, 2, 3, 0 and gives up, leaving -1.
    for (int32_t steps = 0; steps <= count; ++steps) {
        if (forward)
            index = index + 1 == count ? 0 : index + 1;
        else
            index = index == 0 ? count - 1 : index - 1;
        if (index == start) {
            found = true;
            break;
        }
        if (index >= count) {
            index = count - 1;
            found = true;
            break;
        }
        if (index >= 0 && IsSelectable(m_Items[static_cast<size_t>(index)])) {
            found = true;
            break;
        }
    }
    m_SelectedIndex = found ? index : start;
    AfterNavigation();
}

void Menu::HandleInput() {
    UIBase::HandleInput();
    // By index: a row's handler may rebuild the list.
    for (size_t i = 0; i < m_Items.size(); ++i) {
        MenuItem* item = m_Items[i];
        // A hidden row has no place on screen to hover or click.
        if (item->m_Hidden.load(std::memory_order_relaxed)) {
            item->m_Hovered = false;
            item->m_Pressed = false;
            continue;
        }
        item->HandleInput();
    }
    // The bar switches or opens drop-downs first; when it did, this menu is done.
    if (m_OwnerBar && GetModalFocus() == this && m_OwnerBar->HandleDropDownKeys()) return;
    if (!IsParentChainEnabled() || !m_Enabled) return;
    Game* game = Game::Get();
    if (!game) return;

    // Every press of the frame acts, in order, while this menu still has the input:
    // a long frame under load merges nothing.
    const UIBase* const modalBefore = GetModalFocus();
    const Screen* const screenBefore = game->m_CurrentScreen.get();
    // An action can open a dialog, switch the screen or disable this menu; the pad presses that
    // remain must then not reach its rows.
    auto stillInCharge = [&] {
        return GetModalFocus() == modalBefore && game->m_CurrentScreen.get() == screenBefore &&
               IsParentChainEnabled() && m_Enabled;
    };
    std::vector<ControllerEvent>& pads = game->m_FrameControllerEvents;
    for (size_t i = 0; i < pads.size(); ++i) {
        const ControllerEvent event = pads[i];
        if (!AcceptsEvent(event)) continue;
        // Read for each event, since a handler may start or end a capture. A capturing row gets
        // releases too, ahead of navigation.
        if (MenuItem* capture = m_CaptureItem.load()) {
            capture->OnAction(event);
            continue;
        }
        if (event.released) continue;
        if (!IsHorizontal()) {
            if (event.button == 8 || event.button == 14) {
                SelectPrevious();
                continue;
            }
            if (event.button == 9 || event.button == 15) {
                SelectNext();
                continue;
            }
        }
        if (MenuItem* selected = GetSelectedItem()) selected->OnAction(event);
        if (!stillInCharge()) break;
    }

    if (!AcceptsPlayerOne()) return;
    std::vector<sf::Event>& events = game->m_FrameEvents;
    for (size_t i = 0; i < events.size(); ++i) {
        const sf::Event event = events[i];
        if (MenuItem* capture = m_CaptureItem.load()) {
            capture->OnCaptureEvent(event);
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        const int key = event.key.code;
        if (TakesKeyNavigation()) {
            if (IsHorizontal()) {
                if (key == sf::Keyboard::A || key == sf::Keyboard::Left) SelectPrevious();
                if (key == sf::Keyboard::D || key == sf::Keyboard::Right) SelectNext();
            } else {
                if (key == sf::Keyboard::W || key == sf::Keyboard::Up) SelectPrevious();
                if (key == sf::Keyboard::S || key == sf::Keyboard::Down) SelectNext();
            }
        }
        // The row reached by a move gets the navigation key too.
        if (key != sf::Keyboard::Escape) {
            if (MenuItem* selected = GetSelectedItem()) selected->OnKeyPressed(key);
        } else if (MenuBar* bar = dynamic_cast<MenuBar*>(m_Parent); bar && GetModalFocus() == this) {
            // Back from the drop-down to the focused bar.
            SetModalFocus(this, false);
            // This menu gives up the modal focus before the bar takes it. Without a parent bar
            // Escape does nothing here; GetChoiceFromUser looks for the key itself.
            bar->OpenMenu(-1);
            SetModalFocus(bar, true);
            Narrator::Get().Narrate(bar->GetNarrationText(), false, true, false);
        }
    }
}

// The row's red, green and blue are kept; the alpha tells the state. Selection is tested first, so
// a selected row gets 255 even when disabled or dimmed.
sf::Color Menu::RowLabelColor(size_t index) const {
    const MenuItem* item = m_Items[index];
    sf::Color color(item->m_Color);
    if (static_cast<int32_t>(index) == m_SelectedIndex)
        color.a = 255;
    else
        color.a = item->m_Disabled || item->m_Dimmed ? 68 : 119;
    return color;
}

void Menu::DrawAt(float x, float y) {
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const int32_t selected = m_SelectedIndex;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        MenuItem* item = m_Items[i];
        if (item->m_Hidden.load(std::memory_order_relaxed)) continue;
        y += item->m_SpaceBefore;
        if (!item->IsParentChainEnabled() || !item->m_Enabled) continue;
        const bool isSelected = static_cast<int32_t>(i) == selected;
        item->m_LabelText.SetColors(RowLabelColor(i), sf::Color::Transparent);
        item->m_LabelText.m_Centered = m_CenteredLabels;
        // Bounds are taken at the y the row is drawn at, so its rectangle follows it when rows
        // above are hidden.
        item->SetRect(item->GetBounds(x, y), kKeepScaleMode);
        const float h = item->DrawRow(x, y);
        if (item->HasArrows() && isSelected) {
            bool left = false, right = false;
            item->GetArrowHighlight(left, right);
            item->m_LeftArrowText.Draw(x + m_ArrowXOffset - 0.015f, y, left ? 1.0f : 0.4f);
            item->m_RightArrowText.Draw(x + m_ArrowXOffset + item->m_ArrowSpacing, y, right ? 1.0f : 0.4f);
        }
        item->m_RowY = y;
        if (m_ShowHelp && isSelected) item->m_HelpText.Draw(x + m_HelpXOffset, y, 1.0f);
        // With a line height of 0.028, a row at 0.474 that returns 0.028 and has m_GapAfter puts
        // the next at 0.53.
        y += h;
        if (item->m_GapAfter) y += m_LineHeight;
    }
    // Waits for the whole loop, so each drawn row has its rectangle and m_RowY by then; hidden
    // rows are called too.
    for (MenuItem* item : m_Items) item->AfterLayout();
    // Set on the first draw after a selection change, and kept until the next one clears
    // m_DrawnSinceSelection.
    if (!m_DrawnSinceSelection) m_FirstDrawnTime = NowMs();
    m_DrawnSinceSelection = true;
}
