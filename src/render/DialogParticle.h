#pragma once
#include <memory>
#include <string>
#include <vector>

#include "render/Particle.h"
#include "story/DialogDisplay.h"

class RenderText;

// An in-race dialog or tutorial box: a speaker's line in its DialogDisplay, or
// a plain dark box of wrapped lines with the input prompts of a buttons
// tutorial. Its creator fills kind, type, next event and flags before adding
// it, then narrates it.
class DialogParticle : public Particle {
public:
    // Lives `duration` seconds of song time (the lifetime is divided by the game
    // speed). A speaker starts its line on the display.
    DialogParticle(std::string text, std::string speaker, float duration);
    // Clears the Game's highlights and tutorial kind that this box set, starts
    // its next dialog event (which may add the next box) and lowers the count
    // of speaking boxes.
    ~DialogParticle() override;

    void Draw(int64_t nowMs, float step) override;
    // A bulk clear must not chain into a new dialog.
    void OnRemove() override;
    // The speaker's name, " says " and the text, or the text alone.
    void Narrate();

    std::string m_DisplayText;
    std::string m_RawText;
    std::vector<std::unique_ptr<RenderText>> m_Lines;
    bool m_HasSpeaker = false;
    // The speaker key of a box with a speaker.
    std::string m_Speaker;
    bool m_NeedsWrap = true;
    DialogDisplay m_Display;
    // 0 none; 1 to 7 pick the input prompts of a plain box.
    int32_t m_ButtonsTutorialKind = 0;
    // A free label that KillDialogParticles matches ("clearonboost").
    std::string m_DialogType;
    std::string m_NextDialogEvent;
    bool m_HighlightHealth = false;
    bool m_HighlightBoostCharges = false;
};

// The keyboard prompts and controller-diagram mask of a buttons-tutorial kind
// (rhythm-input mode for kind 1); inputs -1 are unused. Kinds outside 1..7 have
// neither.
struct DialogPromptSet {
    int inputs[2] = {-1, -1};
    uint32_t controllerMask = 0;
};
DialogPromptSet DialogPromptsForKind(int kind, int rhythmInputMode);
