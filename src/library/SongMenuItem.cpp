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
using RowKey = std::pair<std::uintptr_t, int>;

// The sort keys of a row: its rating, the rank of its name among the list's
// names (equal names, equal ranks; its entry's number until ranked) and where
// it stands.
struct RatingKey {
    float rating;
    uint32_t nameRank;
    uint32_t row;
};
// The name of one entry's rows, and the entry's number in build order.
struct NameKey {
    const std::string* name;
    uint32_t entry;
};

// What a rebuild works in, kept from one rebuild to the next (only the thread
// that holds the rows' lock rebuilds): a list of thousands of rows would
// otherwise give its buffers back to the system and fault them in again on
// every rebuild.
struct RebuildScratch {
    std::vector<std::pair<RowKey, uint32_t>> kept;
    std::vector<RatingKey> keys;
    std::vector<NameKey> names;
    std::vector<uint32_t> ranks;
    Rows rows;
    Rows sorted;
};
RebuildScratch& Scratch() {
    static auto* scratch = new RebuildScratch();
    return *scratch;
}

// The rows of the last list, by entry and difficulty: a rebuild takes them
// over instead of making new ones (each row is a text registered with the
// graphics objects, whose making and freeing cost more than the sort).
class KeptRows {
public:
    explicit KeptRows(Rows rows) : m_Rows(std::move(rows)), m_Keys(Scratch().kept) {
        m_Keys.clear();
        for (size_t i = 0; i < m_Rows.size(); ++i) m_Keys.push_back({KeyOf(*m_Rows[i]), static_cast<uint32_t>(i)});
        std::sort(m_Keys.begin(), m_Keys.end());
    }
    // The kept rows' buffer goes back to the scratch space, for the next list.
    ~KeptRows() {
        m_Rows.clear();
        if (m_Rows.capacity() > Scratch().rows.capacity()) Scratch().rows = std::move(m_Rows);
    }
    size_t Size() const { return m_Rows.size(); }
    // The kept row of this entry and difficulty, or null.
    std::unique_ptr<SongMenuItem> Take(PlayableBase* playable, int difficulty) {
        const RowKey key{reinterpret_cast<std::uintptr_t>(playable), difficulty};
        const auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), key,
                                         [](const auto& entry, const RowKey& k) { return entry.first < k; });
        if (it == m_Keys.end() || it->first != key) return nullptr;
        return std::move(m_Rows[it->second]);
    }

private:
    static RowKey KeyOf(const SongMenuItem& row) {
        return {reinterpret_cast<std::uintptr_t>(row.m_Playable), row.m_Difficulty};
    }
    Rows m_Rows;
    std::vector<std::pair<RowKey, uint32_t>>& m_Keys;
};

void AddRow(Rows& rows, KeptRows& kept, PlayableBase* playable, int difficulty, const sf::Color& fill) {
    std::unique_ptr<SongMenuItem> row = kept.Take(playable, difficulty);
    // The entry's row just before, when this is a further difficulty of it.
    const SongMenuItem* sibling = !rows.empty() && playable && rows.back()->m_Playable == playable ? rows.back().get() : nullptr;
    if (!row) {
        row = std::make_unique<SongMenuItem>(playable, difficulty);
    } else if (sibling) {
        row->RefreshLike(*sibling);
    } else {
        row->Refresh();
    }
    Game* game = Game::Get();
    row->SetFont(game ? &game->m_FontRajdhaniRegular : nullptr, kRowTextSize, 1);
    row->SetString(row->m_SortUpperName);
    row->SetColors(fill, sf::Color(0, 0, 0, 0));
    rows.push_back(std::move(row));
}

// CompareSongMenuItems' Difficulty order (the rating, then the name order) over
// flat keys taken as the rows are built, while each row is at hand. An entry's
// rows are built side by side and share its name, so the names are ordered once
// an entry and the rows compare whole numbers: three rows a song make this the
// longest sort, and most of its rows share a rating. Rows equal in both keep
// the order they were built in.
class RatingOrder {
public:
    RatingOrder() : m_Scratch(Scratch()) {
        m_Scratch.names.clear();
        m_Scratch.keys.clear();
    }
    // The rows from `first` on are one entry's.
    void AddEntry(const Rows& rows, size_t first) {
        if (first >= rows.size()) return;
        const auto entry = static_cast<uint32_t>(m_Scratch.names.size());
        m_Scratch.names.push_back({&rows[first]->m_SortUpperName, entry});
        for (size_t i = first; i < rows.size(); ++i)
            m_Scratch.keys.push_back({rows[i]->m_Rating, entry, static_cast<uint32_t>(i)});
    }
    void Sort(Rows& rows) {
        std::vector<NameKey>& names = m_Scratch.names;
        std::sort(names.begin(), names.end(), [](const NameKey& a, const NameKey& b) { return *a.name < *b.name; });
        // Each entry's rank in the name order; equal names share one.
        std::vector<uint32_t>& ranks = m_Scratch.ranks;
        ranks.assign(names.size(), 0);
        uint32_t rank = 0;
        for (size_t n = 0; n < names.size(); ++n) {
            if (n > 0 && *names[n].name != *names[n - 1].name) ++rank;
            ranks[names[n].entry] = rank;
        }
        std::vector<RatingKey>& keys = m_Scratch.keys;
        for (RatingKey& key : keys) key.nameRank = ranks[key.nameRank];
        std::sort(keys.begin(), keys.end(), [](const RatingKey& a, const RatingKey& b) {
            if (a.rating != b.rating) return a.rating < b.rating;
            if (a.nameRank != b.nameRank) return a.nameRank < b.nameRank;
            return a.row < b.row;
        });
        Rows& sorted = m_Scratch.sorted;
        sorted.clear();
        sorted.reserve(rows.size());
        for (const RatingKey& key : keys) sorted.push_back(std::move(rows[key.row]));
        rows.swap(sorted);
        sorted.clear();
    }

private:
    RebuildScratch& m_Scratch;
};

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

void SongMenuItem::RefreshLike(const SongMenuItem& sibling) {
    m_Rating = m_Playable ? m_Playable->GetRating(m_Difficulty) : 0.0f;
    m_SortName = sibling.m_SortName;
    m_SortUpperName = sibling.m_SortUpperName;
    m_SortCollectionKey = sibling.m_SortCollectionKey;
    m_SortArtist = sibling.m_SortArtist;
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
    // The scratch buffer the last rebuild left, grown as needed.
    rows->swap(Scratch().rows);
    rows->clear();
    rows->reserve(kept.Size());
    Game& game = *Game::Get();
    const int mode = game.m_SortMethod;
    const int playerDifficulty = PlayerDifficulty(0);
    const bool byRating = mode == SortMethod_Difficulty;
    RatingOrder order;
    for (const auto& song : g_SongList) {
        if (!song || song->IsHidden()) continue;
        const sf::Color fill = GetCollectionColor(song.get());
        const size_t first = rows->size();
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
        if (byRating) order.AddEntry(*rows, first);
    }
    if (mode != SortMethod_Artist)
        for (const auto& course : g_CourseList) {
            if (!course) continue;
            const size_t first = rows->size();
            AddRow(*rows, kept, course.get(), 0, sf::Color(255, 255, 255, 255));
            if (byRating) order.AddEntry(*rows, first);
        }
    if (byRating)
        order.Sort(*rows);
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
