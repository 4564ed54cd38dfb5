#pragma once
#include <string>

class PlayableBase;

// The timing difficulty's name: 0 "STRICT", 1 "MODERATE", 2 "LOOSE", else "".
std::string GetTimingWindowName(int timingDifficulty);
// Fills the shared info texts of the arcade list for a playable, or for the
// list's current one when none is given (the texts come with the track list's
// info panel; nothing to fill yet).
void UpdateTrackInfoTexts(PlayableBase* playable);
