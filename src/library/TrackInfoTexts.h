#pragma once
#include <atomic>
#include <mutex>
#include <string>

class PlayableBase;

// The info panel's texts (title, score or time, artist, creator, web address,
// difficulty, rating, notes, BPM, a course's tracks) are shared by the list's
// drawing and the cards of other screens. One lock covers them: the writer
// holds it while it fills them, every drawer while it draws them, and whoever
// also holds the row lock takes this one after it.
extern std::recursive_mutex g_InfoTextsMutex;
// Raised by anyone who wants the texts rebuilt; the list's drawing rebuilds
// them on the render thread and lowers it.
extern std::atomic<bool> g_InfoTextsRefresh;

// Fills the info texts for the playable, or without one for the selected row's
// playable, which becomes the game's last selected playable (nothing without a
// selected row).
void UpdateTrackInfoTexts(const PlayableBase* playable);

// The artist's web address(es) of a song, commas between several: the song's own
// "url", else the first "artists.json" entry named exactly as its artist. Empty
// for a course or when none is known.
std::string GetArtistWebsite(const PlayableBase* playable);

// The spoken help of the list for that playable (null: only the key sentences).
std::string TrackHelpText(const PlayableBase* playable);

// "m'ss\"mmm" of a best time in seconds; "NONE" for exactly 0.
std::string FormatBestTime(float seconds);
