/*
 * Pins down how a song folder is read, by writing small song files, loading them and checking the
 * resulting song, its entry, the game state and the messages. Most tests run a table of cases
 * through one loop and print the offending JSON when a case fails. Good input is checked for key
 * precedence, defaults and conversions; bad input for where the reading ends and what was read
 * before it. The later tests go past reading, to sounding positions, steering sections, command
 * generation and a load that runs beside a reading thread. Tests that set the thread's current
 * song point it at a song they own, so the pointer must not be used after that song is gone.
 */
#include "song/SongTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "audio/Instrument.h"
#include "editors/WorldEditor.h"
#include "render/NoteModels.h"
#include "song/PlayableEnd.h"
#include "song/Track.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace {

// A song file with one instrument "i" and the given extra keys.
json WithInstrument(json extra = json::object()) {
    // Keys in extra win: update() replaces a key that is already there, so passing "instruments"
    // would drop "i".
    json song = {{"instruments", {{{"name", "i"}, {"sample", "i.wav"}}}}};
    song.update(extra);
    return song;
}

// The standard "expert" list of a song file holding these buttons.
json ButtonList(const json& buttons, const std::string& name = "expert") {
    // json::array keeps the single entry a list; bare braces around name and value pairs would
    // become an object.
    return json::array({{{"name", name}, {"mode", "standard"}, {"buttons", buttons}}});
}

// Index 4 is "expert" and mode 0 is "standard". The result is null when there is no such list, and
// is valid only while the song keeps the list, so callers hold on to the song.
const Song::ButtonList* Standard(Song& song, int difficulty) { return song.GetPattern(difficulty, 0, 0).get(); }

}  // namespace

TEST_F(SongFolderTest, VersionsConvertButtonTypes) {
    struct Case {
        json version;  // null: no "version" key
        int type;
        int expected;  // -1: dropped
    };
    // Version 0 shifts types up by one (3 to 4, -1 to 0). Version 1 turns 7 into 2 and 5 into 0.
    // Later versions, a missing version and the string "2" leave the type alone: with "2", 5 stays
    // 5. A type still below 0 after that drops the button.
    const Case cases[] = {
        {nullptr, 7, 7}, {nullptr, -1, -1}, {0, 3, 4},  {0, -1, 0},  {0, -2, -1}, {1, 7, 2},
        {1, 5, 0},       {1, -1, -1},       {1, -6, -1}, {2, -1, -1}, {3, 9, 9},   {"2", 5, 5},
    };
    for (const auto& c : cases) {
        json song = {{"buttons", ButtonList({{{"c", 0}, {"b", c.type}, {"p", 1}}})}};
        // The key is left out altogether here; a null written to the file would be a different
        // input.
        if (!c.version.is_null()) song["version"] = c.version;
        auto s = LoadJson(song);
        const auto* list = Standard(*s, 4);
        ASSERT_NE(list, nullptr);
        if (c.expected == -1) {
            // Dropping the only button still leaves a list, which is empty rather than null.
            EXPECT_TRUE(list->empty()) << song.dump();
        } else {
            ASSERT_EQ(list->size(), 1u) << song.dump();
            EXPECT_EQ(list->front().m_ButtonType, c.expected) << song.dump();
        }
    }
}

