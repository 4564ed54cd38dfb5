/*
 * Checks how records travel between the catalogue in memory and saves/scores.json. SaveScores
 * writes the global song and course lists and both course ranks, DigUpSongData scans the song
 * folders and applies the saved file, and ReadScores fills one song from a parsed document.
 * Records are indexed by difficulty, beginner to expert as 0 to 4, and then by timing mode, where
 * 0, 1 and 2 are the members scores, scores_medium and scores_loose. The lists and ranks are
 * shared globals, so the tests depend on the fixture emptying them and making a temp folder the
 * working directory.
 */
#include "library/LibraryTestSupport.h"

#include <sys/stat.h>

#include <limits>

#include "core/FileSystem.h"
#include "core/GameHelpers.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace {

// Puts a song straight into the catalogue without any folder on disk. The list owns it through a
// unique_ptr, so the returned pointer survives later additions but not an erase or Reset. A key
// may be added twice.
SongData* AddSong(const std::string& key) {
    auto song = std::make_unique<SongData>();
    song->m_Key = key;
    song->m_ScoreKey = key;
    g_SongList.push_back(std::move(song));
    return g_SongList.back().get();
}

// Members stand in byte order, so capitals come before small letters, and there are no spaces. Any
// change in order or spacing breaks the comparison.
const char* const kNothingPlayed =
    R"({"PlayersRankedCourseScoreRank":0,"PlayersRankedCourseTimeRank":0,"scores":{},"scores_loose":{},)"
    R"("scores_medium":{},"version":1})";

}  // namespace

// The song is in the catalogue, but without a record it must leave no entry under any timing mode.
TEST_F(LibraryTest, ACatalogueWithNothingPlayedSavesTheBareFile) {
    AddSong("Velkaron");
    SaveScores();
    EXPECT_EQ(Read("saves/scores.json"), kNothingPlayed);
}

// The file is written as text, not through a document: it must be exactly what
// the json library writes for the same content (member order, numbers, escapes).
TEST_F(LibraryTest, TheSavedTextIsTheJsonLibrarysOwnCompactForm) {
    // The keys are deliberately unsorted and mix characters that need escaping, a letter outside
    // ASCII and one repeated key.
    const std::string keys[] = {"Tracks\\A\\B", "quote\"d", "Zeta", "alpha", "ümlaut", "tab\there", "Zeta"};
    int n = 0;
    for (const std::string& key : keys) {
        SongData* song = AddSong(key);
        ++n;
        // The shifted indices spread the four fields over different difficulties and timing modes.
        // For n = 7 the score lands at [2][1], which is medium under scores_medium, the place read
        // back at the end.
        song->m_Score[n % 5][n % 3] = 0.1f * static_cast<float>(n) + 0.0001f;
        song->m_FullCombo[(n + 1) % 5][n % 3] = true;
        song->m_BestTime[(n + 2) % 5][(n + 1) % 3] = 60.25f * static_cast<float>(n);
        song->m_BestRivalsBeaten[(n + 2) % 5][(n + 1) % 3] = n - 3;
    }
    // Values the library writes in its own way; the last "Zeta" replaces the first.
    g_SongList[0]->m_Score[4][2] = std::numeric_limits<float>::quiet_NaN();
    // JSON has no infinity or NaN; the library writes null for both.
    g_SongList[1]->m_BestTime[0][0] = std::numeric_limits<float>::infinity();
    g_SongList[2]->m_Score[0][0] = 1e-30f;
    g_SongList[3]->m_Score[0][0] = 123456789.0f;
    // Not UTF-8: replaced, never a failed save.
    AddSong(std::string("bad\xff") + "key")->m_Score[0][0] = 0.5f;
    // Above 2147483647, so a rank written as a signed 32-bit number would come out negative.
    PlayerCourseRanks::Get().m_ScoreRank = 4000000000u;
    SaveScores();
    const std::string text = Read("saves/scores.json");
    // Parsing sorts the members and drops repeated ones, so the dump equals the text only if the
    // file was already sorted, free of duplicates and formatted in the same way.
    EXPECT_EQ(json::parse(text).dump(), text);
    EXPECT_NE(text.find(R"("Tracks\\A\\B":{)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("score":null)"), std::string::npos) << text;
    // The three bytes are the UTF-8 form of the replacement character U+FFFD.
    EXPECT_NE(text.find("bad\xef\xbf\xbdkey"), std::string::npos) << text;
    EXPECT_EQ(json::parse(text)["scores_medium"]["Zeta"]["medium"]["score"], json(static_cast<double>(0.1f * 7.0f + 0.0001f)));
}

