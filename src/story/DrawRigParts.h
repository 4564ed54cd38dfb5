#pragma once

struct RigAppearance;
struct RigCustomization;
struct RigTint;

// The colour part `part` (0..4) of a rig is drawn with: false when none.
// Parts 0..3 take the paint's colour where its mask says; an enabled tint then
// pulls that colour toward it by the tint's alpha, or stands in for it.
bool RigPartColor(int part, const RigTint& tint, const RigCustomization* paint, float out[4]);

// Render thread: the five part models of a rig appearance with the model
// matrix in force; alpha, gamma and saturation go to every part's draw.
void DrawRigParts(const RigAppearance& appearance, const RigTint& tint, float alpha, float gamma, float saturation,
                  const RigCustomization* paint);
