#pragma once
#include <SFML/Graphics/CircleShape.hpp>

#include <memory>
#include <vector>

#include "campaign/RequirementMeter.h"
#include "graphics/HealthBarModel.h"
#include "graphics/Model.h"
#include "graphics/RenderText.h"
#include "render/PosRotScale.h"
#include "ui/ButtonPrompt.h"

class Game;

// What the render thread makes before its loop and owns until it quits: the
// race HUD's texts, meters and circle shapes, and the transform chains of the bar
// placement. Drawn by the race passes.
class RenderThreadResources {
public:
    // The texts up to the speed value, then the Game-owned texts and meters.
    void CreateBeforeTargets(Game& game);
    // After the targets: the frame-rate text, the meters' labels, the circles.
    void CreateAfterTargets(Game& game);

    RenderText m_TrackName, m_PlacementNumber, m_PlacementSuffix;
    RenderText m_RankNumber, m_RankSuffix, m_RankLabel;
    RenderText m_BoostActivated, m_BatteryCharged, m_AutoplayOn, m_PracticeMode, m_Steer;
    RenderText m_RaceClock, m_Combo, m_HoldLabel;
    RenderText m_RivalDigits[10];
    RenderText m_RivalMark;
    RenderText m_VelocityLabel, m_HealthLabel, m_BoostLabel, m_HyperLabel, m_FireLabel, m_SpeedValue;
    RenderText m_FramesPerSecond;
    RequirementMeter m_Meters[5];
    // The boost and dedicated-hyper prompts; they follow rebinding by themselves.
    ButtonPrompt m_BoostPrompt;
    ButtonPrompt m_HyperPrompt;
    sf::CircleShape m_RivalCircle{0.0f, 30};
    sf::CircleShape m_PaceCarCircle{0.0f, 30};
    sf::CircleShape m_PracticeRing{0.0f, 30};
    sf::CircleShape m_RestartDot{0.0f, 30};
    std::vector<PosRotScale> m_BarChains[3];
    // The health and boost bars: the loaded models and the bars fitted from them.
    enum Bar { HealthBackground, HealthBar, BoostBackground, BoostBar };
    std::unique_ptr<Model> m_BarSources[4];
    HealthBarModel m_Bars[4];
};

// The bar files in the order of RenderThreadResources::Bar.
extern const char* const kHudBarModelFiles[4];
