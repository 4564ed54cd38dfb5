// Passes around the note generators that have nothing to do yet: the line-note
// layout, the post-pass, the two-player alignment, and the optional
// accessibility and situation passes of the standard generator.
#include "song/Song.h"

void Song::LayOutLineNotes(int /*player*/) {}

void Song::PostProcessCommands(int /*player*/) {}

void Song::AlignPlayerCommands() {}

void Song::RunAccessibilityPasses(int /*player*/) {}

void Song::RunSituationPasses(int /*player*/) {}
