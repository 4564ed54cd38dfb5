#pragma once
#include <string>

#include "render/Particle.h"
#include "ui/Narrator.h"

// An in-race dialog or tutorial box. For now it carries only the label that
// KillDialogParticles matches; its text, speaker and drawing come with the
// story dialog.
class DialogParticle : public Particle {
public:
    DialogParticle() {
        m_InWorld = false;
        m_Layer = 1;
    }
    void Draw(int64_t nowMs, float step) override {
        (void)nowMs;
        (void)step;
    }

    // Speaks the box's text, not forced, interrupting.
    void Narrate() const { Narrator::Get().Narrate(m_Text, false, true, false); }

    std::string m_DialogType;
    // Who speaks (empty: nobody) and what, shown for m_DisplaySeconds.
    std::string m_Speaker;
    std::string m_Text;
    float m_DisplaySeconds = 0.0f;
};