TEST_F(LibraryTest, RecordsAreReadAsTheFileHoldsThem) {
    // A best time and its rival belong together by suffix. With bestTime2 and bestTime4 both
    // present the 4 wins, and the rival is then read only from bestRivalBeaten4: if that is
    // missing the result is -1, not the 3 stored under suffix 2. Members of the wrong type fall
    // back to their defaults, while a whole number written as 2.0 is accepted.
    struct Case {
        const char* record;
        float score;
        bool combo;
        float time;
        int32_t rival;
    } cases[] = {
        {R"({"score": 0.5, "fullcombo": true})", 0.5f, true, 0.0f, -1},
        {R"({"fullcombo": 1, "score": "0.9"})", 0.0f, false, 0.0f, -1},
        {R"({"bestTime2": 80, "bestRivalBeaten2": 3, "bestTime4": 70.5})", 0.0f, false, 70.5f, -1},
        {R"({"bestTime2": 80, "bestRivalBeaten2": 3, "bestTime4": 70.5, "bestRivalBeaten4": 5})", 0.0f, false, 70.5f, 5},
        {R"({"bestTime3": 99})", 0.0f, false, 99.0f, -1},
        {R"({"bestTime1": 60, "bestRivalBeaten1": 2.0})", 0.0f, false, 60.0f, 2},
        // Numbers outside the field: the default.
        {R"({"bestTime1": 60, "bestRivalBeaten1": 1e30, "score": 1e300})", 0.0f, false, 60.0f, -1},
        {R"({"bestTime1": 60, "bestRivalBeaten1": -1.5})", 0.0f, false, 60.0f, -1},
        {R"("not a record")", 0.0f, false, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        SongData song;
        song.m_ScoreKey = "S";
        // Each record is wrapped as the hard entry of scores_medium, which is why the checks look
        // at [3][1].
        song.ReadScores(json::parse(std::string(R"({"scores_medium": {"S": {"hard": )") + c.record + "}}}"));
        EXPECT_EQ(song.m_Score[3][1], c.score);
        EXPECT_EQ(song.m_FullCombo[3][1], c.combo);
        EXPECT_EQ(song.m_BestTime[3][1], c.time);
        EXPECT_EQ(song.m_BestRivalsBeaten[3][1], c.rival);
        EXPECT_EQ(song.m_BestTime[3][0], 0.0f);  // other timing modes untouched
    }

    // An object for a timing mode resets the score and combo it lacks; the time
    // and rival keep what they held.
    SongData song;
    song.m_ScoreKey = "S";
    song.m_Score[0][2] = 0.7f;
    song.m_FullCombo[0][2] = true;
    song.m_BestTime[0][2] = 33.0f;
    song.m_BestRivalsBeaten[0][2] = 2;
    // The record has no beginner entry at all, and that is enough to reset the score and combo.
    song.ReadScores(json::parse(R"({"scores_loose": {"S": {}}})"));
    EXPECT_EQ(song.m_Score[0][2], 0.0f);
    EXPECT_FALSE(song.m_FullCombo[0][2]);
    EXPECT_EQ(song.m_BestTime[0][2], 33.0f);
    EXPECT_EQ(song.m_BestRivalsBeaten[0][2], 2);
    // No document, or timing members of the wrong type: nothing changes.
    song.ReadScores(json());
    song.ReadScores(json::parse(R"({"scores_loose": [1], "scores": {"S": 4}})"));
    EXPECT_EQ(song.m_BestTime[0][2], 33.0f);
}

TEST_F(LibraryTest, RecordsAreWrittenOnlyWhereTheyDifferFromTheDefaults) {
    SongData* played = AddSong("Played");
    played->m_BestTime[1][0] = 80.0f;
    SongData* defaults = AddSong("Untouched");
    (void)defaults;
    // Read with a stale member and both best-time suffixes: the save keeps only bestTime4.
    played->ReadScores(json::parse(R"({"scores": {"Played": {"easy": {"bestTime2": 90, "bestTime4": 80}}}})"));
    Course ranked;
    ranked.m_Key = "RankedCourse3";
    ranked.m_Ranking = true;
    ranked.m_Score[0][2] = 0.5f;
    // The list receives a copy, so later changes to the local course would not reach the save.
    g_CourseList.push_back(std::make_unique<Course>(ranked));
    SaveScores();
    const json saved = json::parse(Read("saves/scores.json"));
    // One record brings out all five difficulties of that song and timing mode, the unplayed ones
    // as empty objects. The untouched song does not appear.
    EXPECT_EQ(saved["scores"],
              json::parse(R"({"Played": {"beginner": {}, "easy": {"bestTime4": 80.0}, "medium": {}, "hard": {},
                                         "expert": {}}})"));
    EXPECT_EQ(saved["scores_medium"], json::object());
    // Courses share the timing members with songs; the course__ prefix keeps their keys apart.
    EXPECT_EQ(saved["scores_loose"]["course__RankedCourse3"]["beginner"], json::parse(R"({"score": 0.5})"));

    // A playable gone from the catalogue disappears at the next save.
    g_SongList.erase(g_SongList.begin());
    SaveScores();
    EXPECT_FALSE(json::parse(Read("saves/scores.json"))["scores"].contains("Played"));
}

