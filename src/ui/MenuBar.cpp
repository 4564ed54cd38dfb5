/*
 * Builds a horizontal strip of titles, each owning a drop-down, and keeps one open index that
 * input sets and drawing reads. OpenMenu is the hub: clicks, arrows, access keys and the Alt key
 * end in it, and it moves the focus stack, the spoken text, the selection and the open index
 * together. Draw lays the titles out from left to right and stores each one's rectangle, which the
 * click tests and the panel rectangle later read. AddMenu, Draw and the title lookup for clicks
 * share the bar mutex.
 */
#include "ui/MenuBar.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"
#include "ui/MenuItem.h"
#include "ui/Narrator.h"
#include "ui/TextHelpers.h"

namespace {

// Also the row text size handed to Menu, the gap between titles and the top edge of the open
// panel.
constexpr float kBarHeight = 0.018f;
constexpr float kPanelWidth = 0.4f;

bool IsAltKey(int code) { return code == sf::Keyboard::LAlt || code == sf::Keyboard::RAlt; }

// A press matches a binding when key and modifiers agree; a modifier pressed on
// its own does not count as held.
bool MatchesBinding(const sf::Event& event, const KeyBinding& binding) {
    if (event.type != sf::Event::KeyPressed || event.key.code != binding.key) return false;
    const int code = event.key.code;
    const bool shift = event.key.shift && code != sf::Keyboard::LShift && code != sf::Keyboard::RShift;
    const bool ctrl = event.key.control && code != sf::Keyboard::LControl && code != sf::Keyboard::RControl;
    const bool alt = event.key.alt && !IsAltKey(code);
    // Modifiers must agree exactly, so a binding of Alt and F is not met by Ctrl, Alt and F
    // together.
    return shift == binding.shift && ctrl == binding.ctrl && alt == binding.alt;
}

bool IsMousePress(const sf::Event& event) { return event.type == sf::Event::MouseButtonPressed; }

}  // namespace

MenuBar::MenuBarMenu::MenuBarMenu(std::unique_ptr<MenuItem> barItem, std::shared_ptr<Menu> dropDown,
                                  std::string label, std::string name, KeyBinding accessKey)
    : m_BarItem(std::move(barItem)),
      m_DropDown(std::move(dropDown)),
      m_Label(std::move(label)),
      m_Name(std::move(name)),
      m_AccessKey(accessKey) {}

// Defined here because MenuItem is only forward-declared in the header, and unique_ptr needs the
// full type to delete it.
MenuBar::MenuBarMenu::~MenuBarMenu() = default;

MenuBar::MenuBar() : Menu(kBarHeight, 1) {
    SetScaleMode(2);
    SetRect({0.0f, 0.0f, 1.6f, kBarHeight}, 2);
}

MenuBar::~MenuBar() {
    // The rows go before the menu part that lists them.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The drop-down records own the rows and are destroyed after this body but before the Menu
    // part, so the raw pointers are dropped first.
    m_Items.clear();
}

// Appends to the drop-down list and the row list in step, so a title's row index is also its
// drop-down index; OpenMenu is called with m_SelectedIndex on that basis.
void MenuBar::AddMenu(std::shared_ptr<Menu> dropDown, const std::string& name, const KeyBinding& accessKey) {
    std::lock_guard<std::mutex> lock(m_BarMutex);
    std::string label = name;
    // A key outside this range, such as -1 for no access key, leaves the label as the plain name.
    if (accessKey.key >= 0 && accessKey.key <= 100) {
        if (const std::optional<char> typed = KeyToChar(accessKey.key, accessKey.shift)) {
            const char c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(*typed)));
            // The search ignores case but the label keeps the name's own letter: "Save" with A
            // becomes "S[a]ve", while "File" with X has no match and becomes "File [X]".
            const size_t p = ToUpper(name).find(c);
            if (p != std::string::npos)
                label = name.substr(0, p) + "[" + name[p] + "]" + name.substr(p + 1);
            else
                label = name + " [" + c + "]";
        }
    }
    // A new drop-down starts shut. The owner link set below is what makes its rows leave shortcut
    // checks to the bar while it is shown.
    dropDown->m_Enabled = false;
    dropDown->m_Active = false;
    dropDown->m_Parent = this;
    dropDown->m_OwnerBar = this;
    auto record = std::make_shared<MenuBarMenu>(std::make_unique<MenuItem>(), dropDown, label, name, accessKey);
    // The row list holds this raw pointer. It stays good when the record list grows, because the
    // records are held by shared_ptr and do not move.
    MenuItem* item = record->m_BarItem.get();
    m_DropDowns.push_back(record);
    // Init derives the narration label from the text it is given, so the plain name has to be
    // stored after it.
    item->Init(this, label, "", nullptr, nullptr);
    // Speech says the name, not the bracketed label.
    item->m_NarrationLabel = name;
    AddItem(item);
}

