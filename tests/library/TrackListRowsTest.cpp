// The arcade list's rows and their six orders over hand-made catalogue entries.
#include <algorithm>
#include <random>

#include "core/GameHelpers.h"
#include "library/TrackListSupport.h"

namespace {

using RowPtr = std::unique_ptr<SongMenuItem>;

}  // namespace

// Which rows exist, regardless of order. Only the difficulty order makes a row per chart: a chart
// needs a rating above 0 and an unlocked difficulty, but user-made songs ignore the lock. "Easy
// and hard" is rated at 1 and 3; with 2 as the highest unlocked it keeps just the row for 1. "User
// made" still gets 3 and 4. The artist order leaves courses out.
TEST_F(TrackListTest, RowsFollowTheSortModeAndTheUnlockedDifficulties) {
    AddSong({"Hidden one", "", {5, 5, 5, 5, 5}, false, true});
    AddSong({"Flat", "", {0, 0, 0, 0, 0}});
    AddSong({"Easy and hard", "", {0, 12, 0, 30, 0}});
    AddSong({"Only above", "", {0, 0, 0, 7, 9}});
    AddSong({"User made", "", {1, 0, 3, 4, 5}, true});
    AddCourse("Circuit", {g_SongList[1].get()});
    m_Game->m_HighestUnlockedDifficulty = 2;
    m_Game->m_PlayerCars[0].m_RigLevel = 2;

    struct Case {
        int mode;
        std::vector<std::pair<std::string, int>> rows;  // as a set
    };
    // Outside the difficulty order an entry gets one row, at the player's difficulty 2, even where
    // its rating there is 0, as with "Flat" and "Only above". A course row has difficulty 0.
    const std::vector<std::pair<std::string, int>> oneEach = {
        {"Flat", 2}, {"Easy and hard", 2}, {"Only above", 2}, {"User made", 2}, {"Circuit", 0}};
    const Case cases[] = {
        {SortMethod_Alphabetical, oneEach},
        {SortMethod_Difficulty,
         {{"Easy and hard", 1}, {"User made", 0}, {"User made", 2}, {"User made", 3}, {"User made", 4}, {"Circuit", 0}}},
        {SortMethod_Collection, oneEach},
        {SortMethod_Score, oneEach},
        {SortMethod_Artist, {{"Flat", 2}, {"Easy and hard", 2}, {"Only above", 2}, {"User made", 2}}},
        {SortMethod_Bpm, oneEach},
    };
    for (const Case& c : cases) {
        m_Game->m_SortMethod = c.mode;
        BuildSongMenuItems();
        auto got = Rows();
        auto want = c.rows;
        // Both sides are sorted because this test is about which rows there are; the order in each
        // mode has its own tests.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "mode " << c.mode;
        EXPECT_EQ(RowCount("Hidden one"), 0) << "mode " << c.mode;
    }
}

// Checks what a row displays: the name with only ASCII letters raised, so that the bytes of é and
// the dash survive, the rating at the row's difficulty, and the colour of the collection.
TEST_F(TrackListTest, RowsCarryTheUpperCasedNameTheRatingAndTheCollectionColour) {
    SongData* zenvik = AddSong({"Zenvik drift", "BrivoPack", {1, 2, 3.5f, 4, 5}});
    AddSong({"caf\xc3\xa9 \xe2\x80\x94 night", "", {1, 2, 3, 4, 5}});
    AddSong({"mine", "", {1, 2, 3, 4, 5}, true});
    AddCourse("Loop course", {zenvik});
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    BuildSongMenuItems();
    ProtectedObjectAccess<std::vector<RowPtr>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    ASSERT_EQ(rows->size(), 4u);
    struct Want {
        const char* label;
        sf::Color fill;
        float rating;
    };
    // Listed in the order of the rows, which is alphabetical without regard to case: caf, loop,
    // mine, zenvik. The course's 1.0 is the rating of its only track at difficulty 0, not the 3.5
    // that the track's own row shows at difficulty 2.
    const Want want[] = {
        {"CAF\xc3\xa9 \xe2\x80\x94 NIGHT", sf::Color(255, 255, 255, 255), 3.0f},
        {"LOOP COURSE", sf::Color(255, 255, 255, 255), 1.0f},  // at difficulty 0
        {"MINE", sf::Color(170, 170, 170, 255), 3.0f},
        {"ZENVIK DRIFT", sf::Color(255, 168, 231, 255), 3.5f},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*rows)[i]->m_String, want[i].label) << i;
        EXPECT_EQ((*rows)[i]->m_FillColor, want[i].fill) << i;
        EXPECT_EQ((*rows)[i]->m_OutlineColor, sf::Color(0, 0, 0, 0)) << i;
        EXPECT_FLOAT_EQ((*rows)[i]->m_Rating, want[i].rating) << i;
        EXPECT_EQ((*rows)[i]->m_Font, &m_Game->m_FontRajdhaniRegular);
        EXPECT_FLOAT_EQ((*rows)[i]->m_SizeFactor, 0.024f);
        EXPECT_EQ((*rows)[i]->m_ScreenMode, 1);
    }
    // A course row has no song, so whoever calls GetSong must expect null.
    EXPECT_EQ((*rows)[1]->GetSong(), nullptr);
    EXPECT_EQ((*rows)[3]->GetSong(), zenvik);
}

