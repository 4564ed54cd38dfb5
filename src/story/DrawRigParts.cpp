/*
 * Chooses a colour for each rig part from the player's paint and an optional tint, then draws the
 * parts that have a model.
 */
#include "story/DrawRigParts.h"

#include "graphics/Model.h"
#include "render/RigAppearance.h"
#include "story/RigCustomization.h"
#include "ui/RigPart.h"

bool RigPartColor(int part, const RigTint& tint, const RigCustomization* paint, float out[4]) {
    bool has = false;
    // The fifth part ("Extras") is never repainted.
    if (part != 4 && part >= 0 && paint && (paint->m_ColorMask & (1u << part))) {
        // Bytes become 0..1 floats, so 51 gives 0.2.
        for (int c = 0; c < 3; ++c) out[c] = paint->m_Colors[part][c] / 255.0f;
        out[3] = 1.0f;
        has = true;
    }
    if (!tint.m_Enabled) return has;
    if (!has) {
        for (int c = 0; c < 4; ++c) out[c] = tint.m_Color[c];
        return true;
    }
    const float a = tint.m_Color[3];
    // With paint 0.2, tint 1.0 and tint alpha 0.25 the channel becomes 0.4; the output alpha moves
    // from 1 to 0.8125.
    for (int c = 0; c < 4; ++c) out[c] += (tint.m_Color[c] - out[c]) * a;
    return true;
}

void DrawRigParts(const RigAppearance& appearance, const RigTint& tint, float alpha, float gamma, float saturation,
                  const RigCustomization* paint) {
    if (!appearance.m_Parts) return;
    const std::vector<RigPart>& parts = *appearance.m_Parts;
    for (int i = 0; i < 5 && i < static_cast<int>(parts.size()); ++i) {
        Model* model = parts[static_cast<size_t>(i)].m_Model.get();
        if (!model) continue;
        float colour[4];
        // On false the array was never filled, so null is passed instead.
        const bool coloured = RigPartColor(i, tint, paint, colour);
        model->Draw(0, coloured ? colour : nullptr, 0, 0, alpha, 0, gamma, saturation);
    }
}