// Every drop-down is disabled first, then the chosen one is enabled again. An index outside the
// list, not just -1, takes the closing path at the end.
void MenuBar::OpenMenu(int index) {
    for (const auto& entry : m_DropDowns) entry->m_DropDown->m_Enabled = false;
    const int count = static_cast<int>(m_DropDowns.size());
    if (index >= 0 && index < count) {
        MenuBarMenu& entry = *m_DropDowns[static_cast<size_t>(index)];
        Menu* dropDown = entry.m_DropDown.get();
        // Opening one closes the others, on the focus stack too.
        for (const auto& other : m_DropDowns)
            if (other->m_DropDown.get() != dropDown) SetModalFocus(other->m_DropDown.get(), false);
        dropDown->m_Enabled = true;
        dropDown->m_Active = true;
        if (GetModalFocus() != dropDown) SetModalFocus(dropDown, true);
        InterruptNarration() << entry.m_Name + " menu. " + dropDown->GetNarrationText() + "\n";
        m_OpenIndex = index;
        // The selection follows the open drop-down, so Left and Right step from this title even
        // when it was opened by a click or an access key.
        m_SelectedIndex = entry.m_BarItem->m_Index;
        return;
    }
    for (auto it = m_DropDowns.rbegin(); it != m_DropDowns.rend(); ++it) {
        SetModalFocus((*it)->m_DropDown.get(), false);
        (*it)->m_DropDown->m_Active = false;
    }
    m_OpenIndex = -1;
}

bool MenuBar::HasFocus() const { return GetModalFocus() == this; }

// A title whose drop-down is switched off cannot be selected. The spoken item count, the access
// keys and the Alt key's choice of first title all go through this test.
bool MenuBar::IsSelectable(const MenuItem* item) const {
    for (const auto& entry : m_DropDowns)
        if (entry->m_BarItem.get() == item && !entry->m_DropDown->m_EntryAvailable) return false;
    return Menu::IsSelectable(item);
}

std::string MenuBar::GetNarrationText() const {
    const MenuItem* selected = GetSelectedItem();
    if (!selected) return "";
    int count = 0;
    for (const auto& entry : m_DropDowns)
        if (IsSelectable(entry->m_BarItem.get())) ++count;
    return "horizontal menu with " + std::to_string(count) + " items, selected " + selected->GetNarrationText() +
           ". ";
}

KeyBinding MenuBar::AccessKeyOf(const MenuItem* item) const {
    for (const auto& entry : m_DropDowns)
        if (entry->m_BarItem.get() == item) return entry->m_AccessKey;
    return KeyBinding{};
}

int MenuBar::MatchAccessKey(const sf::Event& event) const {
    for (size_t i = 0; i < m_DropDowns.size(); ++i) {
        const MenuBarMenu& entry = *m_DropDowns[i];
        if (entry.m_AccessKey.key == -1 || !MatchesBinding(event, entry.m_AccessKey)) continue;
        // A matching title that cannot be selected does not end the search, so a later one with
        // the same key can still answer.
        if (IsSelectable(entry.m_BarItem.get())) return static_cast<int>(i);
    }
    return -1;
}

void MenuBar::LeaveBar() {
    SetModalFocus(this, false);
    InterruptNarration() << "exited menu\n";
}

// Tests where the mouse is now, in window pixels, with all four edges counted as inside. An
// unavailable mouse position counts as outside.
bool MenuBar::MouseInside(const ScreenRect& rect) const {
    int mx = 0, my = 0;
    if (!GetMousePositionInWindow(mx, my)) return false;
    const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, rect);
    const float fx = static_cast<float>(mx), fy = static_cast<float>(my);
    return r.x <= fx && fx <= r.x + r.w && r.y <= fy && fy <= r.y + r.h;
}

