#pragma once

#include <string>

class RenderText;

// What every dialog draws before its content (render thread): the whole window
// dimmed to black at `dimAlpha`, the black box behind the question (optional),
// the white rule under it and the question, title or prompt text.
void DrawDialogFrame(int dimAlpha, bool drawBox, RenderText& title);

// The dialogs' question, title and prompt font: bold at 0.024 in scale mode 1.
void SetDialogTitleFont(RenderText& text);

// Every dialog narrates its opening line this way: not forced, interrupting, not polite.
void NarrateDialogLine(const std::string& text);