TEST_F(SongFolderTest, ButtonKeysLongShortAndByKind) {
    struct Case {
        json top;     // extra top-level keys
        json button;  // the button object
        float height, hold, magnitude, offset;
        bool zigZagStart;
    };
    // Height is kept for type 1, but for type 4 only when the top-level flag is the boolean true;
    // the number 1 does not count. Types 5 and 6 start from magnitude 0, the others here from 1.
    // Zigzag keys on type 3 are ignored. A long key holding 0 or the wrong type gives way to the
    // short one: holdDuration 0 with hd 2 yields 2, while holdDuration 1 yields 1.
    const Case cases[] = {
        {{}, {{"b", 4}, {"c", 0}, {"p", 0}, {"height", 2}}, 0, 0, 1, 0, false},
        {{{"button4CanBeOnCeiling", true}}, {{"b", 4}, {"c", 0}, {"p", 0}, {"height", 2}}, 2, 0, 1, 0, false},
        {{{"button4CanBeOnCeiling", 1}}, {{"b", 4}, {"c", 0}, {"p", 0}, {"h", 2}}, 0, 0, 1, 0, false},
        {{}, {{"b", 1}, {"c", 0}, {"p", 0}, {"h", 1.5}}, 1.5f, 0, 1, 0, false},
        {{}, {{"b", 3}, {"c", 0}, {"p", 0}, {"zm", 5}, {"zs", true}}, 0, 0, 1, 0, false},
        {{}, {{"b", 6}, {"c", 0}, {"p", 0}}, 0, 0, 0, 0, false},
        {{}, {{"b", 7}, {"c", 0}, {"p", 0}, {"zigZagMagnitude", 0}, {"zm", 2}, {"zso", -0.5}, {"zs", true}},
         0, 0, 2, -0.5f, true},
        {{}, {{"b", 5}, {"c", 0}, {"p", 0}, {"startOfZigZag", 1}}, 0, 0, 0, 0, false},
        {{}, {{"b", 0}, {"c", 0}, {"p", 0}, {"holdDuration", 0}, {"hd", 2}}, 0, 2, 1, 0, false},
        {{}, {{"b", 0}, {"c", 0}, {"p", 0}, {"holdDuration", "long"}, {"hd", 2}}, 0, 2, 1, 0, false},
        {{}, {{"b", 0}, {"c", 0}, {"p", 0}, {"holdDuration", 1}, {"hd", 2}}, 0, 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        json song = {{"buttons", ButtonList(json::array({c.button}))}};
        // An empty top is a null value, not an object, and update() throws on null.
        if (c.top.is_object()) song.update(c.top);
        auto s = LoadJson(song);
        const auto* list = Standard(*s, 4);
        // The size is checked before front() is used, which is undefined on an empty list.
        ASSERT_TRUE(list && list->size() == 1) << song.dump();
        const Button& b = list->front();
        EXPECT_FLOAT_EQ(b.m_Height, c.height) << song.dump();
        EXPECT_FLOAT_EQ(b.m_HoldDuration.value, c.hold) << song.dump();
        EXPECT_FLOAT_EQ(b.m_ZigZagMagnitude, c.magnitude) << song.dump();
        EXPECT_FLOAT_EQ(b.m_ZigZagStartOffset, c.offset) << song.dump();
        EXPECT_EQ(b.m_StartOfZigZag, c.zigZagStart) << song.dump();
    }
}

TEST_F(SongFolderTest, LongKeysWinWhateverTheirValueAndNumbersAreTruncated) {
    // Unlike the hold and zigzag keys, "button" and "channel" hide their short forms even when
    // their value is unusable. So 2.9 is cut to type 2 and true becomes channel 1, while b 7 and c
    // 5 are never used.
    auto s = LoadJson({{"buttons", ButtonList({{{"button", 2.9}, {"b", 7}, {"channel", true}, {"c", 5}, {"p", 2.5}},
                                               {{"button", "x"}, {"b", 1}, {"c", 0}, {"p", 0}}})}});
    // The second button's long key holds a string: a type error after the first.
    const auto* list = Standard(*s, 4);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().m_ButtonType, 2);
    EXPECT_EQ(list->front().m_Channel, 1);
    // Only type and channel are cut to whole numbers; the position keeps its fraction.
    EXPECT_FLOAT_EQ(list->front().m_Position.value, 2.5f);
}

TEST_F(SongFolderTest, VolumeKeys) {
    struct Case {
        json keys;
        float volume;
    };
    // Lower-case "volume" wins over "Volume". With neither key, or with a string as value, the
    // volume is 0.75 and the load goes on.
    for (const auto& c : {Case{{{"volume", 0.5}, {"Volume", 0.25}}, 0.5f}, Case{{{"Volume", 0.25}}, 0.25f},
                          Case{json::object(), 0.75f}, Case{{{"volume", "x"}}, 0.75f}}) {
        EXPECT_FLOAT_EQ(LoadJson(c.keys)->m_Volume, c.volume) << c.keys.dump();
    }
}

TEST_F(SongFolderTest, PlacementForms) {
    struct Case {
        json note;
        std::vector<float> beats;
    };
    // Measures count from 1 and hold four beats, so measure 3 is beat (3 - 1) * 4 = 8. Ranges
    // include their end, and one that runs backwards places nothing. A measure step counts only
    // when written as a fraction: 2.0 gives beats 0 and 8, but the integer 2 is ignored and every
    // measure gets a note, 0, 4 and 8. Measure 1.126 is beat 0.504, which is rounded to 0.5. With
    // no placement key the note is at beat 0.
    const Case cases[] = {
        {{{"measure", 3}}, {8}},
        {{{"position", 2.5}, {"measure", 3}}, {2.5f}},
        {{{"positionrange", {4, 6}}}, {4, 5, 6}},
        {{{"positionrange", {6, 4}}}, {}},
        {{{"measurerange", {1, 2, 0.5}}}, {0, 2, 4}},
        {{{"measurerange", {1, 3, 2.0}}}, {0, 8}},
        {{{"measurerange", {1, 3, 2}}}, {0, 4, 8}},
        {{{"measurerange", {1.126, 1.126}}}, {0.5f}},
        {{{"position", {0.5, 1.25}}}, {0.5f, 1.25f}},
        {json::object(), {0}},
    };
    for (const auto& c : cases) {
        json note = c.note;
        // A note that is placed needs an instrument name, or the load ends with a type error; the
        // cases leave it out to show the placement alone.
        note["instrument"] = "i";
        note["channel"] = 0;
        auto s = LoadJson(WithInstrument({{"patterns", {{{"notes", {note}}}}}}));
        EXPECT_EQ(NoteBeats(*s), c.beats) << note.dump();
    }
}

