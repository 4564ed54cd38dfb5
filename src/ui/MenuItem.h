#pragma once
#include <string>

// One row of a menu. Rows are owned by whoever builds the menu; the menu only
// points at them.
class MenuItem {
public:
    explicit MenuItem(std::string text) : m_Text(std::move(text)) {}
    virtual ~MenuItem() = default;

    // -1 keeps the menu's scale mode.
    void SetScaleMode(int mode) { m_ScaleMode = mode; }

    std::string m_Text;
    int m_ScaleMode = -1;
    // An empty row's height of space after this row.
    bool m_GapAfter = false;
    // Extra space before this row, in window heights.
    float m_SpaceBefore = 0.0f;
};
