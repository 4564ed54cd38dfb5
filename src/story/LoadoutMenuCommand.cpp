/*
 * Draws a command row as an arrow with its label 0.053 to the right, and widens the row's bounds
 * by the same 0.053 to match.
 */
#include "story/LoadoutMenuCommand.h"

#include "library/LibraryCanvas.h"
#include "library/SongSelectionAssets.h"
#include "story/LoadoutDraw.h"

ScreenRect LoadoutMenuCommand::GetBounds(float x, float y) {
    ScreenRect bounds = MenuItem::GetBounds(x, y);
    bounds.w += 0.053f;
    return bounds;
}

float LoadoutMenuCommand::DrawRow(float x, float y) {
    DrawLoadoutArrow(g_RightArrowGrayImage, x, y, IsSelected() ? 1.0f : 0.5f);
    Canvas().Text(m_LabelText, x + 0.053f, y, 1.0f);
    return LineHeight() * 1.5f;
}