TEST_F(SongFolderTest, NotesTakeTheirInstrumentChannelAndVolume) {
    WriteWav("Songs/S/i.wav");
    // Numbers and strings among the notes are passed over, so three of the five entries remain. An
    // array there would end the load instead.
    json notes = {{{"instrument", "i"}, {"channel", 3}, {"position", 1}, {"volume", 0.5}},
                  {{"instrument", "nobody"}, {"channel", 2.7}, {"position", 2}},
                  7,
                  "skipped",
                  {{"instrument", "i"}, {"channel", false}, {"position", 3}, {"volume", "loud"}}};
    auto s = LoadJson(WithInstrument({{"patterns", {{{"notes", notes}}, "not a pattern"}}}));
    ASSERT_EQ(s->m_InstrumentNotes.size(), 3u);
    const auto& a = *s->m_InstrumentNotes[0];
    const auto& b = *s->m_InstrumentNotes[1];
    const auto& c = *s->m_InstrumentNotes[2];
    EXPECT_EQ(a.m_Instrument, s->FindInstrument("i"));
    EXPECT_EQ(a.m_Channel, 3);
    EXPECT_FLOAT_EQ(a.m_Volume, 0.5f);
    // An unknown instrument name does not fail: the note gets the game's stop instrument.
    EXPECT_EQ(b.m_Instrument, m_Game->m_StopInstrument.get());
    EXPECT_EQ(b.m_Channel, 2);
    // false reads as channel 0, and a volume that is no number falls back to 1.
    EXPECT_EQ(c.m_Channel, 0);
    EXPECT_FLOAT_EQ(c.m_Volume, 1.0f);
}

TEST_F(SongFolderTest, TempoKeys) {
    struct Case {
        json keys;
        std::vector<std::pair<float, float>> nodes;
    };
    // A plain "bpm" overrides the whole list of changes. Without usable tempo keys there is one
    // node of 128 at beat 0. Changes come out sorted by position, and one without "bpm" is stored
    // as 0.
    const Case cases[] = {
        {{{"bpmChanges", {{{"position", 0}, {"bpm", 100}}}}, {"bpm", 140}}, {{0, 140}}},
        {json::object(), {{0, 128}}},
        {{{"bpmChanges", {{{"position", 8}, {"bpm", 90}}, {{"position", 0}, {"bpm", 120}}}}}, {{0, 120}, {8, 90}}},
        {{{"bpmChanges", {{{"position", 4}}}}}, {{4, 0}}},
        {{{"bpmChanges", 140}}, {{0, 128}}},
    };
    for (const auto& c : cases) {
        // The load writes its timelines into the entry, so each case gets a fresh one, declared
        // before the song that points at it.
        SongData entry;
        entry.m_Key = "S";
        WriteSong("S", c.keys);
        Song song("S", &entry);
        std::vector<std::pair<float, float>> nodes;
        for (const auto& n : entry.m_BPMChanges.m_Timeline.m_Nodes) nodes.emplace_back(n.m_Position.value, n.m_Value);
        EXPECT_EQ(nodes, c.nodes) << c.keys.dump();
        // A tempo of 0 is stored but the tempo map skips it.
        for (const auto& change : song.Maps().m_TempoMap.m_Nodes) EXPECT_GT(change.m_Value.bpm, 0.0f);
    }
}

TEST_F(SongFolderTest, SpeedPausesAndStretchReachTheEntryAndTheMaps) {
    SongData entry;
    entry.m_Key = "S";
    WriteSong("S", {{"bpm", 120},
                    {"gameSpeedChanges", {{{"position", 4}, {"rate", 2}}, {{"position", 8}}}},
                    {"pauses", {{{"position", 2}, {"duration", 1}}}},
                    {"Stretch", {{{"p", 0}, {"v", 1.5}, {"i", 1}}}}});
    Song song("S", &entry);
    ASSERT_EQ(entry.m_GameSpeedChanges.m_Timeline.m_Nodes.size(), 2u);
    // The change at beat 8 gives no rate, which means normal speed, 1.
    EXPECT_FLOAT_EQ(entry.m_GameSpeedChanges.m_Timeline.m_Nodes[1].m_Value, 1.0f);
    ASSERT_EQ(entry.m_Pauses.m_Timeline.m_Nodes.size(), 1u);
    EXPECT_FLOAT_EQ(entry.m_Pauses.m_Timeline.m_Nodes[0].m_Value, 1.0f);
    ASSERT_EQ(entry.m_Stretch.m_Timeline.m_Nodes.size(), 1u);
    EXPECT_FLOAT_EQ(entry.m_Stretch.m_Timeline.m_Nodes[0].m_Value, 1.5f);
    EXPECT_EQ(song.Maps().m_PauseMap.m_Nodes.size(), 1u);
    // At 120 beats a minute 4 beats take 2 s. Neither the pause at beat 2 nor the speed change at
    // beat 4 is added in here.
    EXPECT_DOUBLE_EQ(song.PositionToSeconds(4.0), 2.0);
    // Nothing in the file sets this, so the default must both be true and be marked as known.
    EXPECT_TRUE(entry.m_TrackSplineAutogenKnown);
    EXPECT_TRUE(entry.m_TrackSplineAutogen);
}

