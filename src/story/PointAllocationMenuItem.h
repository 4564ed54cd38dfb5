#pragma once
#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

class Car;

// A loadout row that spreads stat points over one stat of a rig: left lowers,
// right raises. In a campaign that buys points per stat, confirm buys a point
// straight into the stat.
class PointAllocationMenuItem : public MenuItem {
public:
    ~PointAllocationMenuItem() override = default;
    bool OnMouseReleased() override;
    ScreenRect GetBounds(float x, float y) override;
    float DrawRow(float x, float y) override;
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    std::string GetNarrationText() const override;

    void Init(Menu* menu, Car* car, int stat, const std::string& help);
    // Per-stat campaigns: asks to buy a point into this stat.
    void AskPurchase();
    void OnPurchaseAnswer(bool yes);

    Car* m_Car = nullptr;
    int m_Stat = 0;
    RenderText m_Label;
    RenderText m_Help;
    std::string m_HelpString;
    // The price asked for the point on offer.
    int32_t m_AskedPrice = 0;

private:
    void Allocate(bool increase);
};