// A rebuild takes over the last list's rows of the same entry and difficulty:
// they must carry the entry as it is now, not as it was.
TEST_F(TrackListTest, ARebuildShowsTheEntriesAsTheyAreNow) {
    // Both songs start with a pack, an artist and a rating that are changed later, so a row that
    // kept an old value would show in the order, the colour or the rating.
    SongData* first = AddSong({"Alpha", "Act4Pack", {1, 2, 3, 4, 5}, false, false, "Zed"});
    SongData* second = AddSong({"Beta", "Act3Pack", {1, 2, 9, 4, 5}, false, false, "Amy"});
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    // Gives the later rebuilds old rows to take over. The difficulty order comes last, so the
    // first rebuild after the changes starts from a list with a row per chart, not one per song.
    for (int mode : {SortMethod_Alphabetical, SortMethod_Collection, SortMethod_Artist, SortMethod_Difficulty}) {
        m_Game->m_SortMethod = mode;
        BuildSongMenuItems();
    }
    // Changed directly on the catalogue entry, with no notice to the rows. The rebuild has to read
    // the entry again. The new name moves the song from first to last, and the new artist from
    // last to first.
    first->m_Name = "Zulu";
    first->m_PackName = "BrivoPack";
    first->m_Artist = "Abe";
    first->m_Rating[2] = 20.0f;
    second->m_PackName = "";

    struct Case {
        int mode;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {SortMethod_Alphabetical, {"Beta", "Zulu"}},
        {SortMethod_Collection, {"Beta", "Zulu"}},  // "" before "BrivoPack"
        {SortMethod_Artist, {"Zulu", "Beta"}},      // "Abe" before "Amy"
    };
    for (const Case& c : cases) {
        m_Game->m_SortMethod = c.mode;
        BuildSongMenuItems();
        EXPECT_EQ(Names(), c.names) << "mode " << c.mode;
    }
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    BuildSongMenuItems();
    {
        // The enclosing block ends this access before the next rebuild, which changes the same
        // list.
        ProtectedObjectAccess<std::vector<RowPtr>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        ASSERT_EQ(rows->size(), 2u);
        EXPECT_EQ((*rows)[1]->m_String, "ZULU");
        // The colour must follow the new pack name: BrivoPack's colour in place of Act4Pack's. The
        // other song has lost its pack and turns white.
        EXPECT_EQ((*rows)[1]->m_FillColor, sf::Color(255, 168, 231, 255));
        EXPECT_EQ((*rows)[0]->m_FillColor, sf::Color(255, 255, 255, 255));
        EXPECT_FLOAT_EQ((*rows)[1]->m_Rating, 20.0f);
    }
    // Medium: "Beta" rated 9 now comes before "Zulu" rated 20 at the same difficulty.
    m_Game->m_SortMethod = SortMethod_Difficulty;
    BuildSongMenuItems();
    const auto rows = Rows();
    // A song has several rows in this order, so the name alone would not identify one; the pair
    // with difficulty 2 does. At that difficulty the ratings used to be 3 and 9, with the renamed
    // song first. Now they are 20 and 9.
    const auto beta = std::find(rows.begin(), rows.end(), std::make_pair(std::string("Beta"), 2));
    const auto zulu = std::find(rows.begin(), rows.end(), std::make_pair(std::string("Zulu"), 2));
    // Both rows must have been found before their positions are compared, since the end position
    // would also satisfy the comparison below.
    ASSERT_NE(beta, rows.end());
    ASSERT_NE(zulu, rows.end());
    EXPECT_LT(beta, zulu);

    // A new catalogue (the old entries freed) gives rows of the new entries only.
    g_SongList.clear();
    // The rows of the last list still stand for the freed songs at this point, so the rebuild must
    // not read anything through them.
    AddSong("Gamma", "Act4Pack");
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    BuildSongMenuItems();
    EXPECT_EQ(Names(), std::vector<std::string>{"Gamma"});
    ProtectedObjectAccess<std::vector<RowPtr>> rest(g_SongMenuItemsMutex, g_SongMenuItems);
    // A new song may be given the memory address of a freed one. The text and the colour are
    // checked too, as a row matched by address alone could keep the old ones.
    EXPECT_EQ((*rest)[0]->m_String, "GAMMA");
    EXPECT_EQ((*rest)[0]->m_FillColor, sf::Color(84, 193, 165, 255));
}

