#pragma once
#include "ui/UIButton.h"

// A clickable area that shows only a hover outline.
class InvisibleUIButton : public UIButton {
public:
    void Draw() override;
};
