// The user tracks: the scan of the Tracks folder, a new track from its name,
// and the random world block a new track gets.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/ScreenMessage.h"
#include "editors/WorldEditor.h"
#include "library/LibraryTestSupport.h"
#include "library/SongMenuItem.h"
#include "library/SortMethod.h"
#include "library/UserTracks.h"
#include "song/Song.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"
#include "world/SetPieces.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class UserTracksTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The expected keys, messages and log lines in these tests start with this same prefix.
        m_Game->m_AssetFolder = ".\\";
        m_Game->m_Narration = 1;
        ClearUserTrackRows();
    }
    // The rows go before the base tear-down. The file writer is a global that a test may have
    // replaced, so the atomic one is put back for the next test.
    void TearDown() override {
        ClearUserTrackRows();
        g_NewTrackFileWriter = [](const std::string& target, const std::string& text, std::string* step) {
            return FileSystem::WriteFileAtomically(target, text, step);
        };
        LibraryTest::TearDown();
    }
    // The lock covers both the list and the selected index, so the two change together.
    static void ClearUserTrackRows() {
        std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
        g_SongMenuItems.clear();
        g_SelectedItemIndex = -1;
    }
    // Drains the queue: a second call returns just what was posted since the first. Tests also
    // call it and drop the result, to discard older messages.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        std::unique_ptr<ScreenMessage> message;
        while (m_Game->m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
        return texts;
    }
    // Empties the narrator's requests as it reads them, so each call reports the speech since the
    // last one.
    std::vector<std::string> Spoken() {
        std::vector<std::string> texts;
        for (const auto& request : m_Narrator.requests) texts.push_back(request.text);
        m_Narrator.requests.clear();
        return texts;
    }
    // Returns a pointer owned by g_SongList, or null if no entry has the key. A rescan may drop
    // the entry, so look it up again afterwards.
    static SongData* FindKey(const std::string& key) {
        for (const auto& song : g_SongList)
            if (song->m_Key == key) return song.get();
        return nullptr;
    }
    static int UserTrackCount() {
        return static_cast<int>(std::count_if(g_SongList.begin(), g_SongList.end(),
                                              [](const auto& song) { return song->m_IsUgc; }));
    }

    RecordingNarrator m_Narrator;
};

}  // namespace

