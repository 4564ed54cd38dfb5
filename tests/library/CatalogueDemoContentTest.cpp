#include "library/LibraryTestSupport.h"

#include <iomanip>
#include <sstream>
#include <thread>

#include "audio/Instrument.h"
#include "contentgen/DemoSongs.h"
#include "core/GameHelpers.h"
#include "core/ScreenMessage.h"
#include "song/Song.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace {

// The demo content in the asset folder, with the game set up as at start-up.
class DemoCatalogueTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
        ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
    }
    void TearDown() override {
        t_CurrentSong = nullptr;
        LibraryTest::TearDown();
    }
    // The start-up song step, on a thread of its own as the loading thread runs it.
    static void LoadCatalogue() { std::thread([] { DigUpSongDataForAllProducts(); }).join(); }
};

}  // namespace

TEST_F(DemoCatalogueTest, EveryStartBuildsTheBaseCatalogue) {
    testsupport::LogCapture log;
    LoadCatalogue();
    // The base songs, then the two demo user tracks in walk order.
    ASSERT_EQ(g_SongList.size(), g_BaseSongKeys.size() + 2);
    for (size_t i = 0; i < g_BaseSongKeys.size(); ++i) EXPECT_EQ(Entry(i)->m_Key, g_BaseSongKeys[i]);
    const size_t base = g_BaseSongKeys.size();
    EXPECT_EQ(Entry(base)->m_Name, "Demo Nested Track");
    EXPECT_EQ(Entry(base)->m_ScoreKey, "Tracks\\DemoGroup\\DemoNested");
    EXPECT_EQ(Entry(base + 1)->m_Name, "Demo User Track");
    for (size_t i = base; i < base + 2; ++i) {
        EXPECT_TRUE(Entry(i)->m_IsUgc);
        EXPECT_EQ(Entry(i)->m_Artist, "Demo Artist Three");
        EXPECT_EQ(Entry(i)->m_Creator, "Demo Creator");
        EXPECT_EQ(Entry(i)->m_Url.rfind("https://example.net/", 0), 0u);
        EXPECT_GT(Entry(i)->m_Rating[2], 0.0f);
    }
    EXPECT_EQ(g_BaseSongKeys.size(), contentgen::CatalogueSongKeys().size());
    for (const std::string& key : contentgen::CatalogueSongKeys()) EXPECT_NE(FindSongByKey(key), nullptr) << key;

    EXPECT_TRUE(FindSongByKey("Tutorial")->m_Hidden && FindSongByKey("Tutorial")->m_Locked);
    EXPECT_TRUE(FindSongByKey("Thalvex")->m_Locked);
    EXPECT_EQ(FindSongByKey("Korvessa")->m_PackName, "BrivoPack");
    EXPECT_EQ(FindSongByKey("Korvessa")->m_Artist, "KORVANE Originals");
    EXPECT_EQ(FindSongByKey("Ebrathil")->m_PreviewVolume, 0.8f);
    EXPECT_EQ(FindSongByKey("Mirevane")->m_LowestBPM, 174.0f);
    EXPECT_EQ(FindSongByKey("Mirevane")->m_HighestBPM, 180.0f);
    EXPECT_EQ(FindSongByKey("Velkaron")->m_Url, "https://example.com/velkaron");
    EXPECT_EQ(FindSongByKey("Velkaron")->m_GameVersion, 2);
    // Read from its song.json: there is no songdata.json.
    SongData* lumarest = FindSongByKey("Lumarest");
    EXPECT_FALSE(std::filesystem::exists(Abs("Songs/Lumarest/songdata.json")));
    EXPECT_EQ(lumarest->m_Artist, "Demo Artist Three");
    EXPECT_EQ(lumarest->m_HighestBPM, 115.0f);
    EXPECT_GT(lumarest->m_Rating[2], 0.0f);
    EXPECT_NE(lumarest->m_ButtonCount[2], 999);
    // An older summary: no "hard", and "expert" without its count.
    SongData* veskari = FindSongByKey("Veskari");
    EXPECT_EQ(veskari->m_ButtonCount[3], 0);
    EXPECT_EQ(veskari->m_Rating[3], 0.0f);
    EXPECT_EQ(veskari->m_ButtonCount[4], 999);
    EXPECT_GT(veskari->m_ButtonCount[2], 0);
    EXPECT_GT(m_Game->m_HighestSongRating.load(), 0.0f);
    EXPECT_EQ(g_ArtistsJson["artists"].size(), 5u);
    EXPECT_EQ(log.Text().find("invalid JSON"), std::string::npos);

    // The pack-table song loads from the base folder, folder instruments and all.
    SongData* mossvane = FindSongByKey("Mossvane");
    ASSERT_EQ(mossvane->m_PackName, "Act3Pack");
    EXPECT_EQ(mossvane->m_DlcFolder, "");
    EXPECT_EQ(mossvane->GetFolderPath(nullptr, false), "Songs\\Mossvane");
    {
        testsupport::LogCapture loading;
        Song song("Mossvane", mossvane);
        EXPECT_FALSE(song.m_InstrumentNotes.empty());
        ASSERT_NE(song.GetPattern(2, 0, 0), nullptr);
        EXPECT_FALSE(song.GetPattern(2, 0, 0)->empty());
        EXPECT_NE(song.FindInstrument("shaker.wav"), nullptr);
        EXPECT_GT(song.FindInstrument("beat")->FrameCount(), 0);
        EXPECT_EQ(loading.Text().find("Song load error"), std::string::npos);
    }

    // The game's end clears the library.
    t_CurrentSong = nullptr;
    g_Game = nullptr;
    m_Game.reset();
    EXPECT_TRUE(g_SongList.empty());
}

