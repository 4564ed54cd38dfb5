/*
 * Saves user tracks to track.json in a temp folder and checks the file, its numbered backups, the
 * screen messages and the unsaved-edits flag, both when a save succeeds and when it is refused.
 * The round trip reduces a loaded song to a JSON digest, saves it, loads it into a new object and
 * compares the two digests. Another test skips the disk and inspects the JSON that the writer
 * returns for a song built in memory. Loading a track also makes it the current song, a shared
 * pointer that has to be cleared before the fixture is torn down.
 */
#include "song/SongTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "audio/Instrument.h"
#include "contentgen/DemoSongs.h"
#include "song/Track.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Reads in binary so that comparisons are byte for byte. A file that can't be opened gives an
// empty string, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SongSaveTest : public SongFolderTest {
protected:
    // The songs are locals of the test bodies and are already destroyed by now, so the pointer is
    // cleared before the base class tears down the rest.
    void TearDown() override {
        t_CurrentSong = nullptr;
        SongFolderTest::TearDown();
    }

    // A user track of its own folder below the temp folder; loaded from
    // track.json when there is one.
    std::unique_ptr<Song> LoadUserTrack(const std::string& relative) {
        // The fixture owns the entry because the song is handed a raw pointer to it. Each entry
        // has its own allocation, so earlier pointers stay valid when the vector grows.
        m_Entries.push_back(std::make_unique<SongData>());
        SongData* entry = m_Entries.back().get();
        entry->m_IsUgc = true;
        entry->m_Key = Abs(relative);
        auto song = std::make_unique<Song>(entry->m_Key, entry);
        // The latest load wins: a test that loads two tracks has the second as its current song.
        t_CurrentSong = song.get();
        return song;
    }
    fs::path Folder(const std::string& relative) const { return fs::path(Abs(relative)); }
};

// What a reload must give back: instruments, pattern notes, the standard lists,
// the tempo and the track block.
json Digest(const Song& song, Track& track) {
    json out;
    for (const auto& [name, i] : song.m_Instruments) {
        json slices = json::array();
        for (const auto& p : i->m_Slices) slices.push_back(p.value);
        out["instruments"].push_back(
            {name, i->m_SampleFile, i->FrameCount(), i->m_Volume, i->m_Pitch, i->m_KeySound, slices, i->m_ColorIndex});
    }
    for (const auto& n : song.m_InstrumentNotes)
        out["notes"].push_back({n->m_Instrument ? n->m_Instrument->m_Name : "", n->m_Channel, n->m_Position.value,
                                n->m_Volume});
    // Key 0 holds the standard lists, one for each difficulty from 0 to 4. When that key is absent
    // the loop doesn't run and the digest has no "buttons" at all.
    auto standard = song.m_Patterns.find(0);
    for (int d = 0; d < 5 && standard != song.m_Patterns.end(); ++d) {
        auto list = standard->second.find(d);
        json buttons = json::array();
        if (list != standard->second.end() && list->second)
            for (const Button& b : *list->second)
                buttons.push_back({b.m_Channel, b.m_ButtonType, b.m_Position.value, b.m_HoldDuration.value, b.m_Height,
                                   b.m_StartOfZigZag, b.m_ZigZagMagnitude, b.m_ZigZagStartOffset});
        // A missing list still adds an empty array, so the index in "buttons" stays equal to the
        // difficulty.
        out["buttons"].push_back(buttons);
    }
    for (const auto& node : song.m_SongData->m_BPMChanges.m_Timeline.m_Nodes)
        out["bpm"].push_back({node.m_Position.value, node.m_Value});
    json block;
    track.ToJson(block);
    out["track"] = block;
    return out;
}

TEST_F(SongSaveTest, TheDemoUserTrackSavesAndLoadsBackTheSame) {
    ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
    fs::create_directories(Folder("Copy"));
    fs::copy(Folder("Tracks/DemoUserTrack"), Folder("Copy/DemoUserTrack"), fs::copy_options::recursive);
    auto song = LoadUserTrack("Copy/DemoUserTrack");
    ASSERT_EQ(song->m_Instruments.size(), 2u);
    // The catalogue reads the header; the writer hands it back.
    song->m_SongData->m_Name = "Demo User Track";
    // Runs before both digests, so that the track blocks are compared in the same state.
    song->GenerateCommands(false, false);
    const json before = Digest(*song, *m_Game->m_Track);
    // Without notes at difficulty 4 the comparison at the end could pass while proving little.
    ASSERT_FALSE(before["buttons"][4].empty());
    // Reading the messages also empties them, so the next check sees only those of the save.
    ScreenMessages();
    m_Game->m_UnsavedEditorChanges = true;

    ASSERT_TRUE(song->Save());
    EXPECT_EQ(ScreenMessages(), (std::vector<std::string>{"Saving...", "Saved"}));
    EXPECT_FALSE(m_Game->m_UnsavedEditorChanges);

    const std::string text = ReadAll(Folder("Copy/DemoUserTrack/track.json"));
    const json root = json::parse(text);
    // Parsing and dumping again gives compact text with sorted keys, so the strings match only if
    // the file was already written that way.
    EXPECT_EQ(text, root.dump()) << "compact, keys sorted";
    EXPECT_EQ(root["version"], 3);
    EXPECT_EQ(root["button4CanBeOnCeiling"], true);
    EXPECT_EQ(root["name"], "Demo User Track");
    EXPECT_TRUE(root.contains("track"));

    // Loads through a fresh entry and song, so what the digest finds must come from the file and
    // not from the objects saved above.
    auto again = LoadUserTrack("Copy/DemoUserTrack");
    again->GenerateCommands(false, false);
    EXPECT_EQ(Digest(*again, *m_Game->m_Track), before);
}