ScreenRect MenuBar::OpenPanelRect() const {
    const int open = m_OpenIndex;
    // With nothing open the rectangle is empty.
    if (open < 0 || open >= static_cast<int>(m_DropDowns.size())) return {};
    const MenuBarMenu& entry = *m_DropDowns[static_cast<size_t>(open)];
    const Menu& dropDown = *entry.m_DropDown;
    // One and a half line heights per row, the step MenuItem::DrawRow returns: 10 rows at 0.02
    // give 0.3. Draw computes the same height, and the two must agree for clicks to match the
    // visible panel.
    const float height = static_cast<float>(dropDown.m_Items.size()) * dropDown.m_LineHeight * 1.5f;
    // The left edge is the title's rectangle as Draw last set it.
    return {entry.m_BarItem->GetRect().x, kBarHeight, kPanelWidth, height};
}

void MenuBar::CloseOnClickOutside() {
    Game* game = Game::Get();
    if (!game) return;
    for (const sf::Event& event : game->m_FrameEvents) {
        // Any mouse button counts here, not just the left one.
        if (!IsMousePress(event)) continue;
        const int open = m_OpenIndex;
        if (open >= 0 && open < static_cast<int>(m_DropDowns.size())) {
            const Menu& dropDown = *m_DropDowns[static_cast<size_t>(open)]->m_DropDown;
            // The panel shields a press only while its drop-down is active, enabled and available;
            // otherwise the press is judged against the bar alone.
            if (dropDown.IsActive() && dropDown.IsEnabled() && dropDown.m_EntryAvailable &&
                MouseInside(OpenPanelRect()))
                continue;
        }
        if (!MouseInside(GetRect())) {
            OpenMenu(-1);
            return;
        }
    }
}

bool MenuBar::OnMouseReleased() {
    int hit = -1, open = -1;
    {
        // Only the lookup runs under the lock; the menus are opened and the focus changed after it
        // is released.
        std::lock_guard<std::mutex> lock(m_BarMutex);
        for (size_t i = 0; i < m_DropDowns.size(); ++i) {
            const MenuBarMenu& entry = *m_DropDowns[i];
            // Draw skips such a title without updating its rectangle, so an old position could
            // otherwise still catch the click.
            if (!entry.m_DropDown->m_EntryAvailable) continue;
            if (MouseInside(entry.m_BarItem->GetRect())) {
                hit = static_cast<int>(i);
                break;
            }
        }
        open = m_OpenIndex;
    }
    if (hit >= 0) {
        // With title 1 open, a click on title 1 passes -1 and closes it, while a click on title 2
        // passes 2 and switches.
        OpenMenu(hit == open ? -1 : hit);
        return true;
    }
    // A click on no title takes whatever is on top off the focus stack.
    if (UIBase* top = GetModalFocus()) SetModalFocus(top, false);
    return true;
}

bool MenuBar::HandleDropDownKeys() {
    CloseOnClickOutside();
    Game* game = Game::Get();
    if (!game) return false;
    // By index: opening a drop-down leaves the list as it is, but stay safe.
    for (size_t i = 0; i < game->m_FrameEvents.size(); ++i) {
        // Copied, because a reference would dangle if a handler made the event list reallocate.
        const sf::Event event = game->m_FrameEvents[i];
        if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left) {
            // A press on the open panel stays with it (its rows take their own clicks).
            if (!MouseInside(OpenPanelRect())) OnMouseReleased();
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        if (event.key.code == sf::Keyboard::Left || event.key.code == sf::Keyboard::Right) {
            // The drop-down leaves the focus stack before the bar's own selection moves.
            // OpenMenu(-1) keeps m_SelectedIndex, so the step starts from the title that was open.
            OpenMenu(-1);
            if (event.key.code == sf::Keyboard::Left)
                SelectPrevious();
            else
                SelectNext();
            OpenMenu(m_SelectedIndex);
            return true;
        }
        const int match = MatchAccessKey(event);
        if (match >= 0) {
            OpenMenu(match);
            return true;
        }
    }
    return false;
}