TEST_F(DemoCatalogueTest, InstalledPacksReplaceTheirBaseSongs) {
    Install(contentgen::kZipPackName, std::string(contentgen::kZipPackName) + ".zip");
    Install(contentgen::kFolderPackName, contentgen::kFolderPackName);
    LoadCatalogue();
    // The base songs but Mirevane, the two demo user tracks, then the packs' songs.
    ASSERT_EQ(g_SongList.size(), g_BaseSongKeys.size() + 3);
    SongData* mirevane = FindSongByKey("Mirevane");
    EXPECT_EQ(mirevane, Entry(g_BaseSongKeys.size() + 1));
    EXPECT_EQ(mirevane->m_PackName, contentgen::kZipPackName);
    EXPECT_EQ(mirevane->m_DlcFolder, std::string(contentgen::kZipPackName) + ".zip");
    SongData* dive = Entry(g_BaseSongKeys.size() + 2);
    EXPECT_EQ(dive->m_Key, contentgen::kFolderPackSongKey);
    EXPECT_EQ(dive->m_PackName, "VelmoraDive");
    Song song(mirevane->m_Key, mirevane);
    EXPECT_FALSE(song.m_InstrumentNotes.empty());
}

// The roguelike draws its songs from the unhidden ones rated 25 (or its raised
// minimum) to below 80 at medium, hard and expert: the demo songs rate there.
TEST_F(DemoCatalogueTest, UnhiddenSongsRateBetween25And80FromMediumUp) {
    LoadCatalogue();
    int rated = 0;
    for (const std::string& key : contentgen::CatalogueSongKeys()) {
        const SongData* song = FindSongByKey(key);
        ASSERT_NE(song, nullptr) << key;
        if (song->m_Hidden) continue;
        for (int d = 2; d < 5; ++d) {
            // A list the summary leaves out (Veskari's "hard") has no rating.
            if (song->m_Rating[d] == 0.0f && song->m_ButtonCount[d] == 0) continue;
            EXPECT_GE(song->m_Rating[d], 25.0f) << key << " " << DifficultyName(d);
            EXPECT_LT(song->m_Rating[d], 80.0f) << key << " " << DifficultyName(d);
            ++rated;
        }
    }
    EXPECT_GE(rated, 60);
}

// The catalogue shows each song's rating and counts without loading it: the
// summaries the generator writes must be what the game makes of the lists.
TEST_F(DemoCatalogueTest, SummariesHoldTheGamesOwnRatingsAndCounts) {
    std::ostringstream table;
    bool same = true;
    for (const std::string& key : contentgen::CatalogueSongKeys()) {
        std::string text = testsupport::ReadFile(Abs("Songs/" + key + "/songdata.json"));
        if (text.empty()) text = testsupport::ReadFile(Abs("Songs/" + key + "/song.json"));
        const json summary = json::parse(text)["buttons"];
        SongData entry;
        entry.m_Key = key;
        Song song(key, &entry);
        table << "    {\"" << key << "\", {{";
        for (int d = 0; d < 5; ++d) {
            m_Game->m_PlayerCars[0].m_RigLevel = d;
            song.GenerateCommands(false, false);
            const float rating = song.ComputeRating(0);
            const int notes = m_Game->m_PlayerCars[0].m_Judgements.m_Notes;
            const int holds = m_Game->m_PlayerCars[0].m_Judgements.m_Holds;
            table << (d ? ", " : "") << "{" << std::fixed << std::setprecision(2) << rating << "f, " << notes << ", "
                  << holds << "}";
            for (const json& element : summary) {
                if (!element.is_object() || element.value("name", "") != DifficultyName(d)) continue;
                if (element.value("mode", "standard") != "standard") continue;
                SCOPED_TRACE(key + " " + DifficultyName(d));
                const bool ok = std::abs(element.value("rating", -1.0) - rating) < 0.01 &&
                                (!element.contains("buttoncount") || element["buttoncount"] == notes) &&
                                element.value("holdcount", -1) == holds;
                EXPECT_TRUE(ok) << element.dump();
                same = same && ok;
            }
            EXPECT_GT(rating, 0.0f) << key << " " << d;
        }
        table << "}}},\n";
    }
    if (!same) std::cout << "DemoSongStats.inc:\n" << table.str();
}
