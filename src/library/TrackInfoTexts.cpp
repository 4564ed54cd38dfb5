#include "library/TrackInfoTexts.h"

std::string GetTimingWindowName(int timingDifficulty) {
    switch (timingDifficulty) {
        case 0: return "STRICT";
        case 1: return "MODERATE";
        case 2: return "LOOSE";
        default: return "";
    }
}

void UpdateTrackInfoTexts(PlayableBase* playable) { (void)playable; }
