/*
 * Builds the course list from generated songs and checks what depends on it: order and locks, note
 * counts and ratings, saved records, the last-played entry and the player's course ranks. Most
 * tests fill g_SongList through AddEverySong and then call LoadCourses, which builds g_CourseList
 * from the songs present and attaches the records in saves/scores.json, so songs and score file
 * must exist before that call. Expected values are computed from a song's place in g_BaseSongKeys
 * rather than written out. ProductManager, PlayerCourseRanks and the game object are shared state,
 * so the table-driven tests set them again for each case. Two small helpers, the percent bucket
 * and the screen position, are checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "campaign/Progress.h"
#include "core/GameHelpers.h"
#include "library/LibraryStartup.h"
#include "library/LibraryTestSupport.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace {

// Display names in the order LoadCourses must produce. The first ten belong to the ranked courses,
// keys RankedCourse1 to RankedCourse10; the other ten are themed courses, which have no lock.
const std::vector<std::string> kCourseNamesInOrder = {
    "Trial Sequence 01", "Trial Sequence 02", "Trial Sequence 03",
    "Trial Sequence 04", "Trial Sequence 05", "Trial Sequence 06",
    "Trial Sequence 07", "Trial Sequence 08", "Trial Sequence 09",
    "Trial Sequence 10", "Speed Limit 170 BPM+", "The Lattice Choir Live",
    "Deep Floor House", "Progressive", "Breakbeats",
    "Slow Jams", "Demo Artist One Collection", "Boss Tracks",
    "Impacted", "Let's Race",
};

// Reads the names in list order, so a comparison with the expected vector checks order and
// completeness at once.
std::vector<std::string> CourseNames() {
    std::vector<std::string> names;
    for (const auto& course : g_CourseList) names.push_back(course->m_Name);
    return names;
}

// A song for every base key: rating 10 × its place + the difficulty, notes
// 100 × (difficulty + 1) + its place, BPMs around 100 + its place.
void AddEverySong(const std::string& without = "") {
    // The place counts skipped songs too. Leaving one song out therefore does not shift the
    // ratings, notes or BPMs of the songs after it, and PlaceOf still gives the matching number.
    int place = 0;
    for (const std::string& key : g_BaseSongKeys) {
        ++place;
        if (key == without) continue;
        auto song = std::make_unique<SongData>();
        // Key, name and score key are all the same text, so a lookup by any of them meets the same
        // value.
        song->m_Key = song->m_Name = song->m_ScoreKey = key;
        for (int d = 0; d < PlayableBase::kDifficultyCount; ++d) {
            song->m_Rating[d] = static_cast<float>(10 * place + d);
            song->m_ButtonCount[d] = 100 * (d + 1) + place;
            // Holds equal the difficulty index: 0 at beginner, 1 at easy. The max-points check
            // relies on this.
            song->m_HoldCount[d] = d;
        }
        song->m_LowestBPM = static_cast<float>(100 + place);
        song->m_HighestBPM = static_cast<float>(110 + place);
        g_SongList.push_back(std::move(song));
    }
}

// Gives the same 1-based place that AddEverySong used, so tests can derive a song's figures from
// its key. An unknown key gives 0, which no real song has.
int PlaceOf(const std::string& key) {
    for (size_t i = 0; i < g_BaseSongKeys.size(); ++i)
        if (g_BaseSongKeys[i] == key) return static_cast<int>(i) + 1;
    return 0;
}

std::vector<bool> RankedLocks() {
    std::vector<bool> locks;
    for (int i = 1; i <= 10; ++i) locks.push_back(FindCourse("RankedCourse" + std::to_string(i))->IsLocked());
    return locks;
}

// Puts the shared ProductManager back to its unpopulated state with no records and no saved block.
// Without it the records of one case would still be there when the next case reads its settings.
// The list of installed products is left alone.
void ResetProducts() {
    ProductManager& products = ProductManager::Get();
    products.m_Populated = false;
    products.m_Products.clear();
    products.m_SavedSettings = json();
}

}  // namespace

// Each case builds the list from scratch and compares names, locks and drop messages. Taken
// together, the cases show the lock rule: courses 1 to 4 are open from the start, and a beginner
// record on ranked course n opens everything up to n + 1. A best time on 7 opens up to 8, and a
// loose score on 5 opens up to 6.
TEST_F(LibraryTest, CoursesAreBuiltFromTheSongsPresent) {
    struct Case {
        const char* what;
        std::string missing;
        std::function<void()> scores;  // writes saves/scores.json before the build
        std::vector<std::string> names;
        std::vector<bool> locks;  // ranked courses 1..10 that are present
    };
    // Courses 1, 5 and 10 contain Veskari, and a course that lacks one of its songs is dropped
    // whole. The seven ranked courses left are 2, 3, 4, 6, 7, 8 and 9, so that case lists seven
    // locks: three open, then four locked.
    std::vector<std::string> withoutVeskari = kCourseNamesInOrder;
    std::erase_if(withoutVeskari, [](const std::string& name) {
        return name == "Trial Sequence 01" || name == "Trial Sequence 05" || name == "Trial Sequence 10";
    });
    // True means locked. This is the state without any record that counts.
    const std::vector<bool> firstFourOpen = {false, false, false, false, true, true, true, true, true, true};
    const Case cases[] = {
        {"every song present, no records", "", nullptr, kCourseNamesInOrder, firstFourOpen},
        {"no Veskari", "Veskari", nullptr, withoutVeskari, {false, false, false, true, true, true, true}},
        {"a best time on 07 alone opens 5 to 8", "",
         [this] { Write("saves/scores.json", json{{"scores_medium", {{"course__RankedCourse7", {{"beginner", {{"bestTime4", 95.5}}}}}}}}); },
         kCourseNamesInOrder,
         {false, false, false, false, false, false, false, false, true, true}},
        {"a LOOSE best score counts like STRICT", "",
         [this] {
             Write("saves/scores.json", json{{"scores_loose", {{"course__RankedCourse5", {{"beginner", {{"score", 1200}}}}}}}});
         },
         kCourseNamesInOrder,
         {false, false, false, false, false, false, true, true, true, true}},
        {"a record at another difficulty opens nothing", "",
         [this] { Write("saves/scores.json", json{{"scores", {{"course__RankedCourse9", {{"medium", {{"score", 1200}}}}}}}}); },
         kCourseNamesInOrder, firstFourOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // A score file left by the previous case would open courses in this one, so it goes before
        // the case writes its own.
        std::filesystem::remove_all(Abs("saves"));
        AddEverySong(c.missing);
        if (c.scores) c.scores();
        // The capture has to start before LoadCourses, because the drop messages are logged during
        // the build.
        testsupport::LogCapture capture;
        LoadCourses();
        const std::string log = capture.Text();
        EXPECT_EQ(CourseNames(), c.names);
        // Collects ranked courses only, in list order. A dropped course leaves no gap, so the
        // vector is shorter when songs are missing.
        std::vector<bool> locks;
        for (const auto& course : g_CourseList)
            if (course->m_Ranking) locks.push_back(course->IsLocked());
        EXPECT_EQ(locks, c.locks);
        for (const auto& course : g_CourseList) {
            EXPECT_FALSE(course->IsUgc());
            EXPECT_EQ(course->GetPackName(), "");
            // Holds for themed and ranked courses alike: a course is present with all four of its
            // songs or not at all.
            EXPECT_EQ(course->m_Songs.size(), 4u);
            if (!course->m_Ranking) EXPECT_FALSE(course->IsLocked()) << course->m_Key;
        }
        if (c.missing.empty()) {
            EXPECT_EQ(log.find("dropping course"), std::string::npos);
        } else {
            // Each affected course must report the missing song exactly once; the trailing newline
            // in the pattern keeps the song name from matching a longer one.
            for (const char* key : {"RankedCourse1", "RankedCourse5", "RankedCourse10"})
                EXPECT_EQ(testsupport::CountOf(log, std::string("dropping course ") + key + ": no song Veskari\n"), 1)
                    << log;
        }
    }
}

// Checks lookup, identity and the figures a course derives from its four songs. A ranked course
// fixes the difficulty of each song and ignores the one asked for, while a themed course passes
// the requested difficulty on.
TEST_F(LibraryTest, CoursesAnswerForTheirSongs) {
    AddEverySong();
    LoadCourses();
    ASSERT_EQ(g_CourseList.size(), 20u);
    const Course& first = *FindCourse("RankedCourse1");
    const Course& speed = *FindCourse("SpeedLimit");
    // Lookup goes by key, not by display name, and is case-sensitive.
    EXPECT_EQ(FindCourse("Trial Sequence 01"), nullptr);
    EXPECT_EQ(FindCourse("rankedcourse1"), nullptr);
    // FindCourse returns the object held in g_CourseList, not a copy.
    EXPECT_EQ(&first, g_CourseList[0].get());
    EXPECT_EQ(first.m_Name, "Trial Sequence 01");
    EXPECT_EQ(first.m_RankedIndex, 1);
    EXPECT_EQ(FindCourse("RankedCourse10")->m_RankedIndex, 10);
    // Ranked indexes run from 1 to 10; 0 marks a course that is not ranked.
    EXPECT_EQ(speed.m_RankedIndex, 0);
    EXPECT_FALSE(first.HasSelectableDifficulty());
    EXPECT_TRUE(speed.HasSelectableDifficulty());
    EXPECT_EQ(first.GetScoreKey(), "course__RankedCourse1");
    EXPECT_EQ(speed.GetScoreKey(), "course__SpeedLimit");
    EXPECT_EQ(first.GetKey(), "RankedCourse1");

    // Trial Sequence 01: Ostrevan at beginner, the rest at easy, whatever d is.
    const int ostrevan = PlaceOf("Ostrevan"), lumarest = PlaceOf("Lumarest"), veskari = PlaceOf("Veskari"),
              nathrelle = PlaceOf("Nathrelle");
    // A song has 100 × (d + 1) + place notes, so the beginner song brings 100 plus its place and
    // each easy song 200 plus its place.
    const int notes = (100 + ostrevan) + (200 + lumarest) + (200 + veskari) + (200 + nathrelle);
    for (int d = 0; d < PlayableBase::kDifficultyCount; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(first.GetNoteCount(d), notes);
        // Ten points per note and three per hold. The holds are 0 for the beginner song and 1 for
        // each easy one, which adds 9 to ten times the notes.
        EXPECT_EQ(first.GetMaxPoints(d), notes * 10 + 3 * (0 + 1 + 1 + 1));
        // The + 1 is the easy index in 10 × place + d. Ostrevan is left out of the maximum because
        // it comes before the other three in g_BaseSongKeys, as the lowest-BPM check below also
        // expects, so its rating cannot be the highest.
        EXPECT_FLOAT_EQ(first.GetRating(d), static_cast<float>(10 * std::max({lumarest, veskari, nathrelle}) + 1));
        // A themed course takes the highest song rating at d.
        int top = 0;
        for (const char* key : {"Mirevane", "Tolvisk", "Ebrathil", "Sundrak"}) top = std::max(top, PlaceOf(key));
        EXPECT_FLOAT_EQ(speed.GetRating(d), static_cast<float>(10 * top + d));
    }
    // BPMs grow with the place, so the lowest of the course comes from its earliest song and the
    // highest from its latest.
    EXPECT_FLOAT_EQ(first.GetLowestBpm(), static_cast<float>(100 + ostrevan));
    EXPECT_FLOAT_EQ(first.GetHighestBpm(), static_cast<float>(110 + std::max({ostrevan, lumarest, veskari, nathrelle})));

    Course empty;
    // With no songs the minimum stays at the largest float, while the maximum, the rating and the
    // note count stay at 0. Callers that show a BPM range must expect this value for an empty
    // course.
    EXPECT_EQ(empty.GetLowestBpm(), 3.4028235e38f);
    EXPECT_EQ(empty.GetHighestBpm(), 0.0f);
    EXPECT_EQ(empty.GetRating(2), 0.0f);
    EXPECT_EQ(empty.GetNoteCount(2), 0);

    for (const auto& course : g_CourseList) {
        // The lower-case search text finds "Trial Sequence", so case does not matter here. No
        // themed course has the word in its name, which makes the match equal to m_Ranking; an
        // empty search matches every course.
        EXPECT_EQ(course->MatchesSearch("sequence"), course->m_Ranking) << course->m_Name;
        EXPECT_TRUE(course->MatchesSearch("")) << course->m_Name;
    }
}

// Follows records through load, rebuild and save. A rebuild must carry over the records of courses
// that remain, and the next save must leave out those of a course that is no longer in the list.
TEST_F(LibraryTest, CourseRecordsSurviveARebuildAndDropWithTheirCourse) {
    AddEverySong();
    Write("saves/scores.json",
          json{{"scores",
                {{"course__RankedCourse2", {{"beginner", {{"score", 5000}}}}},
                 {"course__RankedCourse5", {{"beginner", {{"score", 7000}}}}}}},
               {"scores_medium", {{"course__SpeedLimit", {{"hard", {{"bestTime4", 80.25}}}}}}}});
    LoadCourses();
    // The first index is the difficulty and the second the timing group: "beginner" under "scores"
    // lands in [0][0], and "hard" under "scores_medium" in [3][1].
    EXPECT_FLOAT_EQ(FindCourse("RankedCourse2")->m_Score[0][0], 5000.0f);
    EXPECT_FLOAT_EQ(FindCourse("SpeedLimit")->m_BestTime[3][1], 80.25f);

    // Rebuilt without Veskari: courses 1, 5 and 10 and their records are gone at the next save.
    std::erase_if(g_SongList, [](const auto& song) { return song->m_Key == "Veskari"; });
    // A second LoadCourses with no Reset in between replaces the list, now from a song list
    // without Veskari.
    LoadCourses();
    EXPECT_EQ(FindCourse("RankedCourse5"), nullptr);
    // The save must come after the rebuild, since the file still holds the record of course 5
    // until it is written again.
    SaveScores();
    const json saved = json::parse(Read("saves/scores.json"));
    EXPECT_FALSE(saved["scores"].contains("course__RankedCourse5"));
    EXPECT_TRUE(saved["scores"].contains("course__RankedCourse2"));
    // The record of a themed course keeps its timing group and difficulty through the whole round
    // trip.
    EXPECT_FLOAT_EQ(saved["scores_medium"]["course__SpeedLimit"]["hard"]["bestTime4"].get<float>(), 80.25f);
}

// The lastPlayedSong entry can hold a song key or a course key. The courses must be loaded before
// the document is read, or a course key has nothing to resolve to.
TEST_F(LibraryTest, TheProgressFileFallsBackToACourse) {
    AddEverySong();
    LoadCourses();
    ReadProgressDocument(json{{"lastPlayedSong", "RankedCourse2"}});
    EXPECT_EQ(m_Game->m_LastSelectedPlayable.load(), FindCourse("RankedCourse2"));
    ReadProgressDocument(json{{"lastPlayedSong", "Trial Sequence 02"}});
    // A display name is not a key. The previous read had set a course, so this also shows that an
    // unresolved entry clears the selection instead of leaving the old one.
    EXPECT_EQ(m_Game->m_LastSelectedPlayable.load(), nullptr);
    ReadProgressDocument(json{{"lastPlayedSong", "Korvessa"}});
    EXPECT_EQ(m_Game->m_LastSelectedPlayable.load(), FindSongByKey("Korvessa"));
}

// Seen times pass through two stages. Before Populate a save gives back the block as it was read,
// so saving early loses nothing; after it the block is made from the product records, and only
// known products with a usable number are written.
TEST_F(LibraryTest, TheProductBlockKeepsKnownSeenTimes) {
    struct Case {
        const char* what;
        json read;         // the "ProductManager" value of the settings file
        json savedBefore;  // what a save writes before the records exist
        json savedAfter;   // ... and after
    };
    // An empty Products object is what gets saved when no product has a seen time, even though the
    // five records exist.
    const json none = {{"Products", json::object()}};
    const json velmora = {{"Products", {{"VelmoraDive", {{"UserSawUpdateTime", 1700000000}}}}}};
    // In the case on number ranges, 4294967296 is 2 to the power of 32 and is ignored, as is
    // 1e300; -5 is kept and 12.75 is cut to 12. In the case on unknown keys, the time given as a
    // string is not converted.
    const Case cases[] = {
        {"no block", json(), none, none},
        {"a known product is written back unchanged", velmora, velmora, velmora},
        {"unknown keys and strings are not",
         {{"Products",
           {{"VelmoraDive", {{"UserSawUpdateTime", 1700000000}}},
            {"RetiredPack", {{"UserSawUpdateTime", 5}}},
            {"BrivoPack", {{"UserSawUpdateTime", "1700000000"}}}}}},
         {{"Products",
           {{"VelmoraDive", {{"UserSawUpdateTime", 1700000000}}},
            {"RetiredPack", {{"UserSawUpdateTime", 5}}},
            {"BrivoPack", {{"UserSawUpdateTime", "1700000000"}}}}}},
         velmora},
        {"times beyond 32 bits are ignored; negatives and fractions are read",
         {{"Products",
           {{"BrivoPack", {{"UserSawUpdateTime", 4294967296LL}}},
            {"BrivoAnnouncer", {{"UserSawUpdateTime", -5}}},
            {"CorvellanTrackPackA", {{"UserSawUpdateTime", 12.75}}},
            {"CorvellanTrackPackB", {{"UserSawUpdateTime", 1e300}}}}}},
         {{"Products",
           {{"BrivoPack", {{"UserSawUpdateTime", 4294967296LL}}},
            {"BrivoAnnouncer", {{"UserSawUpdateTime", -5}}},
            {"CorvellanTrackPackA", {{"UserSawUpdateTime", 12.75}}},
            {"CorvellanTrackPackB", {{"UserSawUpdateTime", 1e300}}}}}},
         {{"Products",
           {{"BrivoAnnouncer", {{"UserSawUpdateTime", -5}}}, {"CorvellanTrackPackA", {{"UserSawUpdateTime", 12}}}}}}},
        {"a block that is not an object", json::array({1, 2}), none, none},
        {"products that are not an object", {{"Products", "VelmoraDive"}}, {{"Products", "VelmoraDive"}}, none},
        {"a product that is not an object", {{"Products", {{"VelmoraDive", 1700000000}}}},
         {{"Products", {{"VelmoraDive", 1700000000}}}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProducts();
        ProductManager& products = ProductManager::Get();
        // The block is handed over before Populate, as the seen times in the records come from it.
        products.SetSavedSettings(c.read);
        EXPECT_EQ(products.SaveSettings(), c.savedBefore);
        products.Populate();
        EXPECT_EQ(products.SaveSettings(), c.savedAfter);
        std::vector<std::string> keys;
        for (const auto& info : products.m_Products) keys.push_back(info->m_Key);
        // The same five records appear in this order whatever the block says: an unknown key such
        // as RetiredPack adds none, and a malformed block removes none.
        EXPECT_EQ(keys, (std::vector<std::string>{"BrivoPack", "BrivoAnnouncer", "CorvellanTrackPackA",
                                                  "CorvellanTrackPackB", "VelmoraDive"}));
    }
    // Leaves the shared manager empty for whichever test runs next.
    ResetProducts();
}

// Three independent tables. The rank cases fit 100 × ranked index × (1 − h), where h is the
// handicap named in the case: index 10 with h = 0 gives 1000, index 4 with h = 0.25 gives 300, and
// h = 1 gives 0. Race mode 1 updates the score rank and mode 2 the time rank.
TEST_F(LibraryTest, RanksBucketsAndScreenPoints) {
    AddEverySong();
    LoadCourses();
    Game& game = *m_Game;
    struct RankCase {
        const char* what;
        const char* course;
        std::function<void()> setUp;
        // Both ranks are given before and after, so a case also shows that the rank of the other
        // mode is untouched.
        uint32_t scoreBefore, timeBefore;
        uint32_t scoreAfter, timeAfter;
        std::vector<std::string> logLines;  // the whole of what is logged
    };
    const RankCase cases[] = {
        {"no assists on course 10 in SCORE", "RankedCourse10", [&] { game.m_RaceMode = 1; }, 0, 7, 1000, 7,
         {"saving players course rank\n", "\tinteger new rank 1000\n", "\tnew rank is bigger\n",
          "\tinteger old rank 0\n"}},
        {"h = 0.25 on index 4 in SPEED", "RankedCourse4",
         [&] {
             game.m_RaceMode = 2;
             game.m_AccessibleTimingMode = true;
         },
         5, 250, 5, 300,
         {"saving players course rank\n", "\tinteger new rank 300\n", "\tnew rank is bigger\n",
          "\tinteger old rank 250\n"}},
        {"h = 1 gives 0 and replaces nothing", "RankedCourse10",
         [&] {
             game.m_RaceMode = 1;
             game.m_GameSpeed = 0.4;
         },
         0, 0, 0, 0, {"saving players course rank\n", "\tinteger new rank 0\n"}},
        {"an equal rank logs two lines", "RankedCourse3", [&] { game.m_RaceMode = 1; }, 300, 0, 300, 0,
         {"saving players course rank\n", "\tinteger new rank 300\n"}},
        {"a themed course", "SpeedLimit", [&] { game.m_RaceMode = 1; }, 0, 0, 0, 0, {}},
        {"a race that does not count", "RankedCourse10",
         [&] {
             game.m_RaceMode = 1;
             game.m_ScoreEligible = false;
         },
         0, 0, 0, 0, {}},
    };
    PlayerCourseRanks& ranks = PlayerCourseRanks::Get();
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the race settings that a case may have changed, because each setUp states only
        // what differs. m_RaceMode is not restored here, so every setUp has to set it.
        game.m_ScoreEligible = true;
        game.m_TimingDifficulty = 0;
        game.m_AccessibleTimingMode = false;
        game.m_GameSpeed = 1.0;
        c.setUp();
        // The stored ranks are seeded directly; otherwise the 1000 from the first case would
        // decide whether later ranks count as bigger.
        ranks.m_ScoreRank = c.scoreBefore;
        ranks.m_TimeRank = c.timeBefore;
        testsupport::LogCapture capture;
        SavePlayerCourseRank(ranks, *FindCourse(c.course));
        std::string log;
        // The lines are rebuilt without their stamps so that the expected lines can be searched
        // for as one unbroken block.
        for (const std::string& line : testsupport::Lines(capture.Text())) log += testsupport::Unstamped(line) + "\n";
        EXPECT_EQ(ranks.m_ScoreRank.load(), c.scoreAfter);
        EXPECT_EQ(ranks.m_TimeRank.load(), c.timeAfter);
        std::string expected;
        for (const std::string& line : c.logLines) expected += line;
        // An empty text is found in any log, so this check would say nothing for a case that
        // expects silence; the marker counts below cover that case.
        if (!expected.empty()) EXPECT_NE(log.find(expected), std::string::npos) << log;
        // Catches surplus lines. For an equal rank of 300 the expected two lines would also match
        // the start of the longer message, but "new rank is bigger" must then occur zero times.
        for (const char* marker : {"saving players course rank\n", "\tinteger new rank ", "\tnew rank is bigger\n",
                                   "\tinteger old rank "})
            EXPECT_EQ(testsupport::CountOf(log, marker), testsupport::CountOf(expected, marker)) << marker;
    }

    struct BucketCase {
        float x;
        int bucket;
        float remainder;  // NaN: not compared
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fraction is multiplied by 99 and the bucket is kept within 0 to 99; the remainder is the
    // product minus the bucket. So 0.5 gives 49.5, bucket 49 and remainder 0.5, while 2.0 gives
    // 198, bucket 99 and remainder 99. NaN falls into bucket 0.
    const BucketCase buckets[] = {
        {0.5f, 49, 0.5f}, {1.0f, 99, 0.0f}, {2.0f, 99, 99.0f}, {-0.5f, 0, -49.5f}, {0.0f, 0, 0.0f},
        {nan, 0, nan},    {inf, 99, inf},   {-inf, 0, -inf},
    };
    for (const BucketCase& b : buckets) {
        SCOPED_TRACE(b.x);
        // A start value that no case expects, so a remainder that was never written shows up.
        float remainder = 123.0f;
        EXPECT_EQ(FractionToPercentBucket(b.x, &remainder), b.bucket);
        // The remainder pointer is optional, and leaving it out must not change the bucket.
        EXPECT_EQ(FractionToPercentBucket(b.x), b.bucket);
        // NaN compares unequal to everything, itself included, so it serves as the mark for "do
        // not compare".
        if (!std::isnan(b.remainder)) EXPECT_FLOAT_EQ(remainder, b.remainder);
    }

    game.m_windowWidth = 1920;
    game.m_windowHeight = 1080;
    game.m_LayoutWidth = 1728;
    struct PointCase {
        int mode;
        float a, b;
        float x, y;
    };
    // Mode 0 returns the fractions as they are. Modes 1 and 3 give fractions of the window here:
    // 0.25 × 1920 = 480. In mode 2 the x of 636 equals the side margin (1920 − 1728) / 2 = 96 plus
    // 0.5 × 1080 = 540.
    const PointCase points[] = {
        {0, 0.5f, 0.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f, 960.0f, 540.0f}, {2, 0.5f, 0.5f, 636.0f, 540.0f},
        {3, 0.25f, 1.0f, 480.0f, 1080.0f}, {7, 0.5f, 0.5f, -1.0f, -2.0f}, {-1, 0.5f, 0.5f, -1.0f, -2.0f},
    };
    for (const PointCase& p : points) {
        SCOPED_TRACE(p.mode);
        // Modes 7 and -1 must leave these two values as they are, so they differ from every result
        // of a known mode.
        float point[2] = {-1.0f, -2.0f};
        // Compares addresses: the function returns the array it was given, for unknown modes as
        // well.
        EXPECT_EQ(ScaledScreenPosition(point, p.mode, p.a, p.b), point);
        EXPECT_FLOAT_EQ(point[0], p.x);
        EXPECT_FLOAT_EQ(point[1], p.y);
    }
}
