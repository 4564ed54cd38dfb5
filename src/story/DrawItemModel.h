#pragma once
#include "graphics/ScreenRect.h"

struct RigAppearance;
struct RigCustomization;

// Render thread: a rig turning once every 20 s of game clock in a perspective
// view of the rectangle (window heights from the 16:10 area's left edge), in
// the player's colours. Nothing without a model; the full-window viewport
// again afterwards.
void DrawItemModel(const ScreenRect& viewport, const RigAppearance* model, const RigCustomization* colours);