void MenuBar::HandleInput() {
    Menu::HandleInput();
    // Drop-downs get their input pass even when shut, which keeps their rows' shortcuts working.
    // While the bar itself has focus they get none.
    if (!HasFocus())
        for (size_t i = 0; i < m_DropDowns.size(); ++i) {
            Menu* dropDown = m_DropDowns[i]->m_DropDown.get();
            if (dropDown->m_EntryAvailable) dropDown->HandleInput();
        }
    CloseOnClickOutside();
    Game* game = Game::Get();
    if (!game) return;
    for (size_t i = 0; i < game->m_FrameEvents.size(); ++i) {
        const sf::Event event = game->m_FrameEvents[i];
        if (event.type == sf::Event::GainedFocus || event.type == sf::Event::LostFocus) {
            // Switching windows cancels a half-made Alt tap: after Alt and Tab, the release of Alt
            // must not focus the bar.
            m_AltDown = false;
        } else if (event.type == sf::Event::KeyPressed) {
            const int code = event.key.code;
            // Any other key clears the flag, so Alt, F, then releasing Alt is not taken for a tap
            // of Alt alone.
            m_AltDown = IsAltKey(code);
            if (HasFocus()) {
                if (code == sf::Keyboard::Return || code == sf::Keyboard::Down) {
                    OpenMenu(m_SelectedIndex);
                } else if (code == sf::Keyboard::Escape) {
                    LeaveBar();
                }
            }
            const int match = MatchAccessKey(event);
            if (match >= 0) OpenMenu(match);
        } else if (event.type == sf::Event::KeyReleased && IsAltKey(event.key.code) && m_AltDown) {
            m_AltDown = false;
            // A tap of Alt backs out if the bar has focus or a drop-down is open; otherwise it
            // focuses the bar on its first selectable title.
            if (HasFocus() || m_OpenIndex >= 0) {
                OpenMenu(-1);
                LeaveBar();
            } else {
                for (size_t d = 0; d < m_DropDowns.size(); ++d)
                    if (IsSelectable(m_DropDowns[d]->m_BarItem.get())) {
                        m_SelectedIndex = m_DropDowns[d]->m_BarItem->m_Index;
                        break;
                    }
                SetModalFocus(this, true);
                Narrator::Get().Narrate(GetNarrationText(), false, true, false);
            }
        }
    }
}

void MenuBar::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    // Keeps AddMenu from growing the list while the render thread walks it.
    std::lock_guard<std::mutex> lock(m_BarMutex);
    game->SetPackedColor(0, 0, 0, 255);
    DrawFilledScreenRect(*game, {0.0f, 0.0f, 1.0f, kBarHeight}, 3);
    float x = 0.0f, openX = 0.0f;
    // Read once, so the title offset and the panel below refer to the same drop-down even if the
    // main thread changes the index meanwhile.
    const int open = m_OpenIndex;
    const bool focused = HasFocus();
    for (size_t i = 0; i < m_DropDowns.size(); ++i) {
        const MenuBarMenu& entry = *m_DropDowns[i];
        // Editors switch the flag on the main thread while this draws.
        if (!RelaxedLoad(entry.m_DropDown->m_EntryAvailable)) continue;
        MenuItem& item = *entry.m_BarItem;
        const float w = item.m_LabelText.GetWidthInMode(2);
        // This rectangle is the one clicks are tested against, so hit areas follow the label
        // widths.
        item.SetRect({x, 0.0f, w, 0.02f}, 2);
        if (focused && item.m_Index == m_SelectedIndex) {
            game->SetPackedColor(136, 136, 136, 255);
            DrawFilledScreenRect(*game, {x, 0.0f, w, kBarHeight}, 2);
        }
        item.m_LabelText.SetColors(sf::Color(item.m_Color), sf::Color::Transparent);
        item.DrawRow(x, 0.0f);
        if (static_cast<int>(i) == open) openX = x;
        // A title 0.05 wide at 0 puts the next one at 0.068.
        x += w + kBarHeight;
    }
    if (open >= 0 && open < static_cast<int>(m_DropDowns.size())) {
        Menu& dropDown = *m_DropDowns[static_cast<size_t>(open)]->m_DropDown;
        const float height = static_cast<float>(dropDown.m_Items.size()) * dropDown.m_LineHeight * 1.5f;
        game->SetPackedColor(0, 0, 0, 255);
        DrawFilledScreenRect(*game, {openX, kBarHeight, kPanelWidth, height}, m_ScaleMode);
        dropDown.DrawAt(openX, kBarHeight);
    }
    // Puts the packed colour back to opaque white after the black and grey fills.
    game->SetPackedColor(255, 255, 255, 255);
}