TEST_F(SongFolderTest, ButtonListsByNameAndMode) {
    // A list without a mode, or with an unknown one, is filed under the current game mode. Setting
    // mode 1 makes the first "hard" collide with the "callandresponse" one, which is also mode 1.
    m_Game->m_GameMode = 1;
    m_Game->m_PlayerCars[0].m_RigLevel = 3;
    json lists = {
        {{"name", "hard"}, {"rating", 33}, {"buttons", {{{"b", 0}, {"c", 0}, {"p", 0}}}}},
        {{"name", "hard"}, {"mode", "callandresponse"}, {"rating", 44}, {"buttons", {{{"b", 1}, {"c", 0}, {"p", 1}}, {{"b", 2}, {"c", 0}, {"p", 2}}}}},
        {{"name", "Hard"}, {"rating", 55}, {"buttons", json::array()}},
        {{"name", "easy"}, {"mode", "dance"}, {"rating", "x"}},
        {{"name", "medium"}, {"mode", "audiblecues"}, {"rating", 12}, {"buttons", {{{"b", 3}, {"c", 0}, {"p", 0}}}}},
        "not a list",
    };
    SongData entry;
    entry.m_Key = "S";
    WriteSong("S", {{"buttons", lists}});
    Song song("S", &entry);
    ASSERT_NE(song.GetPattern(3, 1, 0), nullptr);
    EXPECT_EQ(song.GetPattern(3, 1, 0)->size(), 2u);  // the second "hard" replaced the first
    // The rating is replaced together with the list: 44, not 33.
    EXPECT_FLOAT_EQ(entry.m_Rating[3], 44.0f);
    EXPECT_EQ(song.GetPattern(5, 1, 0)->size(), 0u);  // "Hard" is no difficulty name
    EXPECT_NE(song.GetPattern(1, 1, 0), nullptr);     // an unknown mode: the current one
    // A rating that is no number is stored as 0 and does not end the load.
    EXPECT_FLOAT_EQ(entry.m_Rating[1], 0.0f);
    EXPECT_EQ(song.GetPattern(2, 2, 0)->size(), 1u);
    EXPECT_FLOAT_EQ(entry.m_Rating[2], 12.0f);
    // Nothing was filed under mode 0, so there is no list at all, as opposed to an empty one.
    EXPECT_EQ(song.GetPattern(3, 0, 0), nullptr);
}

TEST_F(SongFolderTest, TutorialTablesByExactFolderName) {
    struct Case {
        const char* folder;
        size_t sections;
        size_t nodes;
    };
    // The match is case sensitive: "Tutorial" fills both tables, "tutorial" neither. "Vortessa"
    // has sections but no buttons to draw.
    for (const Case& c : {Case{"Tutorial", 4, 5}, Case{"DriftTutorial", 7, 8}, Case{"Vortessa", 4, 0},
                          Case{"tutorial", 0, 0}, Case{"Velkaron", 0, 0}}) {
        // Three stale sections are put in first. No case expects 3, so a load that failed to clear
        // or replace them would show.
        m_Game->m_Track->m_TutorialSections.assign(3, {});
        LoadJson(json::object(), c.folder);
        EXPECT_EQ(m_Game->m_Track->m_TutorialSections.size(), c.sections) << c.folder;
        EXPECT_EQ(m_Game->m_Track->m_ButtonsToDraw.m_Nodes.size(), c.nodes) << c.folder;
    }
    // Loaded again because the last case of the loop left both tables empty. They belong to the
    // game's track, so they remain after the returned song is dropped.
    LoadJson(json::object(), "DriftTutorial");
    const auto& nodes = m_Game->m_Track->m_ButtonsToDraw.m_Nodes;
    // The first node lies before beat 0.
    EXPECT_FLOAT_EQ(nodes.front().m_Position.value, -1.5f);
    EXPECT_TRUE(nodes.front().m_Value.m_Flags[4]);
    EXPECT_FALSE(nodes.front().m_Value.m_Flags[0]);
    EXPECT_FLOAT_EQ(m_Game->m_Track->m_TutorialSections.back().second.value, 320.0f);
}

