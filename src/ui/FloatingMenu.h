#pragma once
#include <memory>

#include "ui/Menu.h"

// A menu that floats over a view instead of dropping down from a bar: drawn at
// whatever point its owner gives, only while shown (m_Enabled), and worked with
// the mouse alone, so keys meant for the view never reach its rows.
class FloatingMenu : public Menu {
public:
    // Made hidden.
    FloatingMenu(float lineHeight, int scaleMode);

    // Hover and clicks on the rows; no keys and no pad buttons.
    void HandleInput() override;
    void DrawAt(float x, float y) override;
    bool TakesKeyNavigation() const override { return false; }
};

std::shared_ptr<FloatingMenu> MakeFloatingMenu(float lineHeight, int scaleMode);
