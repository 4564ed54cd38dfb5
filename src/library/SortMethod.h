#pragma once
#include <SFML/Graphics/Color.hpp>

#include <map>
#include <memory>
#include <string>

class PlayableBase;
class SongMenuItem;

// The arcade list's order, 0..5. The Game keeps the current one in m_SortMethod.
using SortMethod = int;
enum SortMethodValue : SortMethod {
    SortMethod_Alphabetical = 0,
    SortMethod_Difficulty = 1,
    SortMethod_Collection = 2,
    SortMethod_Score = 3,
    SortMethod_Artist = 4,
    SortMethod_Bpm = 5,
};
constexpr int kSortMethodCount = 6;

// The name settings.json stores, the list's short label, the spoken text.
extern const std::map<SortMethod, std::string> g_SortMethodNames;
extern const std::map<SortMethod, std::string> g_SortMethodLabels;
extern const std::map<SortMethod, std::string> g_SortMethodNarrations;

// The list's less-than under the Game's current sort mode. A strict weak
// ordering in every mode, so std::sort may use it.
bool CompareSongMenuItems(const std::unique_ptr<SongMenuItem>& a, const std::unique_ptr<SongMenuItem>& b);
// The group a row falls in for the Collection order: the pack name of a song,
// "zzzzy" for a user track, "zzzzw" for a course, "zzzzx" for a ranked one.
std::string GetCollectionKey(const SongMenuItem& row);
// The tint of a playable's rows and cards: its pack's colour, grey for a user
// track, else white.
sf::Color GetCollectionColor(const PlayableBase* playable);
// Name order: both names upper-cased (a-z only), then compared as unsigned
// bytes, a prefix first.
bool NameOrderLess(const std::string& a, const std::string& b);