TEST_F(UserTracksTest, TheScanLoadsEveryTrackFolderInWalkOrder) {
    // Hidden and PreviewVolume are set to values the scan is expected to override: the entry must
    // still be shown and have a preview volume of 0.5. The single "bpm" of 90 becomes both the
    // highest and the lowest.
    Write("Tracks/A/track.json", json{{"name", "Alpha"}, {"artist", "Ann"}, {"bpm", 90}, {"PreviewVolume", 0.9},
                                      {"hidden", true}, {"creator", "Cy"}, {"url", "https://example.net/a"}});
    // Only the highest BPM is given, so the lowest stays at the default of 128. The folder lies
    // inside another track's folder and must still get its own entry.
    Write("Tracks/A/B/track.json", json{{"name", "Beta"}, {"highestBPM", 150}});
    // An empty object is still a valid track: it gets an entry with an empty name and 128 for both
    // BPM limits.
    Write("Tracks/G/C/track.json", json::object());
    // A plain file in a folder that has no track.json. G itself gets no entry, yet its subfolder C
    // does.
    Write("Tracks/G/notes.txt", std::string("not a folder"));
    // In the raw string the doubled backslash is JSON's own escape, so the record's key is
    // Tracks\A. That is the score key, without the leading ".\" of the entry's key.
    Write("saves/scores.json", json::parse(R"({"scores": {"Tracks\\A": {"hard": {"score": 0.5}}}})"));

    testsupport::LogCapture log;
    DigUpUgc();
    const std::string text = log.Text();

    struct Expected {
        const char* key;
        const char* scoreKey;
        const char* name;
        const char* artist;
        float highest, lowest;
    };
    // Array order matters, since the loop compares by index: a parent comes before its subfolder,
    // and A before G.
    const Expected expected[] = {
        {".\\Tracks\\A", "Tracks\\A", "Alpha", "Ann", 90, 90},
        {".\\Tracks\\A\\B", "Tracks\\A\\B", "Beta", "", 150, 128},
        {".\\Tracks\\G\\C", "Tracks\\G\\C", "", "", 128, 128},
    };
    // Must stop the test on failure, because the loop below indexes g_SongList up to this size.
    ASSERT_EQ(g_SongList.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.key);
        const SongData& song = *g_SongList[i];
        EXPECT_EQ(song.m_Key, e.key);
        EXPECT_EQ(song.m_ScoreKey, e.scoreKey);
        EXPECT_EQ(song.m_Name, e.name);
        EXPECT_EQ(song.m_Artist, e.artist);
        EXPECT_FLOAT_EQ(song.m_HighestBPM, e.highest);
        EXPECT_FLOAT_EQ(song.m_LowestBPM, e.lowest);
        EXPECT_TRUE(song.m_IsUgc);
        EXPECT_FALSE(song.m_Hidden) << "user tracks are always shown";
        EXPECT_FLOAT_EQ(song.m_PreviewVolume, 0.5f);
        EXPECT_TRUE(song.m_PackName.empty());
        EXPECT_TRUE(song.m_DlcFolder.empty());
    }
    EXPECT_EQ(g_SongList[0]->m_Creator, "Cy");
    EXPECT_EQ(g_SongList[0]->m_Url, "https://example.net/a");
    float best = 0.0f;
    // Takes the highest value in the row, so the check does not depend on which slot the record
    // was loaded into.
    for (float score : g_SongList[0]->m_Score[3]) best = std::max(best, score);
    EXPECT_FLOAT_EQ(best, 0.5f) << "records under Tracks\\A come back";

    // Folders first (each before its contents), then the loads.
    const size_t a = text.find("\tfound folder:.\\Tracks\\A\n");
    // The line feed at the end of each search text keeps the search for folder A from matching the
    // line for A\B.
    const size_t b = text.find("\tfound folder:.\\Tracks\\A\\B\n");
    const size_t g = text.find("\tfound folder:.\\Tracks\\G\n");
    const size_t firstLoad = text.find("\tcreating songData for:");
    ASSERT_NE(a, std::string::npos) << text;
    EXPECT_LT(text.find("digging up ugc\n"), a);
    // A search that finds nothing gives npos, the largest size_t, so a missing line for B or G
    // fails the comparison that has it on the left.
    EXPECT_LT(a, b);
    EXPECT_LT(b, g);
    EXPECT_LT(g, firstLoad);
    EXPECT_NE(text.find("\tdidn't find .\\Tracks\\G\\track.json\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tcreating songData for:Alpha\n"), std::string::npos);
    EXPECT_EQ(text.find("notes.txt"), std::string::npos);

    // A rescan drops a deleted folder's entry and keeps one entry per folder.
    fs::remove_all("Tracks/A/B");
    DigUpUgc();
    // A and G\C remain. A scan that added to the old entries instead of replacing them would count
    // more than two.
    EXPECT_EQ(UserTrackCount(), 2);
    EXPECT_EQ(FindKey(".\\Tracks\\A\\B"), nullptr);
}

TEST_F(UserTracksTest, BrokenTrackFilesAndFoldersMakeNoEntry) {
    // Cut off in the middle of the object, so the JSON parser throws or reports an error instead
    // of giving a value.
    Write("Tracks/Bad/track.json", std::string("{\"name\": "));
    fs::create_directories("Tracks/Odd/track.json");  // a folder where the file should be
    Write("Tracks/Good/track.json", json{{"name", "Good"}});
    // The link points back at the folder that holds it, so a scan that followed it would meet the
    // same tracks again.
    fs::create_directory_symlink(fs::absolute("Tracks"), "Tracks/Loop");
    // Drops messages queued earlier, so that the count below covers this scan alone.
    Messages();
    testsupport::LogCapture log;
    DigUpUgc();
    ASSERT_EQ(UserTrackCount(), 1);
    EXPECT_EQ(g_SongList[0]->m_Name, "Good");
    const std::vector<std::string> messages = Messages();
    // All three belong to Bad: a heading, the path and the parser's text. Odd adds no message and
    // shows up in the log only.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "UGC: failed loading: ");
    EXPECT_EQ(messages[1], ".\\Tracks\\Bad\\track.json");
    EXPECT_NE(messages[2].find("parse error"), std::string::npos) << messages[2];
    EXPECT_EQ(log.Text().find("found folder:.\\Tracks\\Loop"), std::string::npos) << "symlinks are not followed";
    EXPECT_NE(log.Text().find(".\\Tracks\\Odd\\track.json\n"), std::string::npos) << log.Text();

    // No Tracks folder at all: a line, no entries, and the scan returns.
    fs::remove_all("Tracks");
    testsupport::LogCapture missing;
    DigUpUgc();
    EXPECT_EQ(UserTrackCount(), 0);
    EXPECT_NE(missing.Text().find("no user tracks"), std::string::npos);
}

