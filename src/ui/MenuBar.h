#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SFML/Window/Event.hpp>

#include "core/InputBindings.h"
#include "ui/Menu.h"

class MenuItem;

// The horizontal strip of drop-down titles across the top of the window that
// the editors share. Alt alone focuses it, Alt and a letter opens a drop-down,
// the arrows move between drop-downs, Escape backs out; a click on a title
// toggles its drop-down and a click elsewhere closes them. Closed drop-downs
// keep their commands' shortcuts working.
class MenuBar : public Menu {
public:
    struct MenuBarMenu {
        MenuBarMenu(std::unique_ptr<MenuItem> barItem, std::shared_ptr<Menu> dropDown, std::string label,
                    std::string name, KeyBinding accessKey);
        ~MenuBarMenu();
        // The title row in the bar.
        std::unique_ptr<MenuItem> m_BarItem;
        std::shared_ptr<Menu> m_DropDown;
        // The title as drawn, the access letter in brackets.
        std::string m_Label;
        // The plain title, spoken before " menu. ".
        std::string m_Name;
        KeyBinding m_AccessKey;
    };

    MenuBar();
    ~MenuBar() override;

    void HandleInput() override;
    void Draw() override;
    bool OnMousePressed() override { return true; }
    bool OnMouseReleased() override;
    void OnHoverEnter() override {}
    bool IsSelectable(const MenuItem* item) const override;
    std::string GetNarrationText() const override;
    bool IsHorizontal() const override { return true; }
    bool TakesKeyNavigation() const override { return HasFocus(); }

    void AddMenu(std::shared_ptr<Menu> dropDown, const std::string& name, const KeyBinding& accessKey);
    // Opens drop-down `index` (0 .. count - 1), or closes them all with -1.
    void OpenMenu(int index);
    void CloseMenus() { OpenMenu(-1); }
    // The bar is the top of the focus stack.
    bool HasFocus() const;
    // Run by an open drop-down on top of the focus stack before its own keys:
    // true only when it switched or opened a drop-down.
    bool HandleDropDownKeys();
    // A press outside the bar and outside the open drop-down's panel closes them.
    void CloseOnClickOutside();
    // The access key of the drop-down whose title is `item` (key -1 for none).
    KeyBinding AccessKeyOf(const MenuItem* item) const;
    // The open drop-down's panel, in the bar's scale mode.
    ScreenRect OpenPanelRect() const;

    int OpenIndex() const { return m_OpenIndex; }
    size_t MenuCount() const { return m_DropDowns.size(); }
    const MenuBarMenu& DropDown(size_t i) const { return *m_DropDowns[i]; }

private:
    // The first available drop-down whose access key matches the press, or -1.
    int MatchAccessKey(const sf::Event& event) const;
    void LeaveBar();
    bool MouseInside(const ScreenRect& rect) const;

    std::vector<std::shared_ptr<MenuBarMenu>> m_DropDowns;
    // Guards drawing and clicks against AddMenu.
    mutable std::mutex m_BarMutex;
    // The render thread reads it to draw the open panel.
    std::atomic<int32_t> m_OpenIndex{-1};
    // An Alt key went down with no other key after it.
    bool m_AltDown = false;
};