TEST_F(SongFolderTest, ALoadErrorKeepsWhatWasReadBeforeIt) {
    testsupport::LogCapture log;
    SongData entry;
    entry.m_Key = "S";
    // The second button has no channel, and the missing key reads as null where a number is
    // needed. The buttons are read before tempo, stretch and world, so the error hides all three.
    WriteSong("S", {{"buttons", ButtonList({{{"b", 0}, {"c", 0}, {"p", 0}}, {{"b", 1}, {"p", 1}}})},
                    {"bpm", 150},
                    {"world", {{"EnvironmentName", "Dark"}}},
                    {"Stretch", {{{"p", 0}, {"v", 3}}}}});
    Song song("S", &entry);
    EXPECT_EQ(Standard(song, 4)->size(), 1u);
    auto messages = ScreenMessages();
    // A load error gives two messages, the heading and then the library's text.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Song load error:");
    EXPECT_TRUE(messages[1].ends_with("type must be number, but is null")) << messages[1];
    std::string text = log.Text();
    EXPECT_NE(text.find("Song load error:"), std::string::npos);
    EXPECT_NE(text.find("type must be number, but is null"), std::string::npos);
    // Tempo, stretch and world were never reached.
    EXPECT_FLOAT_EQ(entry.m_BPMChanges.m_Timeline.m_Nodes.front().m_Value, 128.0f);
    EXPECT_FLOAT_EQ(entry.m_Stretch.m_Timeline.m_Nodes.front().m_Value, 1.0f);
    const auto environment = m_Game->m_WorldEditor->m_Environment.load();
    // No environment at all is fine too; what matters is that "Dark" from this file was not
    // applied.
    EXPECT_TRUE(!environment || environment->Name != "Dark");
}

TEST_F(SongFolderTest, BadInputEndsTheReadingWithTheLibrarysText) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Apart from the first case, each text is valid JSON that breaks one rule. The range from 1e17
    // to 1e17 looks like a single note, but 1e17 + 1 equals 1e17 in a double, so stepping by one
    // would never pass the end; the note limit has to catch it.
    const Case cases[] = {
        {"{\"instruments\": [", "parse error"},
        {R"({"instruments": [{"sample": "a.wav"}]})", "type must be string, but is null"},
        {R"({"instruments": [{"name": "a", "sample": 4}]})", "type must be string, but is number"},
        {R"({"buttons": [{"mode": "standard"}]})", "type must be string, but is null"},
        {R"({"buttons": [{"name": "easy", "buttons": [{"c": 0, "p": 0}]}]})", "type must be number, but is null"},
        {R"({"buttons": [{"name": "easy", "buttons": [3]}]})", "cannot use at() with number"},
        {R"({"patterns": [{"notes": [{"channel": 0}]}]})", "type must be string, but is null"},
        {R"({"patterns": [{"notes": [[1]]}]})", "cannot use at() with array"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "positionrange": [1]}]}]})",
         "type must be number, but is null"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "position": [1, "a"]}]}]})",
         "type must be number, but is string"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "measurerange": [1, 4, 0.0]}]}]})",
         "measurerange step must be above 0"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "measurerange": [1, 4, -1.5]}]}]})",
         "measurerange step must be above 0"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "positionrange": [0, 1e300]}]}]})",
         "more than 100000 notes"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "positionrange": [1e17, 1e17]}]}]})",
         "more than 100000 notes"},
        {R"({"patterns": [{"notes": [{"instrument": "x", "channel": 0, "measurerange": [1, 1e9, 0.5]}]}]})",
         "more than 100000 notes"},
    };
    for (const auto& c : cases) {
        // Written as raw text, because the first case is no JSON and could not be built as a json
        // value.
        WriteText("Songs/S/song.json", c.text);
        auto song = Load("S");
        auto messages = ScreenMessages();
        ASSERT_EQ(messages.size(), 2u) << c.text;
        EXPECT_EQ(messages[0], "Song load error:");
        EXPECT_NE(messages[1].find(c.error), std::string::npos) << c.text << " -> " << messages[1];
        // The one note allowed comes from position [1, "a"]: beat 1 is placed before "a" fails.
        // The ranges over the limit must not leave their notes behind.
        EXPECT_LE(song->m_InstrumentNotes.size(), 1u);
    }
}

TEST_F(SongFolderTest, NewerVersionWarnsAndReadsOn) {
    auto s = LoadJson({{"version", 4}, {"buttons", ButtonList({{{"b", 2}, {"c", 0}, {"p", 0}}})}});
    EXPECT_EQ(Standard(*s, 4)->size(), 1u);
    auto messages = ScreenMessages();
    // One message, where an error would give two: the warning does not stop the reading.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Warning!  This file was created with a newer version of the game.\n");
}