// Runs each byte value from 1 to 255 through ToUpper. Bytes above 127 must stay as they are, or
// names in UTF-8 would be broken: é is the two bytes C3 A9.
TEST_F(TrackListTest, UpperCasingChangesOnlyAsciiLettersWhateverTheLocale) {
    EXPECT_EQ(ToUpper("Zenvik drift"), "ZENVIK DRIFT");
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::string upper = ToUpper(all);
    for (int c = 1; c < 256; ++c) {
        // Capitals lie 32 below the small letters in ASCII: 'a' is 97, 'A' is 65. The result is
        // read at c - 1 because the string begins with byte 1.
        const char want = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
        EXPECT_EQ(upper[static_cast<size_t>(c - 1)], want) << c;
    }
}

// An index that still fits is kept, and -1 stays "nothing selected". Index 3 in a list cut to two
// rows moves to the last row, 1; an emptied list gives -1.
TEST_F(TrackListTest, RebuildingKeepsTheSelectionUnlessTheListGotShorterOrEmpty) {
    for (const char* name : {"A", "B", "C", "D"}) AddSong(name);
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    struct Case {
        int before;
        size_t songsLeft;
        int after;
    };
    // The cases share one catalogue that is only ever shortened, so the number of songs left must
    // not rise from one case to the next.
    const Case cases[] = {{2, 4, 2}, {-1, 4, -1}, {3, 2, 1}, {1, 0, -1}};
    for (const Case& c : cases) {
        while (g_SongList.size() > c.songsLeft) g_SongList.pop_back();
        g_SelectedItemIndex = c.before;
        BuildSongMenuItems();
        EXPECT_EQ(g_SelectedItemIndex, c.after) << c.before << " with " << c.songsLeft;
        // The selected row is null exactly when the index is negative, so the index and the lookup
        // cannot disagree.
        EXPECT_EQ(SelectedSongMenuItem() == nullptr, c.after < 0);
    }
}

// Whole maps are compared, so a missing mode or an extra one fails as well as a wrong text. The
// keys are written as numbers, which also pins the number of each sort order.
TEST_F(TrackListTest, TheThreeTextTablesHoldExactlyTheSixModes) {
    const std::map<SortMethod, std::string> names = {{0, "Alphabetical"}, {1, "Difficulty"}, {2, "Collection"},
                                                     {3, "Score"},        {4, "Artist"},     {5, "BPM"}};
    const std::map<SortMethod, std::string> labels = {{0, "ALPHA"}, {1, "DIFFICULTY"}, {2, "COLLECTION"},
                                                      {3, "SCORE"}, {4, "ARTIST"},     {5, "BPM"}};
    // These texts are spoken, and each ends in a space so that another sentence can follow it
    // directly.
    const std::map<SortMethod, std::string> narrations = {
        {0, "alphabetical sort. "}, {1, "sort by difficulty. "}, {2, "sort by collection. "},
        {3, "sort by score. "},     {4, "sort by artist. "},     {5, "sort by BPM. "}};
    EXPECT_EQ(g_SortMethodNames, names);
    EXPECT_EQ(g_SortMethodLabels, labels);
    EXPECT_EQ(g_SortMethodNarrations, narrations);
}