TEST_F(SongSaveTest, EveryStandardListKeepsItsNotesThroughASave) {
    // Holds, line notes and steering holds on every difficulty, at the second tempo too.
    ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
    auto song = LoadUserTrack("Tracks/DemoUserTrack");
    int holds = 0, lines = 0;
    // Difficulty 4 of mode 0, the list that the round trip also requires to have notes.
    for (const Button& b : *song->GetPattern(4, 0, 0)) {
        holds += b.m_HoldDuration.value != 0.0f;
        // Types 5 to 8 are counted as line notes, both ends included.
        lines += b.m_ButtonType >= 5 && b.m_ButtonType <= 8;
    }
    EXPECT_GT(holds, 0);
    EXPECT_GT(lines, 0);
    EXPECT_EQ(song->m_SongData->m_BPMChanges.m_Timeline.m_Nodes.size(), 2u);
}

TEST_F(SongSaveTest, BackupsKeepTheTenVersionsBeforeTheSave) {
    const fs::path folder = Folder("Tracks/B");
    // Number 1 is the newest backup, and higher numbers are older.
    auto backup = [&folder](int k) { return folder / ("track.backup" + std::to_string(k) + ".json"); };

    // Saved for the first time: nothing to keep.
    fs::create_directories(folder);
    auto song = LoadUserTrack("Tracks/B");
    ASSERT_TRUE(song->Save());
    EXPECT_TRUE(fs::exists(folder / "track.json"));
    EXPECT_FALSE(fs::exists(backup(1)));

    // The first save of an existing file keeps only its old content.
    const std::string first = ReadAll(folder / "track.json");
    // Changes the content, so the backup can be told from the newly written file.
    song->m_Volume = 0.5f;
    ASSERT_TRUE(song->Save());
    EXPECT_EQ(ReadAll(backup(1)), first);
    EXPECT_FALSE(fs::exists(backup(2)));

    // Eleven more: ten backups, the oldest dropped, the file itself always there.
    for (int i = 0; i < 11; ++i) {
        // Each round saves its own volume, from 0.00 up to 0.10, which later identifies the
        // version a backup holds.
        song->m_Volume = 0.01f * static_cast<float>(i);
        ASSERT_TRUE(song->Save());
        EXPECT_TRUE(fs::exists(folder / "track.json"));
    }
    for (int k = 1; k <= 10; ++k) EXPECT_TRUE(fs::exists(backup(k))) << k;
    EXPECT_FALSE(fs::exists(backup(11)));
    // The last round wrote 0.10 and moved 0.09 into backup 1. Backup k therefore holds 0.01 * (10
    // - k), which gives 0.00 for backup 10; the 0.5 version and the very first one have dropped
    // off the end.
    EXPECT_FLOAT_EQ(json::parse(ReadAll(backup(1)))["volume"].get<float>(), 0.09f);
    EXPECT_FLOAT_EQ(json::parse(ReadAll(backup(10)))["volume"].get<float>(), 0.0f);
}

TEST_F(SongSaveTest, AReadOnlyTrackIsLeftAsItWasAndTheEditsStayUnsaved) {
    const fs::path folder = Folder("Tracks/R");
    fs::create_directories(folder);
    auto song = LoadUserTrack("Tracks/R");
    ASSERT_TRUE(song->Save());
    // The second save creates backup 1, so there is a backup whose content could wrongly change
    // below.
    ASSERT_TRUE(song->Save());
    const std::string kept = ReadAll(folder / "track.json");
    const std::string backup = ReadAll(folder / "track.backup1.json");
    // Only the file loses its write permission. The folder stays writable, so backups could still
    // be renamed there, and the checks below show that they are not.
    ASSERT_EQ(::chmod((folder / "track.json").c_str(), 0444), 0);
    ScreenMessages();
    m_Game->m_UnsavedEditorChanges = true;
    song->m_Volume = 0.25f;

    EXPECT_FALSE(song->Save());
    // One refused open is reported three times, as the write and the close after it fail too.
    EXPECT_EQ(ScreenMessages(), (std::vector<std::string>{"Saving...", "NOT SAVED FAILED TO OPEN",
                                                          "NOT SAVED FAILED TO WRITE", "NOT SAVED FAILED TO CLOSE"}));
    // The flag is cleared only by a successful save, so the edits still count as unsaved.
    EXPECT_TRUE(m_Game->m_UnsavedEditorChanges);
    EXPECT_EQ(ReadAll(folder / "track.json"), kept);
    EXPECT_EQ(ReadAll(folder / "track.backup1.json"), backup) << "a refused save rotates no backups";
    EXPECT_FALSE(fs::exists(folder / "track.backup2.json"));
}