TEST_F(SongFolderTest, InstrumentsLoadTheirSamplesAndSharedNamesReplaceInPlace) {
    WriteWav("Songs/S/a.wav", 100);
    WriteWav("Songs/S/b.wav", 200);
    testsupport::LogCapture log;
    // The second "one" takes over list slot 0 instead of being appended, so the order of the list
    // stays that of first mention.
    auto s = LoadJson({{"instruments",
                        {{{"name", "one"}, {"sample", "a.wav"}},
                         {{"name", "two"}, {"sample", "b.wav"}},
                         "skipped",
                         {{"name", "one"}, {"sample", "b.wav"}, {"slice", {1}}}}},
                       {"patterns", {{{"notes", {{{"instrument", "one"}, {"channel", 0}}}}}}}});
    // a.wav, no longer any instrument's sample, becomes a folder instrument.
    ASSERT_EQ(s->m_InstrumentList.size(), 3u);
    EXPECT_EQ(s->m_InstrumentList[0], s->FindInstrument("one"));
    EXPECT_EQ(s->m_InstrumentList[0]->m_SampleFile, "b.wav");
    // 200 frames are the length of b.wav, so the sample was replaced along with the file name.
    EXPECT_EQ(s->m_InstrumentList[0]->FrameCount(), 200);
    EXPECT_EQ(s->m_InstrumentList[1]->m_Name, "two");
    // Notes are tied to the instrument that holds the name in the end, not to the one it replaced.
    EXPECT_EQ(s->m_InstrumentNotes[0]->m_Instrument, s->m_InstrumentList[0]);
    EXPECT_EQ(s->m_InstrumentList[2], s->FindInstrument("a.wav"));
    EXPECT_NE(log.Text().find("given twice"), std::string::npos);
}

TEST_F(SongFolderTest, SampleNamesLeavingTheSongFolderAreRefused) {
    // This file really exists two levels above the song folder, so a null sample for "up" and
    // "abs" comes from the refusal and not from a missing file.
    WriteWav("secret.wav", 50);
    testsupport::LogCapture log;
    auto s = LoadJson({{"instruments",
                        {{{"name", "up"}, {"sample", "..\\..\\secret.wav"}},
                         {{"name", "abs"}, {"sample", Abs("secret.wav")}},
                         {{"name", "drive"}, {"sample", "C:\\secret.wav"}}}}});
    for (const char* name : {"up", "abs", "drive"}) {
        // A refused sample does not remove its instrument, so notes that name it still find it.
        ASSERT_NE(s->FindInstrument(name), nullptr) << name;
        EXPECT_EQ(s->FindInstrument(name)->m_Sample, nullptr) << name;
    }
    EXPECT_EQ(testsupport::CountOf(log.Text(), "sample refused"), 3);
}

TEST_F(SongFolderTest, UserTracksReadTrackJsonByPlainPaths) {
    WriteText("Tracks/Mine/track.json",
              json{{"instruments", {{{"name", "k"}, {"sample", "k.wav"}}}}, {"bpm", 90}}.dump());
    WriteWav("Tracks/Mine/k.wav", 30);
    WriteText("Tracks/Mine/SetPieces.json", R"({"SetPieces": [{"Name": "Rock"}], "Environments": [{"Name": "Cave"}]})");
    SongData entry;
    // For a user track the key is the folder's full path, and the song is read from track.json
    // instead of song.json.
    entry.m_IsUgc = true;
    entry.m_Key = Abs("Tracks/Mine");
    Song song(entry.m_Key, &entry);
    ASSERT_NE(song.FindInstrument("k"), nullptr);
    EXPECT_EQ(song.FindInstrument("k")->FrameCount(), 30);
    // The sample points back at its song, so it must not be used after the song is gone.
    EXPECT_EQ(song.FindInstrument("k")->m_Sample->m_Song, &song);
    EXPECT_FLOAT_EQ(song.GetStartBPM(), 90.0f);
}

TEST_F(SongFolderTest, PackSongsReadThroughThePackTable) {
    // The same song key exists twice with different tempos, 100 in the base folder and 160 in the
    // pack, so the tempo tells which file was read.
    WriteSong("P", {{"bpm", 100}});
    WriteText("DLC/Pack/Songs/P/song.json", json{{"bpm", 160}}.dump());
    SongData entry;
    entry.m_Key = "P";
    entry.m_PackName = "Product";
    // A pack name the table does not know: the base content (as for base songs
    // that the pack table names).
    EXPECT_FLOAT_EQ(Song("P", &entry).GetStartBPM(), 100.0f);
    // The table maps the pack's name to its folder name; from here on the same entry resolves to
    // the pack.
    m_Game->m_DlcFolderByName["Product"] = "Pack";
    EXPECT_FLOAT_EQ(Song("P", &entry).GetStartBPM(), 160.0f);
    EXPECT_EQ(entry.GetFolderPath(nullptr, false), "DLC\\Pack\\Songs\\P");
    // With true as second argument the base path is given even though the pack is known.
    EXPECT_EQ(entry.GetFolderPath(nullptr, true), "Songs\\P");
}

