#include "library/TrackInfoTexts.h"

#include "library/PlayableBase.h"
#include "library/SongSelectionScreen.h"

// The info panel's texts, its help and the artists' addresses come with the
// arcade drawing; until then these fill nothing, say nothing and know no address.
void UpdateTrackInfoTexts(PlayableBase* playable) { (void)playable; }

std::string GetArtistWebsite(const PlayableBase* playable) {
    (void)playable;
    return std::string();
}

void SongSelectionScreen::NarrateHelp() {}
