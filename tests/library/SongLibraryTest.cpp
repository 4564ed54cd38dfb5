/*
 * Writes song folders, packs and score files into the test's asset folder, runs DigUpSongData over
 * them and inspects what it gathered. An empty name runs the base pass, a product name the pass
 * for an installed pack. Results land in globals: g_SongList, searched through FindSongByKey,
 * g_ArtistsJson and the PlayerCourseRanks singleton. Files must be written before the pass that
 * reads them, and the base pass comes before a pack's when the pack is to replace base entries.
 * Broken input is checked through the captured log as well as through the values left behind.
 */
#include "library/LibraryTestSupport.h"

#include "content/ZipWriter.h"
#include "contentgen/AudioWriters.h"
#include "core/GameHelpers.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace {

// Keeps list order and duplicates, so comparing the result with a key table checks both.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const auto& song : g_SongList) keys.push_back(song->m_Key);
    return keys;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

TEST_F(LibraryTest, TheBasePassReadsEachFolderWithItsFallbacks) {
    // Both files exist here, so the name shows that songdata.json wins over song.json. The single
    // "bpm" of 140 sets the highest and the lowest tempo alike.
    Write("Songs/Velkaron/songdata.json", json{{"name", "From Songdata"}, {"artist", "A"}, {"bpm", 140}});
    Write("Songs/Velkaron/song.json", json{{"name", "From Song"}});
    Write("Songs/Thalvex/song.json", json{{"name", "Only Song"}, {"highestBPM", 150}, {"hidden", 1}});
    Write("Songs/Selvaro/songdata.json", std::string("{not json"));
    Write("Songs/Selvaro/song.json", json{{"name", "Selvaro Song"}, {"artist", ""}, {"hidden", true}});
    Write("Songs/Orvadine/songdata.json", std::string("{not json"));
    Write("Songs/Tarquell/songdata.json", json::array({1, 2}));
    // Must exist before the pass, or the messages about broken files are missed.
    testsupport::LogCapture log;
    DigUpSongData("");

    // One entry per base key, in table order, readable or not.
    ASSERT_EQ(Keys(), g_BaseSongKeys);
    SongData* velkaron = FindSongByKey("Velkaron");
    EXPECT_EQ(velkaron->m_Name, "From Songdata");
    EXPECT_EQ(velkaron->m_HighestBPM, 140.0f);
    EXPECT_EQ(velkaron->m_LowestBPM, 140.0f);
    EXPECT_EQ(velkaron->m_ScoreKey, "Velkaron");
    EXPECT_EQ(velkaron->m_DlcFolder, "");
    EXPECT_EQ(velkaron->m_GameVersion, 1);

    SongData* thalvex = FindSongByKey("Thalvex");
    EXPECT_EQ(thalvex->m_Name, "Only Song");
    EXPECT_EQ(thalvex->m_HighestBPM, 150.0f);
    // "highestBPM" alone does not move the lowest tempo, which stays at the default of 128.
    EXPECT_EQ(thalvex->m_LowestBPM, 128.0f);
    EXPECT_FALSE(thalvex->m_Hidden);  // "hidden": 1 is not a boolean
    EXPECT_EQ(thalvex->m_Artist, "KORVANE Originals");

    // Broken songdata.json: logged, and song.json read in its place.
    SongData* selvaro = FindSongByKey("Selvaro");
    EXPECT_EQ(selvaro->m_Name, "Selvaro Song");
    // An empty "artist" in a file that was read counts as missing and gets the default artist;
    // with no readable file, as for Orvadine below, the artist stays empty.
    EXPECT_EQ(selvaro->m_Artist, "KORVANE Originals");
    EXPECT_TRUE(selvaro->m_Hidden);
    // Nothing readable: the folder name, an empty artist, the defaults.
    SongData* orvadine = FindSongByKey("Orvadine");
    EXPECT_EQ(orvadine->m_Name, "Orvadine");
    EXPECT_EQ(orvadine->m_Artist, "");
    EXPECT_EQ(orvadine->m_PreviewVolume, 0.5f);
    EXPECT_EQ(orvadine->m_HighestBPM, 128.0f);
    SongData* missing = FindSongByKey("Dorareza");
    EXPECT_EQ(missing->m_Name, "Dorareza");
    EXPECT_EQ(missing->m_Artist, "");
    // A root that is not an object: read, but nothing in it.
    EXPECT_EQ(FindSongByKey("Tarquell")->m_Name, "Tarquell");

    const std::string text = log.Text();
    // The path is expected with backslashes, although the test wrote the file with forward
    // slashes.
    EXPECT_NE(text.find("invalid JSON in " + m_Game->m_AssetFolder + "Songs\\Selvaro\\songdata.json: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("parse error"), std::string::npos);
}

TEST_F(LibraryTest, TheTablesMarkTheFirstEntryOfEachKey) {
    DigUpSongData("");
    for (const char* key : {"Tutorial", "DriftTutorial", "Vortessa"}) {
        EXPECT_TRUE(FindSongByKey(key)->m_Hidden) << key;
        EXPECT_TRUE(FindSongByKey(key)->m_Locked) << key;
    }
    for (const char* key : {"Thalvex", "Orvadine", "Selvaro", "Tarquell"}) {
        EXPECT_TRUE(FindSongByKey(key)->m_Locked) << key;
        // Locked and hidden are separate marks: these four are locked yet still listed, while the
        // three above carry both.
        EXPECT_FALSE(FindSongByKey(key)->m_Hidden) << key;
    }
    EXPECT_FALSE(FindSongByKey("Velkaron")->m_Locked);
    const std::pair<const char*, const char*> packs[] = {{"Mossvane", "Act3Pack"},
                                                         {"Drennik", "Act4Pack"},
                                                         {"Korvessa", "BrivoPack"},
                                                         {"Mirevane", "CorvellanTrackPackA"},
                                                         {"Tolvisk", "CorvellanTrackPackB"},
                                                         {"Velkaron", ""}};
    for (const auto& [key, pack] : packs) EXPECT_EQ(FindSongByKey(key)->m_PackName, pack) << key;

    // A second entry of one key is left alone.
    auto second = std::make_unique<SongData>();
    second->m_Key = "Thalvex";
    // Moving the unique_ptr into the list leaves the object where it is, so this raw pointer stays
    // valid.
    SongData* copy = second.get();
    g_SongList.push_back(std::move(second));
    LockSong("Thalvex");
    SetSongHiddenFlag("Thalvex");
    SetSongPackName("Thalvex", "P");
    EXPECT_FALSE(copy->m_Locked);
    EXPECT_FALSE(copy->m_Hidden);
    EXPECT_EQ(copy->m_PackName, "");
    // The first entry took the name, which shows that the call did work and merely passed over the
    // copy.
    EXPECT_EQ(FindSongByKey("Thalvex")->m_PackName, "P");
    LockSong("Nowhere");  // no entry: nothing
}

TEST_F(LibraryTest, AnExpansionNamedAfterAPackReplacesItsBaseEntries) {
    Write("Songs/Mossvane/songdata.json", json{{"name", "Base Mossvane"}});
    // A zip whose product name differs from its file name.
    ZipWriter zip;
    // "Act3Pack" is also the pack name the base pass gives Mossvane; that match is what makes the
    // pack replace the base entry.
    zip.AddFile("Songs/tracknames.json",
                Bytes(json{{"DLCName", "Act3Pack"}, {"SongNames", {"Mossvane", "Extra"}}}.dump()));
    zip.AddFile("Songs/Mossvane/songdata.json", Bytes(json{{"name", "Pack Mossvane"}}.dump()));
    zip.AddFile("Songs/Extra/songdata.json", Bytes(json{{"name", "Pack Extra"}}.dump()));
    // Asserted, because without the zip on disk nothing below can hold.
    ASSERT_TRUE(contentgen::WriteBytes(Abs("DLC/Third Act.zip"), zip.Finish()));
    // Links the product name to the file that holds it; the two differ on purpose.
    Install("Act3Pack", "Third Act.zip");
    // A marker value: none of these headers has a rating, so a change could come from a reset
    // alone.
    m_Game->m_HighestSongRating = 7.0f;

    DigUpSongData("");
    ASSERT_EQ(FindSongByKey("Mossvane")->m_Name, "Base Mossvane");
    EXPECT_EQ(FindSongByKey("Mossvane")->m_PackName, "Act3Pack");
    DigUpSongData("Act3Pack");

    std::vector<std::string> expected = g_BaseSongKeys;
    // Mossvane leaves its place in the base order and returns at the end, followed by Extra, in
    // the order of "SongNames". Appending without removing would leave two Mossvane entries.
    std::erase(expected, "Mossvane");
    expected.push_back("Mossvane");
    expected.push_back("Extra");
    EXPECT_EQ(Keys(), expected);
    SongData* mossvane = FindSongByKey("Mossvane");
    EXPECT_EQ(mossvane->m_Name, "Pack Mossvane");
    EXPECT_EQ(mossvane->m_PackName, "Act3Pack");
    // The entry keeps the file name, not the product name, because paths are built from it.
    EXPECT_EQ(mossvane->m_DlcFolder, "Third Act.zip");
    // This path is relative to the asset folder; FilePath below puts the folder in front.
    EXPECT_EQ(mossvane->GetFolderPath(nullptr, false), "DLC\\Third Act.zip\\Songs\\Mossvane");
    EXPECT_EQ(mossvane->FilePath("song.json"), m_Game->m_AssetFolder + "DLC\\Third Act.zip\\Songs\\Mossvane\\song.json");
    // Gathering a root does not reset the highest rating: only the start-up step does.
    EXPECT_EQ(m_Game->m_HighestSongRating.load(), 7.0f);
    DigUpSongDataForAllProducts();
    EXPECT_EQ(m_Game->m_HighestSongRating.load(), 0.0f);
}

TEST_F(LibraryTest, PackSongNamesMustStayInsideThePack) {
    Write("DLC/Pack/Songs/tracknames.json",
          json{{"DLCName", "Pack"},
               {"SongNames", {"Good", "", ".", "..", "..\\..\\x", "a/b", "C:x", 7, "Fine"}}});
    testsupport::LogCapture log;
    EXPECT_EQ(ReadTrackNames(m_Game->m_AssetFolder, "Pack"), (std::vector<std::string>{"Good", "Fine"}));
    // Nine entries go in, two are kept and six are logged, so one of the seven dropped entries
    // passes without this message.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "skipping song name"), 6);

    Write("DLC/Broken/Songs/tracknames.json", std::string("{\"SongNames\": ["));
    EXPECT_TRUE(ReadTrackNames(m_Game->m_AssetFolder, "Broken").empty());
    // Valid JSON, but a string where the list should be: it is not taken as a list of one name.
    Write("DLC/NoList/Songs/tracknames.json", json{{"SongNames", "Good"}});
    EXPECT_TRUE(ReadTrackNames(m_Game->m_AssetFolder, "NoList").empty());
    EXPECT_TRUE(ReadTrackNames(m_Game->m_AssetFolder, "Absent").empty());
    // The empty name stands for the base content, whose keys come from the built-in table and not
    // from a tracknames.json.
    EXPECT_EQ(ReadTrackNames(m_Game->m_AssetFolder, ""), g_BaseSongKeys);
}

TEST_F(LibraryTest, ArtistsAreReadFromTheBaseContent) {
    // The extra braces make "artists" an array holding one object. With one pair fewer, nlohmann
    // would build a plain object and the index [0] below would not work.
    Write("Songs/artists.json", json{{"artists", {{{"name", "N"}, {"website", "https://example.com"}}}}});
    DigUpSongData("");
    EXPECT_EQ(g_ArtistsJson["artists"][0]["name"], "N");
    // A broken file later keeps what was read.
    Write("Songs/artists.json", std::string("[1,"));
    testsupport::LogCapture log;
    DigUpSongData("");
    EXPECT_EQ(g_ArtistsJson["artists"][0]["name"], "N");
    EXPECT_NE(log.Text().find("Songs\\artists.json: "), std::string::npos);
}

TEST_F(LibraryTest, RanksAreReadInTheBasePassOnly) {
    // Written before the pack's pass, so the score rank of 0 checked after it shows that the file
    // was left unread, not that it was missing.
    Write("saves/scores.json", json{{"PlayersRankedCourseScoreRank", 250}, {"PlayersRankedCourseTimeRank", -3}});
    // A value other than 0, so that a kept rank can be told from one reset to 0.
    PlayerCourseRanks::Get().m_TimeRank = 40;
    Write("DLC/Pack/Songs/tracknames.json", json{{"DLCName", "Pack"}, {"SongNames", json::array()}});
    Install("Pack", "Pack");
    DigUpSongData("Pack");
    EXPECT_EQ(PlayerCourseRanks::Get().m_ScoreRank.load(), 0u);
    DigUpSongData("");
    EXPECT_EQ(PlayerCourseRanks::Get().m_ScoreRank.load(), 250u);
    EXPECT_EQ(PlayerCourseRanks::Get().m_TimeRank.load(), 40u);  // -3 is no rank: kept
    // 1e30 does not fit the rank and leaves 250 in place, while 12.0 is a whole number and is
    // taken although written as a float.
    Write("saves/scores.json", json{{"PlayersRankedCourseScoreRank", 1e30}, {"PlayersRankedCourseTimeRank", 12.0}});
    DigUpSongData("");
    EXPECT_EQ(PlayerCourseRanks::Get().m_ScoreRank.load(), 250u);
    EXPECT_EQ(PlayerCourseRanks::Get().m_TimeRank.load(), 12u);
}