TEST_F(SongFolderTest, MissingSongFileStillGivesFolderInstrumentsAndAList) {
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    // Only a sample is written and no song file. Its absence is no error, and the folder
    // instrument is found by the name in lower case.
    WriteWav("Songs/S/Kick.WAV", 20);
    auto s = Load("S");
    EXPECT_TRUE(ScreenMessages().empty());
    ASSERT_NE(s->FindInstrument("kick.wav"), nullptr);
    EXPECT_EQ(s->FindInstrument("kick.wav")->FrameCount(), 20);
    // The car's rig level, 2, still gets a list, so code asking for that pattern finds an empty
    // one instead of null.
    ASSERT_NE(s->GetPattern(2, 3, 0), nullptr);
    EXPECT_TRUE(s->GetPattern(2, 3, 0)->empty());
    EXPECT_TRUE(s->m_InstrumentNotes.empty());
}

TEST_F(SongFolderTest, SoundingPositionAddsTheSampleLength) {
    // 44100 frames last one second, which at 120 beats a minute is 2 beats: 4 + 2 = 6.
    WriteWav("Songs/S/i.wav", 44100);
    auto s = LoadJson(WithInstrument({{"bpm", 120}, {"patterns", {{{"notes", {{{"instrument", "i"}, {"channel", 0}, {"position", 4}}}}}}}}));
    t_CurrentSong = s.get();
    EXPECT_FLOAT_EQ(s->m_InstrumentNotes[0]->GetSoundingPosition().value, 6.0f);
    // Without a current song the same second counts as one beat, giving 4 + 1 = 5. Clearing the
    // pointer also keeps it from outliving the song.
    t_CurrentSong = nullptr;
    EXPECT_FLOAT_EQ(s->m_InstrumentNotes[0]->GetSoundingPosition().value, 5.0f);
}

TEST_F(SongFolderTest, SteeringSectionActiveOrNear) {
    auto s = LoadJson({{"bpm", 60}});
    t_CurrentSong = s.get();
    auto& lanes = s->m_SteeringLanes[0];
    // With no nodes set yet the answer is no.
    EXPECT_FALSE(m_Game->RowFlagActiveNear(0, 0));
    // The value 1 at beat 4 opens a section and the 0 at beat 8 closes it; the 0 at beat 0 covers
    // the time before.
    lanes.SetValue(Position(0.0f), Song::SteeringLanes(0, SongNote()), 0);
    lanes.SetValue(Position(4.0f), Song::SteeringLanes(1, SongNote()), 0);
    lanes.SetValue(Position(8.0f), Song::SteeringLanes(0, SongNote()), 0);
    struct Case {
        int64_t t;
        bool active;
    };
    // One beat is one second: the section runs from 176400 to 352800.
    for (const Case& c : {Case{0, false}, Case{154351, true}, Case{154350, false}, Case{176400, true},
                          Case{300000, true}, Case{352800, false}}) {
        EXPECT_EQ(m_Game->RowFlagActiveNear(0, c.t), c.active) << c.t;
    }
    // The section was set for row 0 only, so the same moment is inactive in the others.
    EXPECT_FALSE(m_Game->RowFlagActiveNear(1, 200000));
    EXPECT_FALSE(m_Game->RowFlagActiveNear(2, 200000));
}

// An entry's instrument is read with the first note it places: an entry placing
// none cannot end the load, one that places a note still does.
TEST_F(SongFolderTest, AnEntryThatPlacesNoNotesNeverReadsItsInstrument) {
    WriteWav("Songs/S/i.wav");
    // The first three instruments have types that would raise an error if read, but each entry
    // places nothing: a backwards range, an empty list, a backwards measure range. The fourth
    // shows that reading went on past them.
    json notes = {{{"instrument", 5}, {"channel", 0}, {"positionrange", {6, 4}}},
                  {{"instrument", nullptr}, {"channel", 0}, {"position", json::array()}},
                  {{"instrument", {1, 2}}, {"channel", 0}, {"measurerange", {3, 1}}},
                  {{"instrument", "i"}, {"channel", 0}, {"position", 2}}};
    auto s = LoadJson(WithInstrument({{"patterns", {{{"notes", notes}}}}}));
    EXPECT_TRUE(ScreenMessages().empty());
    EXPECT_EQ(NoteBeats(*s), std::vector<float>{2});

    // The same bad instrument 5, now with a range that places notes, ends the load.
    json placing = {{{"instrument", 5}, {"channel", 0}, {"positionrange", {1, 2}}}};
    LoadJson(WithInstrument({{"patterns", {{{"notes", placing}}}}}));
    auto messages = ScreenMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("type must be string, but is number"), std::string::npos) << messages[1];
}

