/*
 * Supplies the less-than that puts the arcade list in order, the texts that name each order, and
 * the colour of a pack. The comparison reads the mode from the Game at every call, so the mode
 * must stay the same while a sort runs. Name, artist and collection orders compare strings held in
 * the rows, while scores, times and BPM are asked of the playable at each comparison. Ties in the
 * Difficulty, Collection, Artist and BPM orders fall back to the upper-cased name.
 */
#include "library/SortMethod.h"

#include <algorithm>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongMenuItem.h"

// The maps are const, so look modes up with find or at. A mode outside 0..5 has no entry here,
// although CompareSongMenuItems still sorts under it, as Difficulty.
const std::map<SortMethod, std::string> g_SortMethodNames = {
    {SortMethod_Alphabetical, "Alphabetical"}, {SortMethod_Difficulty, "Difficulty"},
    {SortMethod_Collection, "Collection"},     {SortMethod_Score, "Score"},
    {SortMethod_Artist, "Artist"},             {SortMethod_Bpm, "BPM"},
};
const std::map<SortMethod, std::string> g_SortMethodLabels = {
    {SortMethod_Alphabetical, "ALPHA"},  {SortMethod_Difficulty, "DIFFICULTY"}, {SortMethod_Collection, "COLLECTION"},
    {SortMethod_Score, "SCORE"},         {SortMethod_Artist, "ARTIST"},         {SortMethod_Bpm, "BPM"},
};
const std::map<SortMethod, std::string> g_SortMethodNarrations = {
    {SortMethod_Alphabetical, "alphabetical sort. "}, {SortMethod_Difficulty, "sort by difficulty. "},
    {SortMethod_Collection, "sort by collection. "},  {SortMethod_Score, "sort by score. "},
    {SortMethod_Artist, "sort by artist. "},          {SortMethod_Bpm, "sort by BPM. "},
};

namespace {

// Unsigned byte order, a prefix first; with `upper`, a-z count as A-Z.
int CompareBytes(const std::string& a, const std::string& b, bool upper) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and sort ahead of ASCII
        // without this cast.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (upper) {
            ca = AsciiUpper(ca);
            cb = AsciiUpper(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // The shared bytes are equal, so length decides: "Abc" against "Abcd" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// NameOrderLess of the two names: the upper-cased names' bytes in unsigned
// order, a prefix first, which is how std::string compares.
bool NameLess(const SongMenuItem& a, const SongMenuItem& b) { return a.m_SortUpperName < b.m_SortUpperName; }

}  // namespace

bool NameOrderLess(const std::string& a, const std::string& b) { return CompareBytes(a, b, true) < 0; }

std::string GetCollectionKey(const SongMenuItem& row) {
    const PlayableBase* playable = row.m_Playable;
    if (!playable) return std::string();
    // The course test comes before the user-track test, so a course gets a course key whatever its
    // m_IsUgc says. In byte order the special keys run courses, ranked courses, user tracks.
    if (const auto* course = dynamic_cast<const Course*>(playable)) return course->m_Ranking ? "zzzzx" : "zzzzw";
    if (playable->m_IsUgc) return "zzzzy";
    return playable->GetPackName();
}

sf::Color GetCollectionColor(const PlayableBase* playable) {
    if (!playable) return sf::Color(255, 255, 255, 255);
    struct PackColor {
        const char* pack;
        sf::Color color;
    };
    static const PackColor kPacks[] = {
        {"BrivoPack", sf::Color(255, 168, 231, 255)},           {"CorvellanTrackPackA", sf::Color(255, 183, 93, 255)},
        {"CorvellanTrackPackB", sf::Color(129, 152, 182, 255)}, {"Act3Pack", sf::Color(233, 144, 147, 255)},
        {"Act4Pack", sf::Color(84, 193, 165, 255)},             {"VelmoraDive", sf::Color(29, 156, 172, 255)},
    };
    const std::string pack = playable->GetPackName();
    for (const PackColor& entry : kPacks)
        if (pack == entry.pack) return entry.color;
    // The pack table has been tried first, so a user track whose pack is listed keeps that pack's
    // colour. A course outside the table is white.
    if (playable->m_IsUgc && dynamic_cast<const SongData*>(playable)) return sf::Color(170, 170, 170, 255);
    return sf::Color(255, 255, 255, 255);
}

bool CompareSongMenuItems(const std::unique_ptr<SongMenuItem>& pa, const std::unique_ptr<SongMenuItem>& pb) {
    const SongMenuItem& a = *pa;
    const SongMenuItem& b = *pb;
    const Game* game = Game::Get();
    const SortMethod mode = game ? game->m_SortMethod : SortMethod_Difficulty;
    switch (mode) {
        case SortMethod_Alphabetical:
            return NameLess(a, b);
        case SortMethod_Collection: {
            const std::string& ka = a.m_SortCollectionKey;
            const std::string& kb = b.m_SortCollectionKey;
            if (ka == kb) return NameLess(a, b);
            return CompareBytes(ka, kb, false) < 0;
        }
        case SortMethod_Score: {
            const int d = PlayerDifficulty(0);
            if (game && game->m_RaceMode == 1) {
                const float sa = a.m_Playable ? a.m_Playable->GetScore(d) : 0.0f;
                const float sb = b.m_Playable ? b.m_Playable->GetScore(d) : 0.0f;
                return sa < sb;
            }
            // Longer times come first, so 95 s sorts before 80 s. A row without a playable counts
            // as 0 and lands after the positive times.
            const float ta = a.m_Playable ? a.m_Playable->GetBestTime(d) : 0.0f;
            const float tb = b.m_Playable ? b.m_Playable->GetBestTime(d) : 0.0f;
            return ta > tb;
        }
        case SortMethod_Artist: {
            // Artists equal but for letter case fall back to the exact bytes, so
            // that the order stays a strict weak ordering.
            const std::string& aa = a.m_SortArtist;
            const std::string& ab = b.m_SortArtist;
            if (aa == ab) return NameLess(a, b);
            // "NOVA" and "Nova" tie when upper-cased. The exact bytes then put "NOVA" first, as
            // 'O' (79) is below 'o' (111), so each spelling forms its own run ordered by name.
            if (int c = CompareBytes(aa, ab, true); c != 0) return c < 0;
            return CompareBytes(aa, ab, false) < 0;
        }
        case SortMethod_Bpm: {
            const float ba = a.m_Playable ? a.m_Playable->GetHighestBpm() : 0.0f;
            const float bb = b.m_Playable ? b.m_Playable->GetHighestBpm() : 0.0f;
            if (ba == bb) return NameLess(a, b);
            return ba < bb;
        }
        case SortMethod_Difficulty:
        default:
            if (a.m_Rating == b.m_Rating) return NameLess(a, b);
            return a.m_Rating < b.m_Rating;
    }
}