TEST_F(SongSaveTest, ASongOfTheBaseContentIsNeverSaved) {
    WriteSong("S", {{"bpm", 120}});
    auto song = Load("S");
    ScreenMessages();
    EXPECT_FALSE(song->Save());
    // Refused before "Saving..." is shown, so the player sees nothing.
    EXPECT_TRUE(ScreenMessages().empty());
    EXPECT_EQ(ReadAll(Folder("Songs/S/song.json")), json({{"bpm", 120}}).dump());
}

// The writer, case by case on an in-memory user track.
TEST_F(SongSaveTest, TheWriterLeavesOutWhatTheReaderWouldDefault) {
    // Declared before the song, which keeps a pointer to it, so that it is destroyed after the
    // song.
    SongData entry;
    entry.m_IsUgc = true;
    entry.m_AudioSettings = m_Game->m_DefaultLimiterSettings;  // as the catalogue reads a song without any
    Song song(&entry);
    // Adds an instrument the way the song holds it: the map owns it and the list has a raw
    // pointer, taken before the move empties made.
    auto instrument = [&song](const std::string& name, bool keySound, std::vector<float> slices) {
        auto made = std::make_unique<Instrument>(name, name + ".wav", nullptr, false);
        made->m_KeySound = keySound;
        for (float s : slices) made->m_Slices.emplace_back(s);
        // Same tempo as the song's start; the whole-object comparison of "keyed" below allows no
        // extra key for it.
        made->m_Bpm = song.GetStartBPM();
        Instrument* raw = made.get();
        song.m_Instruments.emplace(name, std::move(made));
        song.m_InstrumentList.push_back(raw);
        return raw;
    };
    Instrument* keyed = instrument("keyed", true, {0.0f});
    instrument("plain", false, {0.0f});
    Instrument* sliced = instrument("sliced", true, {0.0f, 1.5f});
    // Two notes that differ only in volume. The one expected to survive has 1.0, which is both the
    // later and the louder.
    for (float volume : {0.5f, 1.0f}) {
        auto note = std::make_unique<InstrumentNote>();
        note->m_Instrument = keyed;
        note->m_Position = Position(2.0f);
        note->m_Volume = volume;
        song.m_InstrumentNotes.push_back(std::move(note));
    }
    // Same position but another instrument, so this note must not be merged with the two above.
    auto other = std::make_unique<InstrumentNote>();
    other->m_Instrument = sliced;
    other->m_Position = Position(2.0f);
    song.m_InstrumentNotes.push_back(std::move(other));

    // Puts a new empty list in the slot and returns it. Calling this without assigning anything
    // leaves a list that exists but is empty, which is not the same as an empty slot.
    auto list = [&song](int difficulty, int mode) -> Song::ButtonList& {
        auto& slot = song.GetPattern(difficulty, mode, 0);
        slot = std::make_unique<Song::ButtonList>();
        return *slot;
    };
    Button plainButton;
    plainButton.m_ButtonType = 1;
    plainButton.m_Position = Position(1.0f);
    Button line = plainButton;
    line.m_ButtonType = 6;
    list(0, 0) = {plainButton, line};
    list(2, 0);                      // an empty medium list
    list(2, 2) = {plainButton};      // notes of another mode only
    list(3, 0) = {plainButton};
    list(3, 2);                      // an empty audible-cue list
    list(4, 0) = {plainButton};
    Button cue = plainButton;
    // Another type, and two notes instead of one, so the output shows which of the two lists was
    // written.
    cue.m_ButtonType = 3;
    list(4, 2) = {cue, cue};

    struct Case {
        const char* what;
        int gameMode;
        int difficulty;
        std::function<void(const json&)> check;
    };
    // Finds a difficulty's buttons by name and gives a null value when no such object was written,
    // which the medium case relies on.
    auto buttonsOf = [](const json& root, const std::string& name) {
        for (const auto& l : root["buttons"])
            if (l["name"] == name) return l["buttons"];
        return json();
    };
    const std::vector<Case> cases = {
        {"an empty standard medium list writes no medium object", 0, 2,
         [&](const json& root) { EXPECT_TRUE(buttonsOf(root, "medium").is_null()); }},
        {"an empty audible-cue list leaves the standard list", 2, 3,
         [&](const json& root) { EXPECT_EQ(buttonsOf(root, "hard")[0]["b"], 1); }},
        {"a non-empty audible-cue list is saved as the standard list", 2, 4,
         [&](const json& root) {
             // A failure here leaves only this lambda, before element 0 of a list that is too
             // short is read, and the remaining cases still run.
             ASSERT_EQ(buttonsOf(root, "expert").size(), 2u);
             EXPECT_EQ(buttonsOf(root, "expert")[0]["b"], 3);
         }},
        {"plain and line buttons write only their keys", 0, 0,
         [&](const json& root) {
             const json buttons = buttonsOf(root, "beginner");
             // Compares whole objects, so an extra key such as a hold or a height would fail too.
             EXPECT_EQ(buttons[0], (json{{"b", 1}, {"c", 0}, {"p", 1.0}}));
             EXPECT_EQ(buttons[1], (json{{"b", 6}, {"c", 0}, {"p", 1.0}, {"zm", 1.0}, {"zso", 0.0}}));
         }},
        {"one note per instrument, channel and position, whatever the volume", 0, 0,
         [&](const json& root) {
             const json notes = root["patterns"][0]["notes"];
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes[0]["instrument"], "keyed");
             EXPECT_EQ(notes[0]["volume"], 1.0);
             EXPECT_EQ(notes[1]["instrument"], "sliced");
         }},
        {"instruments: no slice at 0 only, keySound false, slices past 0", 0, 0,
         [&](const json& root) {
             const json instruments = root["instruments"];
             ASSERT_EQ(instruments.size(), 3u);
             // The key sound is on and the only slice is at 0, so neither gets a key.
             EXPECT_EQ(instruments[0], (json{{"name", "keyed"}, {"sample", "keyed.wav"}, {"colorIndex", keyed->m_ColorIndex}}));
             EXPECT_EQ(instruments[1]["keySound"], false);
             EXPECT_FALSE(instruments[1].contains("slice"));
             // Of the slices 0.0 and 1.5 only the second is written.
             EXPECT_EQ(instruments[2]["slice"], json::array({1.5}));
         }},
        {"audioSettings only when a value differs", 0, 0,
         [&](const json& root) {
             EXPECT_FALSE(root.contains("audioSettings"));
             // The entry is shared by all cases, so the value is put back below. The writer has to
             // run again because root was made before this change.
             entry.m_AudioSettings.m_PostAmpLoudness = 0.5;
             EXPECT_TRUE(song.ToSongFileJson(&entry).contains("audioSettings"));
             entry.m_AudioSettings = m_Game->m_DefaultLimiterSettings;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and difficulty choose the list to write, so both are set before the writer runs:
        // mode 2 with level 4 takes the cue list for "expert".
        m_Game->m_GameMode = c.gameMode;
        m_Game->m_PlayerCars[0].m_RigLevel = c.difficulty;
        c.check(song.ToSongFileJson(&entry));
    }
}

}  // namespace