// Positions beyond the beat range are clamped with a log line, as the timeline
// readers do.
TEST_F(SongFolderTest, OutOfRangePositionsAreClampedAndLogged) {
    WriteWav("Songs/S/i.wav");
    struct Case {
        json keys;
        const char* where;
    };
    // Each case names the place the log line must mention. Clamping covers both signs, single
    // positions inside a list, and button holds as well as positions.
    const Case cases[] = {
        {{{"patterns", {{{"notes", {{{"instrument", "i"}, {"channel", 0}, {"position", 1e30}}}}}}}}, "note"},
        {{{"patterns", {{{"notes", {{{"instrument", "i"}, {"channel", 0}, {"position", {2, -1e12}}}}}}}}}, "note"},
        {{{"buttons", ButtonList({{{"b", 1}, {"c", 0}, {"p", 5e9}}})}}, "button"},
        {{{"buttons", ButtonList({{{"b", 1}, {"c", 0}, {"p", 1}, {"hd", 1e20}}})}}, "button hold"},
        {{{"bpmChanges", {{{"position", 1e11}, {"bpm", 100}}}}}, "bpmChanges"},
        {{{"gameSpeedChanges", {{{"position", -1e15}, {"rate", 2}}}}}, "gameSpeedChanges"},
        {{{"pauses", {{{"position", 1e38}, {"duration", 1}}}}}, "pauses"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        testsupport::LogCapture log;
        LoadJson(WithInstrument(c.keys));
        // Clamping is no load error: nothing appears on screen.
        EXPECT_TRUE(ScreenMessages().empty()) << c.keys.dump();
        EXPECT_NE(log.Text().find(std::string("Position out of range in ") + c.where + ": "), std::string::npos)
            << c.keys.dump() << "\n" << log.Text();
    }
}

// A sample at a beat clamped from out of range would end the song millions of
// years on, and the lane guides, built out to the end, would never finish: it is
// kept, logged, and left unplayed.
TEST_F(SongFolderTest, ASampleBeyondTheLongestSongIsKeptButNotPlayed) {
    WriteWav("Songs/S/i.wav", 44100);
    const json notes = {{{"instrument", "i"}, {"channel", 0}, {"position", 1e300}},
                        {{"instrument", "i"}, {"channel", 0}, {"position", 2}}};
    auto song = LoadJson(WithInstrument({{"bpm", 60}, {"patterns", {{{"notes", notes}}}}}));
    t_CurrentSong = song.get();
    // Started after the load, so the text holds what the generation logs and not the clamping of
    // the position.
    testsupport::LogCapture log;
    song->GenerateCommands(false, false);
    m_Game->BuildMagicLineModels(0);
    // The note at beat 2 starts at 2 s and its sample lasts 1 s, so the music ends at 3 s. The far
    // note adds nothing to that.
    EXPECT_EQ(m_Game->m_MusicEndSample, 3 * 44100);
    EXPECT_LE(m_Game->m_SongEndSample.Load(), 3 * 44100);
    for (const MagicLineEntry& e : m_Game->m_MagicLines[0]) EXPECT_LE(e.end, 3 * 44100);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Note generation: 1 placed sample(s) start beyond the longest song the game plays"),
              std::string::npos)
        << text;
    ASSERT_EQ(song->m_InstrumentNotes.size(), 2u);
    // The larger of the two is taken, so the check does not depend on the order of the notes. A
    // value above 2.0e9 shows the clamped note was kept where it was put.
    EXPECT_GT(std::max(song->m_InstrumentNotes[0]->m_Position.value, song->m_InstrumentNotes[1]->m_Position.value), 2.0e9f);
    t_CurrentSong = nullptr;
}

// A song's world block sets the water as the song loads, while the render thread
// draws the water by it (the race of the song before still on screen).
TEST_F(SongFolderTest, TheWaterASongLoadsReachesTheDrawingThreadWhole) {
    WorldEditor& world = *m_Game->m_WorldEditor;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wet{0};
    std::thread render([&] {
        // Runs on until at least 20 reads are done, so the check at the end holds even if all
        // loads finish before this thread gets going.
        while (!stop.load() || reads.load() < 20) {
            if (world.m_ShowWater) wet.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 10; ++i) {
        const bool water = i % 2 == 0;
        auto song = LoadJson(WithInstrument({{"world", {{"ShowWater", water}}}}));
        // EXPECT, not ASSERT: returning here would destroy a thread that was not joined, which
        // ends the process.
        EXPECT_EQ(world.m_ShowWater, water) << i;
    }
    // Set before the join, or the thread would never finish. The join must come before the test
    // returns, as the thread uses its local variables by reference.
    stop = true;
    render.join();
    EXPECT_GE(reads.load(), 20);
}
