#include "library/SongLibrary.h"

#include "library/SongData.h"

std::vector<SongData*> g_SongList;

void ClearSongLibrary() {
    for (SongData* song : g_SongList) delete song;
    g_SongList.clear();
}