// Songs without a pack come first, then the packs by name, then courses, then user-made songs.
// Inside a group the names decide, without regard to case.
TEST_F(TrackListTest, CollectionOrderGroupsPacksThenCoursesThenUserTracks) {
    SongData* base = AddSong("zeta base");
    AddSong("Beta", "Act4Pack");
    AddSong("alpha", "Act4Pack");
    AddSong("Omega", "Act3Pack");
    AddSong("Base two");
    // Has no pack name, just like the base songs that lead the list. Being user-made is what sends
    // it to the end.
    AddSong({"Homemade", "", {1, 2, 3, 4, 5}, true});
    // Added before the plain course but listed after it: being ranked does not count, the name
    // does.
    AddCourse("Ranked one", {base}, true);
    AddCourse("Plain course", {base});
    m_Game->m_SortMethod = SortMethod_Collection;
    BuildSongMenuItems();
    // "alpha" stands before "Beta" although 'B' (66) is a smaller byte than 'a' (97), which shows
    // that case is ignored.
    const std::vector<std::string> want = {"Base two", "zeta base", "Omega",      "alpha",
                                           "Beta",     "Plain course", "Ranked one", "Homemade"};
    EXPECT_EQ(Names(), want);
}

// The same sort mode reads scores in race mode 1 and best times in race mode 2, in opposite
// directions.
TEST_F(TrackListTest, ScoreOrderFollowsTheRaceMode) {
    SongData* a = AddSong("Alpha");
    SongData* b = AddSong("Bravo");
    SongData* c = AddSong("Charlie");
    m_Game->m_SortMethod = SortMethod_Score;
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    // Scores are stored per difficulty and timing difficulty. Writing to the current timing slot
    // puts them where the order looks for them.
    const int timing = m_Game->m_TimingDifficulty;

    // SCORE: ascending, so a song just played goes to the end.
    m_Game->m_RaceMode = 1;
    b->m_Score[2][timing] = 0.5f;
    c->m_Score[2][timing] = 0.2f;
    BuildSongMenuItems();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Charlie", "Bravo"}));
    a->m_Score[2][timing] = 0.9f;
    BuildSongMenuItems();
    EXPECT_EQ(Names().back(), "Alpha");
    // The player's difficulty counts, not the row's.
    a->m_Score[2][timing] = 0.0f;
    // The high score now lies at difficulty 3 while the player is at 2. It must not count, so the
    // song falls back among the unplayed ones at the front.
    a->m_Score[3][timing] = 0.9f;
    BuildSongMenuItems();
    EXPECT_EQ(Names().front(), "Alpha");

    // SPEED: the longest time first, no time last.
    m_Game->m_RaceMode = 2;
    // 95.5 s comes before 80 s, and the song without a time goes last. The scores left from above
    // would give Alpha, Charlie, Bravo, so they cannot be what is sorted here.
    a->m_BestTime[2][timing] = 80.0f;
    b->m_BestTime[2][timing] = 95.5f;
    BuildSongMenuItems();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bravo", "Alpha", "Charlie"}));
}

// The list runs through the ratings 5, 12, 20, 20, 25, 30, so the two charts of "Split" stand
// apart, at 12 and 30. The tie at 20 is settled by name without regard to case, which puts "mid a"
// before "Mid b".
TEST_F(TrackListTest, DifficultyOrderListsEachChartByRatingThenName) {
    AddSong({"Split", "", {0, 12, 0, 30, 0}});
    AddSong({"Mid b", "", {0, 20, 0, 0, 0}});
    AddSong({"mid a", "", {0, 20, 0, 0, 0}});
    AddSong({"Low", "", {5, 0, 0, 0, 0}});
    AddSong({"High", "", {0, 0, 25, 0, 0}});
    // Unlocks difficulty 3, without which the second chart of "Split" would have no row.
    m_Game->m_HighestUnlockedDifficulty = 3;
    m_Game->m_SortMethod = SortMethod_Difficulty;
    BuildSongMenuItems();
    const std::vector<std::pair<std::string, int>> want = {{"Low", 0},   {"Split", 1}, {"mid a", 1},
                                                           {"Mid b", 1}, {"High", 2},  {"Split", 3}};
    EXPECT_EQ(Rows(), want);
}

