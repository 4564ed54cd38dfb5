#include "editors/Editor.h"

#include <cmath>

#include "core/Game.h"

std::mutex g_EditorMutex;
bool g_UseGameCamera = false;
Position g_EditorCursor;
Position g_EditorAnchor;
Position g_EditorGrid(0.5f);
Position g_PlayStartCursor(0.0f);
bool g_PlayStartCursorValid = true;
bool g_EditorMouseHeld[3] = {false, false, false};
float g_EditorMousePressX[3] = {0.0f, 0.0f, 0.0f};
float g_EditorMousePressY[3] = {0.0f, 0.0f, 0.0f};
float g_EditorMouseX = 0.0f;
float g_EditorMouseY = 0.0f;

Position SnapToGrid(const Position& p) {
    const double d = g_EditorGrid.denominator > 0 ? g_EditorGrid.denominator : 1;
    return Position(static_cast<float>(std::round(d * p.value) / d));
}

void SnapCursorToGrid(bool keepAnchor, bool onlyWithoutSelection) {
    if (onlyWithoutSelection && g_EditorCursor != g_EditorAnchor) return;
    g_EditorCursor = SnapToGrid(g_EditorCursor);
    if (!keepAnchor) g_EditorAnchor = g_EditorCursor;
}

void RequestAudioScrub() {
    Game* game = Game::Get();
    if (game && game->m_AudioScrubbingEnabled) game->m_ScrubRequested = true;
}
