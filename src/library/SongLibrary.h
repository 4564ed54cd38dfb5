#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Course;
class SongData;

// The song library, in append order; lookups by key take the first match.
extern std::vector<std::unique_ptr<SongData>> g_SongList;
// The courses, built after every song is in the library.
extern std::vector<std::unique_ptr<Course>> g_CourseList;
// The base content's song folder names, in catalogue order.
extern const std::vector<std::string> g_BaseSongKeys;
// The base content's "Songs\\artists.json" ({"artists": [{"name", "website"}]});
// null until one is read.
extern nlohmann::json g_ArtistsJson;

// Gathers the songs of one content root (the empty name: the base content),
// replacing the entries of that pack, then applies the hidden, locked and pack
// tables. The base pass also scans the user tracks and reads the course ranks.
void DigUpSongData(std::string productName);
// The start-up song step: resets the highest song rating and gathers every
// installed product, the base content first.
void DigUpSongDataForAllProducts();
// The song folder names of a content root: the base list for the base content,
// else the "SongNames" of the pack's "Songs\\tracknames.json" (names that would
// leave the pack's "Songs\\" folder are skipped).
std::vector<std::string> ReadTrackNames(const std::string& assetFolder, const std::string& dlcFolder);
// Each acts on the first entry with exactly that key; nothing when none has it.
void LockSong(const std::string& key);
void SetSongHiddenFlag(const std::string& key);
void SetSongPackName(const std::string& key, const std::string& packName);
// Destroys every entry of the library.
void ClearSongLibrary();
// Rebuilds the user-track part of the library: every user-track entry goes, then
// each folder below the asset folder's "Tracks\\" with a track.json is loaded
// (library/UserTracks.cpp).
void DigUpUgc();

// The scores file, "saves\\scores.json" below the game folder.
std::string ScoresFilePath();
// The parsed scores file, or null when it is missing or broken (a broken one is
// logged, and kept as "scores.json.bad" by the next save).
nlohmann::json LoadScoresDocument();
// Writes every song's and course's records and the course ranks to the scores file.
void SaveScores();
