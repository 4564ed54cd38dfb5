/*
 * A timed popup text built on Particle: the constructor fills the shared particle fields, and Draw
 * turns the remaining seconds into alpha.
 */
#include "render/Fader.h"

#include "graphics/RenderText.h"

Fader::Fader(RenderText* text, float x, float y, float w, float h, float lifetime, float driftX, float driftY,
             float alpha, uint8_t passMask)
    : m_Text(text) {
    m_InWorld = false;
    m_Layer = 1;
    m_Rect[0] = x;
    m_Rect[1] = y;
    m_Rect[2] = w;
    m_Rect[3] = h;
    // Draw places the text by m_DrawnRect, so this copy gives it a valid place from the start.
    for (int i = 0; i < 4; ++i) m_DrawnRect[i] = m_Rect[i];
    m_Lifetime = lifetime;
    m_Remaining = lifetime;
    m_Drift[0] = driftX;
    m_Drift[1] = driftY;
    m_Alpha = alpha;
    m_PassMask = passMask;
}

// Opaque until its last second, then fading with the time it has left.
void Fader::Draw(int64_t nowMs, float step) {
    (void)nowMs;
    (void)step;
    if (m_Text) m_Text->Draw(m_DrawnRect[0], m_DrawnRect[1], m_Remaining);
}
