#pragma once
#include <string>

class PlayableBase;

// Fills the arcade list's shared info texts for the playable, or for the list's
// selected entry when none is given.
void UpdateTrackInfoTexts(PlayableBase* playable);

// The web address text of the playable's artist (several separated by commas),
// empty when there is none.
std::string GetArtistWebsite(const PlayableBase* playable);