TEST_F(UserTracksTest, CreateNewTrackMakesTheFolderAndFileOrSaysWhyNot) {
    // Writing the file also creates DemoGroup, which the DemoGroup\Second case needs as an
    // existing parent. The folder has no track.json, so it is a group and not a track.
    Write("Tracks/DemoGroup/readme.txt", std::string("group"));
    Write("Tracks/Taken/track.json", json{{"name", "Taken"}});
    DigUpUgc();
    // Longer than the 255 bytes that common Linux file systems allow for one name, so creating the
    // folder fails in the system call.
    const std::string longName(300, 'n');
    struct Case {
        std::string name;
        bool made;
        std::vector<std::string> reason;  // the on-screen line after the path, spoken too
    };
    // A new track needs an existing parent inside Tracks, so a missing parent, a climb through
    // ".." and a drive prefix give the same reason. The overlong name has an empty reason list:
    // just the heading and the path are expected.
    const Case cases[] = {
        {"Taken", false, {"Folder already exists."}},
        {"Missing\\X", false, {"Path not found."}},
        {"..\\i45-escape", false, {"Path not found."}},
        {"A\\..\\..\\i45-escape", false, {"Path not found."}},
        {"C:x", false, {"Path not found."}},
        {"C:\\Windows", false, {"Path not found."}},
        {longName, false, {}},
        {"DemoGroup\\Second", true, {}},
        {"Tindral Run", true, {}},
    };
    for (const Case& c : cases) {
        // Shortened so that the 300-character name does not flood a failure report.
        SCOPED_TRACE(c.name.substr(0, 20));
        Messages();
        Spoken();
        // Taken per case, because the cases that succeed add to the list.
        const size_t before = g_SongList.size();
        const std::string folder = ".\\Tracks\\" + c.name;
        EXPECT_EQ(CreateNewTrack(c.name), c.made);
        const std::vector<std::string> messages = Messages();
        const std::vector<std::string> spoken = Spoken();
        if (!c.made) {
            EXPECT_EQ(g_SongList.size(), before);
            std::vector<std::string> shown = {"Failed to create folder:", folder};
            shown.insert(shown.end(), c.reason.begin(), c.reason.end());
            EXPECT_EQ(messages, shown);
            // The spoken text differs from the shown one: lower case, heading and path in one
            // request, and a space at the end. The reason follows as a request of its own.
            std::vector<std::string> said = {"failed to create folder: " + folder + " "};
            said.insert(said.end(), c.reason.begin(), c.reason.end());
            EXPECT_EQ(spoken, said);
            continue;
        }
        ASSERT_EQ(g_SongList.size(), before + 1);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(spoken, std::vector<std::string>{"Success. "});
        // The new entry is expected at the end of the list, which is why back() finds it here and
        // in the tests below.
        SongData* song = g_SongList.back().get();
        EXPECT_EQ(song->m_Key, folder);
        EXPECT_EQ(song->m_ScoreKey, "Tracks\\" + c.name);
        EXPECT_EQ(song->m_Name, c.name);
        EXPECT_TRUE(song->m_IsUgc);
        EXPECT_EQ(song->m_GameVersion, 2);
        EXPECT_TRUE(song->m_TrackSplineAutogen);
        EXPECT_TRUE(song->m_TrackSplineAutogenKnown);
        EXPECT_FALSE(song->m_AdvancedSplineEditor);
        EXPECT_TRUE(song->m_TrackModelAutogen);
        EXPECT_FALSE(song->m_LimitZigZagConnectorLength);
        EXPECT_TRUE(song->m_ZigZagAutogen);
        EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Alphabetical);
        SongMenuItem* row = SelectedSongMenuItem();
        ASSERT_NE(row, nullptr);
        // Compares pointers, so the selected row must refer to this very entry and not to another
        // of the same name.
        EXPECT_EQ(row->m_Playable, song) << "the new track is selected";
    }
    // Nothing was made outside Tracks.
    EXPECT_FALSE(fs::exists("i45-escape"));
    // From Tracks, both escaping names lead to i45-escape beside it. The level above is checked
    // too.
    EXPECT_FALSE(fs::exists("../i45-escape"));
    EXPECT_FALSE(fs::exists("Tracks/Missing"));
    // A colon is an ordinary character in a Linux file name, so a folder called "C:x" could really
    // be created here.
    EXPECT_FALSE(fs::exists("Tracks/C:x"));
    EXPECT_FALSE(fs::exists("Tracks/C:"));
    EXPECT_TRUE(fs::exists("Tracks/DemoGroup/Second/track.json"));

    // The file: "name" and "world" only, two-space layout, no final line feed.
    const std::string text = Read("Tracks/Tindral Run/track.json");
    EXPECT_EQ(text, "{\n  \"name\": \"Tindral Run\",\n  \"world\": null\n}");

    // A rescan finds both new tracks from their files.
    DigUpUgc();
    EXPECT_NE(FindKey(".\\Tracks\\DemoGroup\\Second"), nullptr);
    EXPECT_NE(FindKey(".\\Tracks\\Tindral Run"), nullptr);
}

