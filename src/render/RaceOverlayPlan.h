#pragma once
#include <string>

// What the race frame's overlays show at one moment: worked out from the game
// state and the game clock, then drawn. Tests read it back.
struct RaceOverlayPlan {
    enum class Result { None, Success, Failure };

    bool autoplayLabel = false;
    bool practiceLabel = false;
    bool pauseMenu = false;
    // The pause panel's height; the practice timeline shows with the taller one.
    float pausePanelHeight = 0.29f;
    bool practiceTimeline = false;
    // Black over the window, 0 for none.
    int fadeInAlpha = 0;
    // "SUCCESS" in the middle of a course, at (0, 0.275) with resultAlpha.
    bool courseGoesOn = false;
    // The sliding result text at (resultX, 0.275) with resultAlpha.
    Result result = Result::None;
    float resultX = 0.0f;
    float resultAlpha = 0.0f;
    int fadeOutAlpha = 0;
    bool songCard = false;
    float songCardAlpha = 0.0f;
    bool editorBar = false;
    // Empty unless the frame rate shows.
    std::string fpsText;
};

// The frame rate with one decimal and " FPS".
std::string FramesPerSecondText(float fps);
