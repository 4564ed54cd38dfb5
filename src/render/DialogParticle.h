#pragma once
#include <string>

#include "render/Particle.h"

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

    std::string m_DialogType;
};