// Each chart of an entry is its own row: a rebuild that takes the rows over
// shows every chart with the entry as it is now (name, text, collection,
// artist), and rows equal in rating and name stand in catalogue order.
TEST_F(TrackListTest, ADifficultyRebuildRefreshesEveryChartAndKeepsEqualRowsInCatalogueOrder) {
    // The first two songs agree in name, pack and ratings. The artist tells them apart but has no
    // part in this order, so only their place in the catalogue can decide which row comes first.
    SongData* first = AddSong({"Twin", "Act3Pack", {4, 6, 8, 0, 0}, false, false, "One"});
    SongData* second = AddSong({"Twin", "Act3Pack", {4, 6, 8, 0, 0}, false, false, "Two"});
    SongData* other = AddSong({"Other", "Act4Pack", {4, 6, 8, 0, 0}, false, false, "Three"});
    m_Game->m_HighestUnlockedDifficulty = 2;
    m_Game->m_SortMethod = SortMethod_Difficulty;
    BuildSongMenuItems();
    // The new name still sorts before "Twin", so the expected order stays simple while the text,
    // the sort keys and the colour of the three rows must change.
    other->m_Name = "Another";
    other->m_PackName = "BrivoPack";
    other->m_Artist = "Four";
    BuildSongMenuItems();
    ProtectedObjectAccess<std::vector<RowPtr>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    // Three songs with three rated charts each; the ratings of 0 at difficulties 3 and 4 make no
    // rows.
    ASSERT_EQ(rows->size(), 9u);
    const SongData* const want[] = {other, first, second};
    for (size_t i = 0; i < rows->size(); ++i) {
        const SongMenuItem& row = *(*rows)[i];
        // The rows come in blocks of three per rating, and here a rating stands for one
        // difficulty. Row 4 is therefore difficulty 4 / 3 = 1 and song 4 % 3 = 1, the first twin.
        const SongData* song = want[i % 3];
        EXPECT_EQ(row.m_Playable, song) << i;
        EXPECT_EQ(row.m_Difficulty, static_cast<int>(i / 3)) << i;
        EXPECT_EQ(row.m_String, ToUpper(song->m_Name)) << i;
        // The row keeps its own copies of name, collection and artist for sorting. A rebuild that
        // reuses a row must renew them, or it would sort by old values.
        EXPECT_EQ(row.m_SortName, song->m_Name) << i;
        EXPECT_EQ(row.m_SortCollectionKey, song->m_PackName) << i;
        EXPECT_EQ(row.m_SortArtist, song->m_Artist) << i;
        EXPECT_EQ(row.m_FillColor, GetCollectionColor(song)) << i;
    }
}

// The orders that fall back to the name compare the names case-blind, byte by
// unsigned byte, a prefix first: long shared prefixes, letter case, punctuation
// between the capitals and the small letters, and bytes above 127.
TEST_F(TrackListTest, NameOrderIsCaseBlindUnsignedBytesWithSharedPrefixesAndEqualRatings) {
    // Chosen for the edges of a comparison. '_' (95) lies between 'Z' (90) and 'a' (97), so its
    // place beside "ab" depends on which case the letters are folded to. The byte C3 would come
    // before the letters if it were read as a signed number. The names ending in 1, 12 and "1 "
    // differ only after a long common start.
    const char* const names[] = {"the long shared name of track 12", "The Long Shared Name Of Track 1",
                                 "the long shared name of track 1 ", "THE LONG SHARED NAME OF TRACK 2",
                                 "a_", "ab", "AC", "\xc3\xa9t\xc3\xa9", "zed", "Zed2", "", "a"};
    for (const char* name : names) AddSong({name, "", {3, 3, 5, 5, 5}});
    // Its ratings equal those of the other songs at difficulties 0 and 3 and differ at the rest,
    // so this song has to take its place by name in both rating groups.
    AddSong({"a_ user", "", {3, 5, 3, 5, 3}, true});
    m_Game->m_HighestUnlockedDifficulty = 4;
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    for (int mode : {SortMethod_Alphabetical, SortMethod_Difficulty}) {
        m_Game->m_SortMethod = mode;
        BuildSongMenuItems();
        ProtectedObjectAccess<std::vector<RowPtr>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        // Twelve names and the user-made song make 13 rows, and with five rated charts each 13 * 5
        // = 65.
        ASSERT_EQ(rows->size(), mode == SortMethod_Alphabetical ? 13u : 65u);
        for (size_t i = 1; i < rows->size(); ++i) {
            const SongMenuItem& a = *(*rows)[i - 1];
            const SongMenuItem& b = *(*rows)[i];
            // Where the rating rises, the names start again from the beginning, so only the
            // ratings are compared. That happens once here: 27 rows rated 3 are followed by 38
            // rated 5.
            if (mode == SortMethod_Difficulty && a.m_Rating != b.m_Rating) {
                EXPECT_LT(a.m_Rating, b.m_Rating) << "row " << i;
                continue;
            }
            // Asks that the later name is not smaller, rather than that the earlier one is. Two
            // charts of one song can have the same rating and so stand side by side with equal
            // names.
            EXPECT_FALSE(NameOrderLess(b.GetName(), a.GetName())) << "\"" << a.GetName() << "\" before \"" << b.GetName() << "\"";
        }
    }
}