TEST_F(LibraryTest, RecordsComeBackExactlyAfterARestart) {
    // Velkaron at STRICT medium, Ebrathil at LOOSE hard, and both ranks.
    Write("Songs/Velkaron/songdata.json", json{{"name", "Velkaron"}});
    Write("Songs/Ebrathil/song.json", json{{"name", "Ebrathil"}});
    {
        DigUpSongData("");
        SongData* velkaron = FindSongByKey("Velkaron");
        velkaron->m_Score[2][0] = 0.95f;
        velkaron->m_FullCombo[2][0] = true;
        SongData* ebrathil = FindSongByKey("Ebrathil");
        ebrathil->m_BestTime[3][2] = 185.5f;
        ebrathil->m_BestRivalsBeaten[3][2] = 4;
        PlayerCourseRanks::Get().m_ScoreRank = 250;
        PlayerCourseRanks::Get().m_TimeRank = 0;
        SaveScores();
    }
    const std::string first = Read("saves/scores.json");
    // The float 0.95 is written as the double it widens to, so the text shows 0.949999988079071.
    // Narrowing that again gives the same float, which allows the exact comparisons below.
    EXPECT_NE(first.find(R"("medium":{"fullcombo":true,"score":0.949999988079071})"), std::string::npos) << first;

    // Stands in for the restart: with the lists and ranks emptied, the values can only come back
    // from the file.
    Reset();
    DigUpSongData("");
    SongData* velkaron = FindSongByKey("Velkaron");
    EXPECT_EQ(velkaron->m_Score[2][0], 0.95f);
    EXPECT_TRUE(velkaron->m_FullCombo[2][0]);
    SongData* ebrathil = FindSongByKey("Ebrathil");
    EXPECT_EQ(ebrathil->m_BestTime[3][2], 185.5f);
    EXPECT_EQ(ebrathil->m_BestRivalsBeaten[3][2], 4);
    EXPECT_EQ(PlayerCourseRanks::Get().m_ScoreRank.load(), 250u);
    EXPECT_EQ(PlayerCourseRanks::Get().m_TimeRank.load(), 0u);
    SaveScores();
    // Saving what was just loaded must give the same bytes, so nothing drifts from one save to the
    // next.
    EXPECT_EQ(Read("saves/scores.json"), first);
}

