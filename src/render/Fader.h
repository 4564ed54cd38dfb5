#pragma once
#include "render/Particle.h"

class RenderText;

// A text that shows for its lifetime and drifts while it fades: the judgement
// popups. The text belongs to the Game; the fader only points at it.
class Fader : public Particle {
public:
    // Rectangle in shares of the window (x, y, w, h), lifetime in seconds, drift
    // in window heights per second, alpha at the start, pass mask of the views.
    Fader(RenderText* text, float x, float y, float w, float h, float lifetime, float driftX, float driftY, float alpha,
          uint8_t passMask);

    // Its text at the drawn point, alpha = the seconds it has left.
    void Draw(int64_t nowMs, float step) override;

    RenderText* m_Text = nullptr;
};