// The course holds tracks of 90 and 170 bpm and counts as 170. That ties with "Fast", and the name
// puts it behind. Counted by its slowest track it would stand between "Also slow" and "Slow".
TEST_F(TrackListTest, BpmOrderTakesACoursesFastestTrackAndBreaksTiesByName) {
    SongData* slow = AddSong({"Slow", "", {1, 2, 3, 4, 5}, false, false, "", 90.0f});
    SongData* fast = AddSong({"Fast", "", {1, 2, 3, 4, 5}, false, false, "", 170.0f});
    AddSong({"Also slow", "", {1, 2, 3, 4, 5}, false, false, "", 90.0f});
    AddSong({"Middle", "", {1, 2, 3, 4, 5}, false, false, "", 150.0f});
    AddCourse("Mixed course", {slow, fast});
    m_Game->m_SortMethod = SortMethod_Bpm;
    BuildSongMenuItems();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Also slow", "Slow", "Middle", "Fast", "Mixed course"}));
}

// Artists are grouped without regard to case, so "aab" comes before "ABC", which plain byte order
// would reverse. In the group of "abc" the spelling comes next and the song name last: M, then A
// and Z. Going straight to the names would give A, M, Z.
TEST_F(TrackListTest, ArtistOrderIgnoresLetterCaseAndStaysAStrictOrdering) {
    AddSong({"Z", "", {1, 2, 3, 4, 5}, false, false, "abc"});
    AddSong({"M", "", {1, 2, 3, 4, 5}, false, false, "ABC"});
    AddSong({"A", "", {1, 2, 3, 4, 5}, false, false, "abc"});
    AddSong({"B", "", {1, 2, 3, 4, 5}, false, false, "Abd"});
    AddSong({"Q", "", {1, 2, 3, 4, 5}, false, false, "aab"});
    m_Game->m_SortMethod = SortMethod_Artist;
    BuildSongMenuItems();
    // Case-blind groups; exact bytes order an equal group ("ABC" before "abc").
    EXPECT_EQ(Names(), (std::vector<std::string>{"Q", "M", "A", "Z", "B"}));
}