TEST_F(UserTracksTest, ZigZagAutogenFollowsNarration) {
    const int settings[] = {0, 1, 2};
    for (int narration : settings) {
        m_Game->m_Narration = narration;
        // Each pass needs a new name, because a folder that exists is refused.
        const std::string name = "Zig" + std::to_string(narration);
        ASSERT_TRUE(CreateNewTrack(name));
        // Settings 1 and 2 both switch it on; only 0 leaves it off.
        EXPECT_EQ(g_SongList.back()->m_ZigZagAutogen, narration != 0) << narration;
    }
}

// A new track plays with the game's limiter settings and its save writes an
// "audioSettings" block only once the player has set one.
TEST_F(UserTracksTest, ANewTrackSavesLimiterSettingsOnlyOnceItHasItsOwn) {
    struct Case {
        const char* name;
        double postAmp;
        bool written;
    };
    // The first case assigns the game's default back to the entry, so nothing differs and no block
    // is written. The second gives the track a value of its own.
    const Case cases[] = {
        {"Untouched", m_Game->m_DefaultLimiterSettings.m_PostAmpLoudness, false},
        {"Louder", 1.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CreateNewTrack(c.name));
        SongData* entry = g_SongList.back().get();
        entry->m_AudioSettings.m_PostAmpLoudness = c.postAmp;
        Song song(entry);
        const json saved = song.ToSongFileJson(entry);
        // On failure this prints the unexpected block, or null if there is none.
        EXPECT_EQ(saved.contains("audioSettings"), c.written) << saved.value("audioSettings", json()).dump();
    }
}

TEST_F(UserTracksTest, AFailedFileWriteSaysWhichStepAndKeepsNoEntry) {
    struct Case {
        const char* step;
        const char* shown;
        const char* spoken;
    };
    // The start of the step text picks the message: creating the temporary file counts as opening,
    // the rename as closing. The detail in brackets appears in neither the shown nor the spoken
    // text.
    const Case cases[] = {
        {"create temporary file (Permission denied)", "Failed to open file:", "Failed to open file "},
        {"write (No space left on device)", "Failed to write file:", "Failed to write file "},
        {"rename (Is a directory)", "Failed to close file:", "Failed to close file "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Reports failure without writing. The captured reference points into the cases array,
        // which lives until the test body ends; TearDown then replaces this writer.
        g_NewTrackFileWriter = [&c](const std::string&, const std::string&, std::string* step) {
            *step = c.step;
            return false;
        };
        // A new name per case, so that a folder left by one failed attempt cannot make the next
        // fail for another reason.
        const std::string name = "Fail" + std::to_string(n++);
        const std::string path = ".\\Tracks\\" + name + "\\track.json";
        Messages();
        Spoken();
        EXPECT_FALSE(CreateNewTrack(name));
        EXPECT_EQ(Messages(), (std::vector<std::string>{c.shown, path}));
        // One request holds heading and path, with no colon and with a space at the end.
        EXPECT_EQ(Spoken(), (std::vector<std::string>{std::string(c.spoken) + path + " "}));
        // The folder name was acceptable, so this shows that a failed write alone keeps the track
        // out of the catalogue.
        EXPECT_EQ(UserTrackCount(), 0);
        EXPECT_FALSE(fs::exists("Tracks/" + name + "/track.json"));
    }
}
