#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/RenderText.h"

class PlayableBase;
class SongData;

// One row of the arcade list: a song at one difficulty, or a course. The text it
// draws is the upper-cased name.
class SongMenuItem : public RenderText {
public:
    SongMenuItem(PlayableBase* playable, int difficulty);

    std::string GetName() const;
    // The row's song, or null for a course.
    SongData* GetSong() const;

    // Takes the entry's rating and sort keys again (a row of the last list kept
    // for the same entry and difficulty).
    void Refresh();
    // The same, with the sort keys copied from a row of the same entry that has
    // just taken them: an entry's rows differ only in their rating.
    void RefreshLike(const SongMenuItem& sibling);

    PlayableBase* m_Playable = nullptr;  // the catalogue owns it
    int m_Difficulty = 0;                // 0 for a course
    float m_Rating = 0.0f;               // the entry's rating at m_Difficulty when built
    // The entry's name, collection key and artist when built: the sort compares
    // each row many times, and copying them out of the entry for every
    // comparison cost more than the rest of the rebuild.
    std::string m_SortName;
    // The name upper-cased, as the row shows it: the name order compares these
    // bytes, so no comparison upper-cases a letter again.
    std::string m_SortUpperName;
    std::string m_SortCollectionKey;
    std::string m_SortArtist;
};

// The rows in display order and the selected row (-1: none). Both outlive the
// screens and are reached only under g_SongMenuItemsMutex (through
// ProtectedObjectAccess): the render thread draws the list under it, and the
// main thread's helpers take it again while they hold it.
extern std::vector<std::unique_ptr<SongMenuItem>> g_SongMenuItems;
extern std::recursive_mutex g_SongMenuItemsMutex;
extern int g_SelectedItemIndex;

// A player's chosen difficulty (0..4): the player's own rig record, or player
// 1's when audible cues are on and player 2 does not use visible cues.
int& PlayerDifficulty(int player);

// Rebuilds and sorts the rows from the catalogue under the current sort mode,
// then keeps the selection on a row: past the end it becomes the last row, an
// empty list has none (-1). Which row to select is the caller's.
void BuildSongMenuItems();
// The selected row under the lock, or null when none is selected.
SongMenuItem* SelectedSongMenuItem();
