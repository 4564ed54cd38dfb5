#pragma once
#include <vector>

class SongData;

// The catalogue's song list; it owns its entries.
extern std::vector<SongData*> g_SongList;

// Deletes every entry of the song list and empties it.
void ClearSongLibrary();
