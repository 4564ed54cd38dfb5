#pragma once
// The decision of the render thread's mission dialog step on one entry of the
// dialog list, as a plain function of the entry and the game state it reads.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Song;

struct DialogStepContext {
    const Song* song = nullptr;
    // The beat of the frame's draw time.
    float drawBeat = 0.0f;
    bool rhythmInput5Used = true;
    bool rhythmInput7Used = true;
    int numberOfRhythmInputs = 0;
    bool holdsDisabled = false;
    int narration = 2;
    // The campaign's mission difficulty (1 STANDARD); 0 without a campaign.
    int missionDifficulty = 1;
    // Player 1 plays with audible cues.
    bool audibleCues = false;
    bool trainingWheels = false;
};

struct DialogStepDecision {
    // The index moves on (taken or skipped); false: the entry waits.
    bool advance = false;
    // Moved on without showing anything.
    bool skipped = false;
    std::string text;
    std::string speaker;
    std::string dialogType;
    float duration = 8.0f;
    int buttonsTutorialKind = 0;
    bool boostDisabledForTutorial = false;
    bool highlightHealth = false;
    bool highlightBoostCharges = false;
    bool trainingWheels = false;
    bool shakeCamera = false;
    float rivalBoost = 0.0f;
    std::optional<float> playerBoost;
    std::optional<float> playerHealth;
    float stayAheadDistanceSeconds = -1.0f;
};

// An entry that is not an object is skipped (with a log line); keys of the wrong
// JSON type take their defaults.
DialogStepDecision DecideDialogEntry(const nlohmann::json& entry, const DialogStepContext& context);