TEST_F(LibraryTest, RecordsOfAnUnreadableFolderSurviveTheNextSave) {
    Write("saves/scores.json", json::parse(R"({"scores": {"Thalvex": {"hard": {"score": 0.5}}}})"));
    DigUpSongData("");
    EXPECT_EQ(FindSongByKey("Thalvex")->m_Score[3][0], 0.5f);
}

TEST_F(LibraryTest, ABrokenScoresFileIsKeptBesideTheNewOne) {
    Write("Songs/Velkaron/songdata.json", json{{"name", "Velkaron"}});
    // Four braces are opened and three closed, so the whole document fails to parse and even the
    // complete score of 0.9 in it is not taken over.
    const std::string broken = R"({"scores": {"Velkaron": {"medium": {"score": 0.9}}})";  // cut short
    Write("saves/scores.json", broken);
    testsupport::LogCapture log;
    DigUpSongData("");
    EXPECT_EQ(FindSongByKey("Velkaron")->m_Score[2][0], 0.0f);
    FindSongByKey("Velkaron")->m_Score[0][0] = 0.25f;
    SaveScores();
    EXPECT_EQ(Read("saves/scores.json.bad"), broken);
    EXPECT_EQ(json::parse(Read("saves/scores.json"))["scores"]["Velkaron"]["beginner"]["score"], 0.25);
    const std::string text = log.Text();
    EXPECT_NE(text.find("saves\\scores.json: "), std::string::npos) << text;
    EXPECT_NE(text.find("kept the broken scores.json as scores.json.bad"), std::string::npos) << text;
    // Only once: the next save writes over its own good file.
    SaveScores();
    // Had the second save set the file aside again, the .bad file would now hold the good scores
    // instead of the broken text.
    EXPECT_EQ(Read("saves/scores.json.bad"), broken);
}

TEST_F(LibraryTest, FailedSavesLeaveTheOldFileAndSayWhy) {
    SongData* song = AddSong("Velkaron");
    song->m_Score[2][0] = 0.5f;

    // A file where the saves folder should be.
    Write("saves", std::string("not a folder"));
    {
        testsupport::LogCapture log;
        SaveScores();
        EXPECT_NE(log.Text().find("NOT SAVED FAILED TO OPEN"), std::string::npos);
    }
    // With the obstacle gone the same call succeeds, so a failed save does not block later ones.
    std::filesystem::remove(Abs("saves"));
    SaveScores();
    const std::string good = Read("saves/scores.json");
    EXPECT_NE(good.find("Velkaron"), std::string::npos);

    // A write that fails half-way: the old file stays byte for byte.
    song->m_Score[2][0] = 0.75f;
    // Affects just one write: the save below fails after 20 bytes, and the one at the end of the
    // test goes through.
    FileSystem::FailNextAtomicWriteAfterBytes(20);
    {
        testsupport::LogCapture log;
        SaveScores();
        EXPECT_NE(log.Text().find("NOT SAVED FAILED TO WRITE"), std::string::npos);
    }
    EXPECT_EQ(Read("saves/scores.json"), good);
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(Abs("saves"))) files += item.is_regular_file();
    // The one regular file is scores.json itself.
    EXPECT_EQ(files, 1u);
    SaveScores();
    // The 0.75 was still in memory after the failed save, so this one writes it and the text
    // changes.
    EXPECT_NE(Read("saves/scores.json"), good);
}