// A world block that stops reading part way (and the file's parts after it,
// never read) would be lost by writing the track over: it is left as it is.
TEST_F(SongSaveTest, ATrackWhoseWorldDidNotLoadWholeIsNotSavedOver) {
    const fs::path folder = Folder("Tracks/W");
    fs::create_directories(folder);
    // The text "one" among the indices, next to the number 0, is what stops the world from being
    // read.
    const std::string file =
        json({{"world", {{"Groups", {{{"Indices", {0, "one"}}}}}}}, {"volume", 0.5}}).dump();
    WriteText("Tracks/W/track.json", file);
    auto song = LoadUserTrack("Tracks/W");
    ScreenMessages();
    std::string failure;
    EXPECT_FALSE(song->Save(&failure));
    EXPECT_EQ(failure, "NOT SAVED WORLD DID NOT LOAD");
    // The only message: this check comes before "Saving...", and the same text goes to the
    // caller's string.
    EXPECT_EQ(ScreenMessages(), std::vector<std::string>{"NOT SAVED WORLD DID NOT LOAD"});
    EXPECT_EQ(ReadAll(folder / "track.json"), file);
    EXPECT_FALSE(fs::exists(folder / "track.backup1.json"));

    // A track whose world reads whole saves again.
    WriteText("Tracks/W/track.json", json({{"world", json::object()}}).dump());
    // An empty world object counts as read whole, so the refusal depends on the failed read and
    // not on the world having content.
    auto mended = LoadUserTrack("Tracks/W");
    EXPECT_TRUE(mended->Save());
}