// The pack name must match exactly, so "act3pack" gets the default white. A known pack decides
// even for a user-made song; grey is shown for one without a pack. A course is white.
TEST_F(TrackListTest, CollectionColoursFollowThePackTable) {
    struct Case {
        const char* pack;
        bool ugc;
        sf::Color color;
    };
    const Case cases[] = {
        {"BrivoPack", false, {255, 168, 231, 255}},  {"CorvellanTrackPackA", false, {255, 183, 93, 255}},
        {"CorvellanTrackPackB", false, {129, 152, 182, 255}}, {"Act3Pack", false, {233, 144, 147, 255}},
        {"Act4Pack", false, {84, 193, 165, 255}},    {"VelmoraDive", false, {29, 156, 172, 255}},
        {"act3pack", false, {255, 255, 255, 255}},   {"", true, {170, 170, 170, 255}},
        {"Act4Pack", true, {84, 193, 165, 255}},     {"", false, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // A song outside the catalogue is enough, as the cases vary only the pack name and the
        // user-made flag.
        SongData song;
        song.m_PackName = c.pack;
        song.m_IsUgc = c.ugc;
        EXPECT_EQ(GetCollectionColor(&song), c.color) << c.pack << " " << c.ugc;
    }
    Course course;
    EXPECT_EQ(GetCollectionColor(&course), sf::Color(255, 255, 255, 255));
}

// Faults in a comparison show as broken orderings: check the three laws over
// random rows with mixed-case artists, equal keys and equal ratings in every mode.
TEST_F(TrackListTest, EveryModeIsAStrictWeakOrdering) {
    // A fixed seed repeats the same rows on each run, so a failure can be reproduced. The
    // generator's numbers are set by the C++ standard, and the plain remainder keeps them the same
    // on each platform, which the library's distributions do not promise.
    std::mt19937 random(1234);
    // Small sets with spellings that differ only in case: 24 songs share eight names, so ties are
    // certain and the later sort keys come into play.
    const char* const names[] = {"abc", "ABC", "Abc", "abd", "", "a", "zz", "\xc3\xa9t\xc3\xa9"};
    const char* const artists[] = {"abc", "ABC", "aBc", "Abd", "", "x"};
    const char* const packs[] = {"", "Act3Pack", "Act4Pack", "zzzzw", "BrivoPack"};
    std::vector<SongData*> songs;
    for (int i = 0; i < 24; ++i) {
        SongSpec spec{names[random() % 8], packs[random() % 5]};
        // Ratings of 0, 1 or 2 give many ties, and a 0 leaves out that chart in the difficulty
        // order.
        for (float& r : spec.ratings) r = static_cast<float>(random() % 3);
        spec.ugc = random() % 4 == 0;
        spec.artist = artists[random() % 6];
        spec.bpm = static_cast<float>(100 + 10 * (random() % 3));
        SongData* song = AddSong(spec);
        // Written at difficulty 2, the player's level set below, so that the score order finds
        // these values. They are 0, 0.5 or 1, and the times 0, 1 or 2, which again makes ties and
        // includes songs without a time.
        song->m_Score[2][m_Game->m_TimingDifficulty] = static_cast<float>(random() % 3) / 2.0f;
        song->m_BestTime[2][m_Game->m_TimingDifficulty] = static_cast<float>(random() % 3);
        songs.push_back(song);
    }
    // Two courses whose names differ only in case and may match songs too, so that courses and
    // songs are compared with each other wherever both have rows.
    AddCourse("abc", {songs[0], songs[1]});
    AddCourse("ABC", {songs[2]}, true);
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    // The score order reads different values in the two race modes, so each sort mode is tried
    // under both.
    for (int raceMode : {1, 2})
        for (int mode = 0; mode < kSortMethodCount; ++mode) {
            m_Game->m_RaceMode = raceMode;
            m_Game->m_SortMethod = mode;
            BuildSongMenuItems();
            ProtectedObjectAccess<std::vector<RowPtr>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
            const auto& r = *rows;
            auto less = [&](size_t a, size_t b) { return CompareSongMenuItems(r[a], r[b]); };
            // Two rows are equivalent if neither comes before the other. That is how the standard
            // sorting functions understand a tie.
            auto equivalent = [&](size_t a, size_t b) { return !less(a, b) && !less(b, a); };
            // Faults are counted and checked once per mode. A check for each triple would flood
            // the output: 26 rows already make 26 * 26 * 26 = 17,576 of them.
            int faults = 0;
            for (size_t a = 0; a < r.size(); ++a) {
                // No row may come before itself; a true result adds 1.
                faults += less(a, a);
                for (size_t b = 0; b < r.size(); ++b)
                    for (size_t c = 0; c < r.size(); ++c) {
                        // If a comes before b and b before c, then a must come before c. Sorting
                        // with a comparison that breaks this is undefined behaviour.
                        if (less(a, b) && less(b, c) && !less(a, c)) ++faults;
                        // Ties must carry over as well. This breaks, for example, if a key is used
                        // between some pairs of rows and skipped between others.
                        if (equivalent(a, b) && equivalent(b, c) && !equivalent(a, c)) ++faults;
                    }
            }
            EXPECT_EQ(faults, 0) << "mode " << mode << " race mode " << raceMode;
            // The built list must agree with the comparison just tested. is_sorted looks at
            // neighbours only, which is enough once the laws above hold.
            EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), CompareSongMenuItems)) << "mode " << mode;
        }
}
