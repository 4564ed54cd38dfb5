#pragma once
#include "graphics/RenderText.h"
#include "ui/ButtonPrompt.h"
#include "ui/MenuItem.h"

class Car;
class LoadoutUI;

// The loadout row that shows the stat points left to allocate and buys one
// more point into the pool.
class PointsRemainingMenuItem : public MenuItem {
public:
    ~PointsRemainingMenuItem() override = default;
    bool OnMouseReleased() override;
    float DrawRow(float x, float y) override;
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    std::string GetNarrationText() const override;

    void Init(Menu* menu, Car* car, LoadoutUI* owner);
    void AskPurchase();
    void OnPurchaseAnswer(bool yes);

    // What the texts were last built from (render thread).
    int32_t m_ShownRemaining = -1000;
    int32_t m_ShownBought = -1000;
    Car* m_Car = nullptr;
    LoadoutUI* m_Owner = nullptr;
    RenderText m_StatusText;
    RenderText m_PurchaseText;
    ButtonPrompt m_Prompt;
};
