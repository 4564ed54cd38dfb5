#pragma once

class Song;

// Whether the song's damaging track surfaces are in play (and drawn): always
// for songs made before game version 2, otherwise only inside a mission of the
// calling thread that enables them. False without a song.
bool IsDamagingTrackEnabled(const Song* song);
