#pragma once
#include "ui/UILayout.h"

// Stacks the active buttons in the bottom-right corner: the last added at the
// bottom, each earlier one a row higher, right edges 0.021 window heights from the
// window's edge. Positions are worked out again at every draw, so a new label or
// input device moves the buttons in the next frame.
class UIButtonCornerLayout : public UILayout {
public:
    static constexpr float kBottomRowY = 0.96f;
    static constexpr float kRowStep = 0.04f;

    void HandleInput() override;
    void Draw() override;
    virtual void Layout();
};
