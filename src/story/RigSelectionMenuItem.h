#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/ButtonPrompt.h"
#include "ui/MenuItem.h"

struct RigPart;

// The parts of a rig the player may recolour: parts 0..3 in order while each
// has a model that is not empty; at most 4.
int CountColorableParts(const std::vector<RigPart>* parts);

// The loadout row of the player's rig skin: left and right step through the
// unlocked skins with a turning preview; the customizable one leads on to the
// colours.
class RigSelectionMenuItem : public MenuItem {
public:
    ~RigSelectionMenuItem() override = default;
    bool OnMouseReleased() override;
    ScreenRect GetBounds(float x, float y) override;
    float DrawRow(float x, float y) override;
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    std::string GetNarrationText() const override;

    void Init(Menu* menu);
    // Steps the panel player's selected rig among the unlocked ones, wrapping.
    void ChangeRig(bool previous);
    // The player whose rig the row shows: its panel's, else the first.
    int Player() const;

    RenderText m_ClassText;
    RenderText m_NameText;
    RenderText m_CustomizeText;
    ButtonPrompt m_Prompt;
    bool m_Customizable = false;
    std::function<void()> m_CustomizeCallback;

private:
    // Render thread: what the texts were last set to.
    int32_t m_ClassShown = -1;
    int32_t m_RigShown = -1;
};
