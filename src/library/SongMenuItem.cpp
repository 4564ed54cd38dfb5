#include "library/SongMenuItem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SortMethod.h"

std::vector<std::unique_ptr<SongMenuItem>> g_SongMenuItems;
std::recursive_mutex g_SongMenuItemsMutex;
int g_SelectedItemIndex = -1;

namespace {

constexpr float kRowTextSize = 0.024f;

using Rows = std::vector<std::unique_ptr<SongMenuItem>>;

// The rows of the last list, by entry and difficulty: a rebuild takes them
// over instead of making new ones (each row is a text registered with the
// graphics objects, whose making and freeing cost more than the sort).
class KeptRows {
public:
    explicit KeptRows(Rows rows) : m_Rows(std::move(rows)) {
        std::sort(m_Rows.begin(), m_Rows.end(), [](const auto& a, const auto& b) { return KeyOf(*a) < KeyOf(*b); });
        m_Keys.reserve(m_Rows.size());
        for (const auto& row : m_Rows) m_Keys.push_back(KeyOf(*row));
    }
    // The kept row of this entry and difficulty, or null.
    std::unique_ptr<SongMenuItem> Take(PlayableBase* playable, int difficulty) {
        const Key key{reinterpret_cast<std::uintptr_t>(playable), difficulty};
        const auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), key);
        if (it == m_Keys.end() || *it != key) return nullptr;
        return std::move(m_Rows[static_cast<size_t>(it - m_Keys.begin())]);
    }

private:
    using Key = std::pair<std::uintptr_t, int>;
    static Key KeyOf(const SongMenuItem& row) {
        return {reinterpret_cast<std::uintptr_t>(row.m_Playable), row.m_Difficulty};
    }
    Rows m_Rows;
    std::vector<Key> m_Keys;
};

void AddRow(Rows& rows, KeptRows& kept, PlayableBase* playable, int difficulty, const sf::Color& fill) {
    std::unique_ptr<SongMenuItem> row = kept.Take(playable, difficulty);
    if (row)
        row->Refresh();
    else
        row = std::make_unique<SongMenuItem>(playable, difficulty);
    Game* game = Game::Get();
    row->SetFont(game ? &game->m_FontRajdhaniRegular : nullptr, kRowTextSize, 1);
    row->SetString(row->m_SortUpperName);
    row->SetColors(fill, sf::Color(0, 0, 0, 0));
    rows.push_back(std::move(row));
}

// CompareSongMenuItems' Difficulty order (the rating, then the name order) over
// a flat list of keys: the same comparisons give the same order, without going
// to every row again for each one (three rows a song make this the longest sort).
void SortByRatingThenName(Rows& rows) {
    struct Key {
        float rating;
        const std::string* name;
        size_t row;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) keys.push_back({rows[i]->m_Rating, &rows[i]->m_SortUpperName, i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.rating == b.rating) return *a.name < *b.name;
        return a.rating < b.rating;
    });
    Rows sorted;
    sorted.reserve(rows.size());
    for (const Key& key : keys) sorted.push_back(std::move(rows[key.row]));
    rows = std::move(sorted);
}

}  // namespace

SongMenuItem::SongMenuItem(PlayableBase* playable, int difficulty) : m_Playable(playable), m_Difficulty(difficulty) {
    Refresh();
}

void SongMenuItem::Refresh() {
    m_Rating = m_Playable ? m_Playable->GetRating(m_Difficulty) : 0.0f;
    m_SortName = GetName();
    m_SortUpperName = ToUpper(m_SortName);
    m_SortCollectionKey = GetCollectionKey(*this);
    const SongData* song = GetSong();
    m_SortArtist = song ? song->m_Artist : std::string();
}

std::string SongMenuItem::GetName() const { return m_Playable ? m_Playable->GetName() : std::string(); }

SongData* SongMenuItem::GetSong() const { return dynamic_cast<SongData*>(m_Playable); }

// The rig's level: the mixer reads it for every block, so writers go through RelaxedStore.
int& PlayerDifficulty(int player) {
    Game& game = *Game::Get();
    const bool shared = game.m_GameMode != 0 && !game.m_Player2UsesVisibleCues;
    const int index = (player == 1 && !shared) ? 1 : 0;
    return game.m_PlayerCars[index].m_RigLevel;
}

void BuildSongMenuItems() {
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    KeptRows kept(std::move(*rows));
    rows->clear();
    Game& game = *Game::Get();
    const int mode = game.m_SortMethod;
    const int playerDifficulty = PlayerDifficulty(0);
    for (const auto& song : g_SongList) {
        if (!song || song->IsHidden()) continue;
        const sf::Color fill = GetCollectionColor(song.get());
        for (int i = 0; i < PlayableBase::kDifficultyCount; ++i) {
            if (mode != SortMethod_Difficulty) {
                if (i != playerDifficulty) continue;
            } else {
                if (song->GetRating(i) == 0.0f) continue;
                const int limit = song->m_IsUgc ? 4 : game.m_HighestUnlockedDifficulty;
                if (i > limit) continue;
            }
            AddRow(*rows, kept, song.get(), i, fill);
        }
    }
    if (mode != SortMethod_Artist)
        for (const auto& course : g_CourseList)
            if (course) AddRow(*rows, kept, course.get(), 0, sf::Color(255, 255, 255, 255));
    if (mode == SortMethod_Difficulty)
        SortByRatingThenName(*rows);
    else
        std::sort(rows->begin(), rows->end(), CompareSongMenuItems);
    // The kept selection may lie past a list rebuilt shorter.
    if (rows->empty())
        g_SelectedItemIndex = -1;
    else if (g_SelectedItemIndex >= static_cast<int>(rows->size()))
        g_SelectedItemIndex = static_cast<int>(rows->size()) - 1;
}

SongMenuItem* SelectedSongMenuItem() {
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    if (g_SelectedItemIndex < 0 || g_SelectedItemIndex >= static_cast<int>(rows->size())) return nullptr;
    return (*rows)[static_cast<size_t>(g_SelectedItemIndex)].get();
}
