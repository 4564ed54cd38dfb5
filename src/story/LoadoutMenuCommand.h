#pragma once
#include "ui/MenuCommand.h"

// A command row of the loadout's appearance view: an arrow, then the label.
class LoadoutMenuCommand : public MenuCommand {
public:
    ScreenRect GetBounds(float x, float y) override;
    float DrawRow(float x, float y) override;
};
