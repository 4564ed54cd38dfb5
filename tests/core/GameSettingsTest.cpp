/*
 * Checks how the game reads, corrects and writes settings.json, mostly inside the test process and
 * once with the real program. Initialize loads the file, SaveSettings writes it, and the checks
 * compare the Game fields, the captured log and the text on disk. Bookmarked colours, badges and
 * product settings live in globals that outlive a Game, so tests seed them before loading to tell
 * a value that was read from one left alone. The fixture tests use fixed names in the current
 * folder, so two of them cannot share a folder at the same time.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/GameSettings.h"
#include "library/SortMethod.h"
#include "library/ProductManager.h"
#include "story/Customization.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "world/BookmarkedColors.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Gives each test a folder without settings files and known values in the globals that loading may
// change. The seeds are chosen to differ from what a load produces: a badge of 9 becomes 0 when
// its member is missing, and stays 9 when the reader never gets that far.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        g_BookmarkedColors = {glm::vec4(0, 1, 0, 1)};
        for (auto& b : Customization::Get().m_Badges) b = 9;
        ProductManager::Get().m_SavedSettings = "old";
    }
    void TearDown() override { Clean(); }

    // Uses the error_code overloads, so a missing file raises nothing. Permissions are restored
    // first because tests take them away, and remove_all is needed because one test puts a folder
    // at settings.json. Tests also call this halfway through to start over.
    static void Clean() {
        std::error_code ec;
        if (fs::exists("settings.json", ec)) fs::permissions("settings.json", fs::perms::owner_all, ec);
        fs::remove_all("settings.json", ec);
        fs::remove_all("settings.json.unreadable", ec);
    }

    // A game started on a settings file holding text.
    static std::unique_ptr<Game> StartWith(const std::string& text) {
        // The text must be on disk before Initialize, because that call does the loading. Tests
        // that need to change something between the write and the load do these steps by hand.
        testsupport::WriteFile("settings.json", text);
        auto game = std::make_unique<Game>();
        game->Initialize(nullptr);
        return game;
    }

    // Parsing throws on malformed text, so each use also fails the test if the save did not
    // produce valid JSON.
    static json SaveAndRead(Game& game) {
        game.SaveSettings(false);
        return json::parse(testsupport::ReadFile("settings.json"));
    }
};

}  // namespace

// The level is what Game stores and the number of inputs is what the file holds. The two run in
// opposite directions, so level 1 is 5 inputs and level 5 is 1 input, while level 0 stands for 9.
TEST(SettingsConversions, RhythmInputsAndSortNames) {
    const int inputsForLevel[] = {9, 5, 4, 3, 2, 1};
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(LevelToRhythmInputs(level), inputsForLevel[level]);
        EXPECT_EQ(RhythmInputsToLevel(inputsForLevel[level]), level);
    }
    // Numbers without a level of their own fall back to level 0. The 9 in this list is no
    // fallback, as it is the proper partner of level 0.
    for (int other : {-1, 0, 6, 7, 9, 100}) EXPECT_EQ(RhythmInputsToLevel(other), 0) << other;
    // Levels outside 0 to 5 turn into 9 inputs, the same as level 0, so a bad level still gives a
    // number that reads back.
    for (int other : {-1, 6, 9}) EXPECT_EQ(LevelToRhythmInputs(other), 9) << other;
    EXPECT_EQ(g_SortMethodNames.at(0), "Alphabetical");
    EXPECT_EQ(g_SortMethodNames.at(5), "BPM");
    // Counting avoids the exception that at() would throw for a missing key.
    EXPECT_EQ(g_SortMethodNames.count(6), 0u);
    EXPECT_EQ(SettingsFilePath(), ".\\settings.json");
}

// With no file the starting values stay: narration 2, timing 1, sort method 2. An empty object
// gives 0 for all three, as the first row of the next test shows, so the two situations must not
// be merged.
TEST_F(SettingsFile, NoFileKeepsInitialValues) {
    testsupport::LogCapture log;
    auto game = std::make_unique<Game>();
    game->Initialize(nullptr);
    std::string text = log.Text();
    EXPECT_NE(text.find("Loading settings\n"), std::string::npos);
    EXPECT_NE(text.find("no settings file\n"), std::string::npos);
    EXPECT_EQ(text.find("done loading settings"), std::string::npos);
    EXPECT_FALSE(game->m_SettingsFileFound);
    EXPECT_EQ(game->m_Narration, 2);
    EXPECT_EQ(game->m_TimingDifficulty, 1);
    EXPECT_EQ(game->m_SortMethod, 2);
}

// Each row is loaded into a new Game, checked, and then optionally saved and read back. SetUp runs
// once for the whole table, so the globals carry over from row to row here.
TEST_F(SettingsFile, GeneralKeysReadAsTheTableSays) {
    struct Case {
        const char* file;
        std::function<void(const Game&)> check;
        // May be null when the row has nothing to check in the saved file; the loop tests it
        // before calling.
        std::function<void(const json&)> saved;
    };
    const Case cases[] = {
        {"{}",
         [](const Game& g) {
             // A missing key does not keep the starting value: timing difficulty goes from 1 to 0.
             // The volumes below have fallbacks of their own, such as 0.78 for the master volume.
             EXPECT_EQ(g.m_TimingDifficulty, 0);
             EXPECT_EQ(g.m_Narration, 0);
             EXPECT_EQ(g.m_NarrationSpeed, 0);
             EXPECT_EQ(g.m_SortMethod, 0);
             EXPECT_FLOAT_EQ(g.m_MasterVolume, 0.78f);
             EXPECT_FLOAT_EQ(g.m_MusicVolume, 1.0f);
             EXPECT_EQ(g.m_NarrationVolume, 6);
             EXPECT_TRUE(g.m_SettingsFileFound);
         },
         [](const json& s) {
             // Sort method 0 is saved by name, and narration as a boolean although the field is an
             // integer.
             EXPECT_EQ(s["sortMethod"], "Alphabetical");
             EXPECT_EQ(s["narration"], false);
             EXPECT_FALSE(s.contains("MenuAnnouncer"));
             EXPECT_EQ(s["ProductManager"].dump(), R"({"Products":{}})");
         }},
        {R"({"narration": true, "sortMethod": "BPM", "masterVolume": 0.5})",
         [](const Game& g) {
             EXPECT_EQ(g.m_Narration, 1);
             EXPECT_EQ(g.m_SortMethod, 5);
             EXPECT_FLOAT_EQ(g.m_MasterVolume, 0.5f);
         },
         [](const json& s) { EXPECT_EQ(s["narration"], true); }},
        {R"({"sortMethod": "Nonsense"})", [](const Game& g) { EXPECT_EQ(g.m_SortMethod, 2); }, nullptr},
        // Names match whole and by case: the initial Collection stays.
        {R"({"sortMethod": "alphabetical"})", [](const Game& g) { EXPECT_EQ(g.m_SortMethod, 2); },
         [](const json& s) { EXPECT_EQ(s["sortMethod"], "Collection"); }},
        {R"({"simplifiedNotePatterns": true, "NumberOfRhythmInputs": 1})",
         [](const Game& g) { EXPECT_EQ(g.m_NumberOfRhythmInputs, 2); },
         [](const json& s) {
             // simplifiedNotePatterns wins over NumberOfRhythmInputs when both are present. True
             // gives level 2, saved as 4 inputs, and false in the next row gives level 0, although
             // 1 input alone would mean level 5. The save drops the overriding key, so the next
             // load relies on the number.
             EXPECT_EQ(s["NumberOfRhythmInputs"], 4);
             EXPECT_FALSE(s.contains("simplifiedNotePatterns"));
         }},
        {R"({"simplifiedNotePatterns": false, "NumberOfRhythmInputs": 1})",
         [](const Game& g) { EXPECT_EQ(g.m_NumberOfRhythmInputs, 0); }, nullptr},
        {R"({"NumberOfRhythmInputs": 2})", [](const Game& g) { EXPECT_EQ(g.m_NumberOfRhythmInputs, 4); }, nullptr},
        {R"({"NumberOfRhythmInputs": 7})", [](const Game& g) { EXPECT_EQ(g.m_NumberOfRhythmInputs, 0); },
         [](const json& s) { EXPECT_EQ(s["NumberOfRhythmInputs"], 9); }},
        {R"({"triggerSensitivity": 0, "thumbstickSensitivity": 6})",
         [](const Game& g) {
             // 0 and 6 both become 3, while the next row shows 5 and 1 being accepted, so the
             // valid range is 1 to 5.
             EXPECT_EQ(g.m_TriggerSensitivity, 3);
             EXPECT_EQ(g.m_ThumbstickSensitivity, 3);
         },
         nullptr},
        {R"({"triggerSensitivity": 5, "thumbstickSensitivity": 1})",
         [](const Game& g) {
             EXPECT_EQ(g.m_TriggerSensitivity, 5);
             EXPECT_EQ(g.m_ThumbstickSensitivity, 1);
         },
         nullptr},
        {R"({"sampleRateConversionQuality": 7})",
         [](const Game& g) { EXPECT_EQ(g.m_SampleRateConversionQuality, 2); }, nullptr},
        {R"({"sampleRateConversionQuality": -3})",
         [](const Game& g) { EXPECT_EQ(g.m_SampleRateConversionQuality, 1); }, nullptr},
        {R"({"antialiasing": true})", [](const Game& g) { EXPECT_FALSE(g.m_AntiAliasing); },
         [](const json& s) { EXPECT_EQ(s["antialiasing"], false); }},
        {R"({"SteeringSensitivity": 2, "KeyboardSteeringSensitivity": 4})",
         [](const Game& g) { EXPECT_EQ(g.m_SteeringSensitivity, 4); },
         [](const json& s) {
             // The keyboard key replaces the 2 read from SteeringSensitivity with its 4, and the
             // result is saved under the one remaining name.
             EXPECT_EQ(s["SteeringSensitivity"], 4);
             EXPECT_FALSE(s.contains("KeyboardSteeringSensitivity"));
         }},
        {R"({"screenWidth": 1920.7, "windowh": true})",
         [](const Game& g) {
             // The fraction is cut off, so 1920.7 becomes 1920 even though the field is a float. A
             // boolean is not taken as a number: true ends as 0, not 1.
             EXPECT_EQ(g.m_ScreenWidth, 1920.0f);
             EXPECT_EQ(g.m_WindowH, 0.0f);
         },
         nullptr},
        {R"({"scoreModeScrollSpeed": -3.9, "gameMode": 2.5, "fullscreen": 1})",
         [](const Game& g) {
             // Conversion goes toward zero, so -3.9 gives -3 rather than -4. In the other
             // direction, the number 1 does not count as true for fullscreen.
             EXPECT_EQ(g.m_ScoreModeScrollSpeed, -3);
             EXPECT_EQ(g.m_GameMode, 2);
             EXPECT_FALSE(g.m_Fullscreen);
         },
         [](const json& s) { EXPECT_TRUE(s["scoreModeScrollSpeed"].is_number_integer()); }},
        {R"({"MenuAnnouncer": "Brivo", "GameAnnouncer": 3})",
         [](const Game& g) {
             // The Set flag records that the file held a usable string. The number 3 for the other
             // announcer leaves its flag false.
             EXPECT_TRUE(g.m_MenuAnnouncerSet);
             EXPECT_EQ(g.m_MenuAnnouncer, "Brivo");
             EXPECT_FALSE(g.m_GameAnnouncerSet);
         },
         // No announcer pack is loaded, so neither is written.
         [](const json& s) { EXPECT_FALSE(s.contains("MenuAnnouncer")); }},
        // Out-of-range values that would index past tables or stop song time take their initial value.
        {R"({"noteColor3": 14, "noteColor4": -1, "noteColor5": 13, "audioCueSound25": 10, "audioCueSound26": 9,
             "DirectInputDeviceIndex": -1, "gameSpeed": 0})",
         [](const Game& g) {
             // 13 is the highest colour index accepted, as slot 5 shows. Slot 3 falls back from 14
             // to 1 and slot 4 from -1 to 13, so the fallback differs per slot.
             EXPECT_EQ(g.m_NoteColor[3], 1);
             EXPECT_EQ(g.m_NoteColor[4], 13);
             EXPECT_EQ(g.m_NoteColor[5], 13);
             // The number in the key is 20 above the array index, so audioCueSound25 lands in
             // element 5. A value of 10 is refused and 9 is the highest accepted.
             EXPECT_EQ(g.m_AudioCueSettings[5], 8);
             EXPECT_EQ(g.m_AudioCueSettings[6], 9);
             EXPECT_EQ(g.m_DirectInputDeviceIndex, 0);
             EXPECT_DOUBLE_EQ(g.m_GameSpeed, 1.0);
         },
         nullptr},
        {R"({"gameSpeed": 2.5, "DirectInputDeviceIndex": 9})",
         [](const Game& g) {
             // 2.5 is too fast and returns to 1.0, while 0.5 in the next row is kept. The device
             // index has a lower bound, but 9 passes unchanged.
             EXPECT_DOUBLE_EQ(g.m_GameSpeed, 1.0);
             EXPECT_EQ(g.m_DirectInputDeviceIndex, 9);
         },
         nullptr},
        {R"({"gameSpeed": 0.5})", [](const Game& g) { EXPECT_DOUBLE_EQ(g.m_GameSpeed, 0.5); }, nullptr},
    };
    for (const auto& c : cases) {
        // Adds the row's JSON to any failure message, since all rows share the same check lines.
        SCOPED_TRACE(c.file);
        auto game = StartWith(c.file);
        c.check(*game);
        if (c.saved) c.saved(SaveAndRead(*game));
    }
}

TEST_F(SettingsFile, ScreenWidthIsWrittenAsAFloat) {
    auto game = StartWith(R"({"screenWidth": 1920.7})");
    game->SaveSettings(false);
    // This looks at the raw text because parsed JSON numbers compare by value, so 1920 and 1920.0
    // would count as equal.
    EXPECT_NE(testsupport::ReadFile("settings.json").find("\"screenWidth\":1920.0"), std::string::npos);
}

// Reading goes in a fixed order and stops at the first error, keeping what was already stored. The
// last two rows cannot be parsed at all, so timing difficulty stays at its starting 1 rather than
// the 2 in the text or the 0 of an empty object.
TEST_F(SettingsFile, LoadErrorsKeepWhatWasReadBefore) {
    struct Case {
        const char* file;
        std::function<void(const Game&)> check;
    };
    const Case cases[] = {
        // "sortMethod" ends the general keys; the bindings after it are not read.
        {R"({"timingDifficulty": 2, "sortMethod": 3, "Button3": {"key": 22}})",
         [](const Game& g) {
             EXPECT_EQ(g.m_TimingDifficulty, 2);
             // A number where a name is expected is an error, unlike an unknown name, which just
             // leaves the starting sort method in place.
             EXPECT_EQ(g.m_SortMethod, 2);
             EXPECT_NE(g.m_KeyBindings[KeySlot::Button0 + 3].key, 22);
         }},
        {R"({"Button3": {"key": 22}, "BookmarkedColors": [[1, "x", 0, 0]], "Customization": {"Badges": [4]}})",
         [](const Game& g) {
             // The bindings come before the colours, so the key is kept. The colour fails because
             // one of its four parts is a string; an entry with three parts, or one that is no
             // list, is merely skipped.
             EXPECT_EQ(g.m_KeyBindings[KeySlot::Button0 + 3].key, 22);
             // Still the 9 from SetUp, which shows that the load stopped before reaching
             // Customization.
             EXPECT_EQ(Customization::Get().m_Badges[0], 9);
         }},
        {R"({"timingDifficulty": 2, "RigCustomization": {"Bot0": {"ColorsUsed": 1, "Colors": [["red"]]}}})",
         [](const Game& g) { EXPECT_EQ(g.m_TimingDifficulty, 2); }},
        {R"({"timingDifficulty": )", [](const Game& g) { EXPECT_EQ(g.m_TimingDifficulty, 1); }},
        {"", [](const Game& g) { EXPECT_EQ(g.m_TimingDifficulty, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Must exist before StartWith, because the messages are written during Initialize.
        testsupport::LogCapture log;
        auto game = StartWith(c.file);
        std::string text = log.Text();
        c.check(*game);
        // The flag means that a file was there, not that it could be understood.
        EXPECT_TRUE(game->m_SettingsFileFound);
        size_t error = text.find("settings file load error\n");
        // Asserted because the position is the starting point of the next search, which checks
        // that the closing message comes after the error.
        ASSERT_NE(error, std::string::npos) << text;
        EXPECT_NE(text.find("done loading settings\n", error), std::string::npos);
    }
}

// The stream reader takes the one object: a stray brace or text after it from a
// hand edit loses nothing.
TEST_F(SettingsFile, TextAfterTheObjectIsIgnored) {
    // The third text holds a second object with a 0, so the expected 2 also proves that the first
    // object is the one used.
    for (const char* text : {R"({"timingDifficulty": 2}})", R"({"timingDifficulty": 2} trailing)",
                             "{\"timingDifficulty\": 2}\n{\"timingDifficulty\": 0}"}) {
        SCOPED_TRACE(text);
        testsupport::LogCapture log;
        auto game = StartWith(text);
        EXPECT_EQ(game->m_TimingDifficulty, 2);
        EXPECT_EQ(log.Text().find("settings file load error"), std::string::npos) << log.Text();
        EXPECT_FALSE(fs::exists("settings.json.unreadable"));
    }
}

// A file that exists but cannot be read is kept beside itself, replacing an older
// copy, before the save writes a new one.
TEST_F(SettingsFile, AnUnreadableFileIsKeptBeforeTheSaveReplacesIt) {
    // Planted so that the comparison below can show the earlier copy being replaced.
    testsupport::WriteFile("settings.json.unreadable", "an older one");
    const std::string broken = R"({"timingDifficulty": 2, "sortMethod": )";
    {
        testsupport::LogCapture log;
        auto game = StartWith(broken);
        EXPECT_NE(log.Text().find("unreadable settings file kept as "), std::string::npos) << log.Text();
        // Checked before any save, so the copy is made during loading and holds the broken text
        // byte for byte.
        EXPECT_EQ(testsupport::ReadFile("settings.json.unreadable"), broken);
        game->SaveSettings(false);
    }
    // Saving puts valid JSON in settings.json and leaves the kept copy alone.
    EXPECT_EQ(testsupport::ReadFile("settings.json.unreadable"), broken);
    EXPECT_TRUE(json::accept(testsupport::ReadFile("settings.json")));

    // A file that cannot even be opened (root reads everything: only when not root).
    if (::geteuid() != 0) {
        // Removes the copy from the first half; otherwise the existence check below would pass
        // without a new one being made.
        Clean();
        testsupport::WriteFile("settings.json", R"({"timingDifficulty": 2})");
        fs::permissions("settings.json", fs::perms::none);
        testsupport::LogCapture log;
        // StartWith does not fit here, because the permissions have to be removed after the write
        // and before the load.
        auto game = std::make_unique<Game>();
        game->Initialize(nullptr);
        EXPECT_NE(log.Text().find("unreadable settings file kept as "), std::string::npos) << log.Text();
        EXPECT_TRUE(fs::exists("settings.json.unreadable"));
    }
    // A missing file is no fault: nothing is kept.
    Clean();
    auto fresh = std::make_unique<Game>();
    fresh->Initialize(nullptr);
    EXPECT_FALSE(fs::exists("settings.json.unreadable"));
}

// Covers key, controller and mouse bindings and the nested objects, where a wrong type, a missing
// member and an empty list each give a different result.
TEST_F(SettingsFile, BindingsAndNestedObjects) {
    struct Case {
        const char* file;
        std::function<void(const Game&)> check;
        std::function<void(const json&)> saved;
    };
    const Case cases[] = {
        {R"({"Button3": {"key": 22}})",
         [](const Game& g) { EXPECT_EQ(g.m_KeyBindings[KeySlot::Button0 + 3], (KeyBinding{22, false, false, false})); },
         [](const json& s) { EXPECT_EQ(s["Button3"].dump(), R"({"key":22})"); }},
        {R"({"m_DrawTimingUpMapping": {"key": 22, "shift": false}})",
         [](const Game& g) { EXPECT_EQ(g.m_DrawTimingUpMapping, (KeyBinding{22, false, false, false})); },
         [](const json& s) { EXPECT_EQ(s["m_DrawTimingUpMapping"].dump(), R"({"key":22})"); }},
        {R"({"ControllerButton0": 5.0, "ControllerButtonAlternate0": 6})",
         [](const Game& g) {
             // A controller button has to be a JSON integer. 5.0 is refused and the slot ends as
             // 12, while the integer 6 is taken for the alternate button.
             EXPECT_EQ(g.m_ControllerBindings[ControllerSlot::Button0], 12);
             EXPECT_EQ(g.m_ControllerBindings[ControllerSlot::ButtonAlternate0], 6);
         },
         nullptr},
        {R"({"ControllerButton0": 5})",
         [](const Game& g) { EXPECT_EQ(g.m_ControllerBindings[ControllerSlot::Button0], 5); },
         [](const json& s) { EXPECT_EQ(s["ControllerButton0"], 5); }},
        {R"({"ControllerPause": 7, "pause": {"key": 3}})",
         [](const Game& g) {
             // Keyboard and controller pause come from separate keys and do not affect each other.
             EXPECT_EQ(g.m_ControllerBindings[ControllerSlot::Pause], 7);
             EXPECT_EQ(g.m_KeyBindings[KeySlot::Pause].key, 3);
         },
         nullptr},
        {R"({"pause": {"key": 3}})",
         [](const Game& g) { EXPECT_EQ(g.m_ControllerBindings[ControllerSlot::Pause], 1); }, nullptr},
        {R"({"MouseBoost": {"direction": 2}, "MouseButton4": {"mouseButton": 1}})",
         [](const Game& g) {
             // A binding may give just one half. The missing button reads as -1 and the missing
             // direction as 4, and the save writes both halves.
             EXPECT_EQ(g.m_MouseBindings[MouseSlot::Boost], (MouseBinding{2, -1}));
             EXPECT_EQ(g.m_MouseBindings[MouseSlot::Button0 + 4], (MouseBinding{4, 1}));
         },
         [](const json& s) { EXPECT_EQ(s["MouseBoost"].dump(), R"({"direction":2,"mouseButton":-1})"); }},
        {R"({"BookmarkedColors": []})", [](const Game&) { EXPECT_TRUE(g_BookmarkedColors.empty()); },
         [](const json& s) { EXPECT_EQ(s["BookmarkedColors"], json::array()); }},
        {R"({"BookmarkedColors": [[1, 0, 0, 1], [1, 0, 0], "x"]})",
         [](const Game&) { EXPECT_EQ(g_BookmarkedColors, (std::vector<glm::vec4>{glm::vec4(1, 0, 0, 1)})); },
         [](const json& s) { EXPECT_EQ(s["BookmarkedColors"].dump(), "[[1.0,0.0,0.0,1.0]]"); }},
        // Not a list: the world editor's five starting bookmarks stay.
        {R"({"BookmarkedColors": {"a": 1}})",
         [](const Game&) {
             // These five also replace the single green colour that the loop plants before the
             // Game is created.
             EXPECT_EQ(g_BookmarkedColors, (std::vector<glm::vec4>{glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1),
                                                                    glm::vec4(0, 0, 1, 1), glm::vec4(1, 1, 1, 1),
                                                                    glm::vec4(0, 0, 0, 1)}));
         },
         nullptr},
        {R"({"RigCustomization": []})",
         [](const Game& g) { EXPECT_EQ(g.m_RigCustomization[0][0].m_ColorMask, 7); },
         [](const json& s) { EXPECT_TRUE(s["RigCustomization"].contains("Ruzezi0")); }},
        {R"({"RigCustomization": {"Brivo1": {"ColorsUsed": 5, "Colors": [[255, 0, 0], [0, 255, true]]}}})",
         [](const Game& g) {
             // The digit at the end of the name is the first index and the name before it picks
             // the second, so Brivo1 is found at [1][6].
             const RigCustomization& brivo = g.m_RigCustomization[1][6];
             EXPECT_EQ(brivo.m_ColorMask, 5);
             EXPECT_EQ(brivo.m_Colors[0][0], 255);
             EXPECT_EQ(brivo.m_Colors[1][1], 255);
             // Inside a colour true counts as 1, unlike the window height above, where it gives 0.
             // The third colour is missing from the file and reads as zeros.
             EXPECT_EQ(brivo.m_Colors[1][2], 1);
             EXPECT_EQ(brivo.m_Colors[2][0], 0);
             // A missing member reads as null: no colours.
             EXPECT_EQ(g.m_RigCustomization[0][0].m_ColorMask, 0);
         },
         [](const json& s) {
             // Rigs with a colour mask of 0 are left out, so Brivo1 stands alone. All four of its
             // colours are written, including the two the file never gave.
             EXPECT_EQ(s["RigCustomization"].dump(),
                       R"({"Brivo1":{"Colors":[[255,0,0],[0,255,1],[0,0,0],[0,0,0]],"ColorsUsed":5}})");
         }},
        // Without both members the nested readers still run, with null.
        {R"({})",
         [](const Game&) {
             for (uint16_t b : Customization::Get().m_Badges) EXPECT_EQ(b, 0);
             EXPECT_TRUE(ProductManager::Get().m_SavedSettings.is_null());
         },
         [](const json& s) { EXPECT_EQ(s["Customization"].dump(), R"({"Badges":[0,0,0,0,0]})"); }},
        {R"({"Customization": {"Badges": [3, "x", 7]}, "ProductManager": {"Products": {"A": 1}}})",
         [](const Game&) {
             EXPECT_EQ(Customization::Get().m_Badges[0], 3);
             // A bad badge becomes 0 in its own place instead of being dropped, so the 7 stays
             // third. The two slots the list does not reach are 0 as well.
             EXPECT_EQ(Customization::Get().m_Badges[1], 0);
             EXPECT_EQ(Customization::Get().m_Badges[2], 7);
             EXPECT_EQ(ProductManager::Get().m_SavedSettings.dump(), R"({"Products":{"A":1}})");
         },
         [](const json& s) { EXPECT_EQ(s["Customization"].dump(), R"({"Badges":[3,0,7,0,0]})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Planted again for each row, because an earlier row may have changed these globals.
        g_BookmarkedColors = {glm::vec4(0, 1, 0, 1)};
        for (auto& b : Customization::Get().m_Badges) b = 9;
        testsupport::WriteFile("settings.json", c.file);
        auto game = std::make_unique<Game>();
        // Set after construction and before loading. A 7 afterwards means the rigs were not read,
        // as with an empty list, and a 0 means they were read as null.
        game->m_RigCustomization[0][0].m_ColorMask = 7;
        game->Initialize(nullptr);
        c.check(*game);
        if (c.saved) c.saved(SaveAndRead(*game));
    }
}

// Saves changed settings from one Game, loads them into a second and saves again. Comparing the
// two files as text also covers settings that have no check of their own below.
TEST_F(SettingsFile, EverySettingRoundTrips) {
    auto a = std::make_unique<Game>();
    a->Initialize(nullptr);
    a->m_TimingDifficulty = 2;
    a->m_Narration = 1;
    a->m_NarrationSpeed = 4;
    a->m_Fullscreen = true;
    // This and the other fractions used here, such as 0.25 and 2.5, are exact in binary, so they
    // come back from text without rounding.
    a->m_GameSpeed = 0.75;
    a->m_NoteColor[6] = 11;
    a->m_AudioCueSettings[3] = 7;
    a->m_AudioCueSettings[13] = -2;
    a->m_NumberOfRhythmInputs = 3;
    a->m_SortMethod = 4;
    a->m_ScreenWidth = 1280;
    a->m_WindowX = -20;
    a->m_MasterVolume = 0.25f;
    a->m_ScoreModeScrollSpeed = 7;
    a->m_KeyBindings[KeySlot::Button0 + 8] = KeyBinding{30, true, true, true};
    a->m_KeyBindings[KeySlot::NarrateHelp] = KeyBinding{40, false, true, false};
    a->m_ScrollSpeedUpMapping = KeyBinding{50, false, false, true};
    a->m_ControllerBindings[ControllerSlot::DedicatedHyper1] = 11;
    a->m_MouseBindings[MouseSlot::Pause] = MouseBinding{1, 2};
    a->m_DirectInputDeviceIndex = 3;
    a->m_DirectionalMouseSensitivity = 2.5f;
    a->m_RigCustomization[0][3].m_ColorMask = 3;
    a->m_RigCustomization[0][3].m_Colors[1][2] = 200;
    g_BookmarkedColors = {glm::vec4(0.5f, 0.25f, 1, 1), glm::vec4(0, 0, 0, 0.5f)};
    Customization::Get().m_Badges[4] = 42;
    a->SaveSettings(false);
    const std::string first = testsupport::ReadFile("settings.json");
    // One compact line with keys in byte order: exactly how the library dumps the parsed object.
    EXPECT_EQ(json::parse(first).dump(), first);
    EXPECT_EQ(first.find('\n'), std::string::npos);

    // Both globals still hold the first Game's values. Without this reset they would look right
    // even if the second load ignored them.
    g_BookmarkedColors.clear();
    Customization::Get().m_Badges[4] = 0;
    testsupport::LogCapture log;
    auto b = std::make_unique<Game>();
    b->Initialize(nullptr);
    std::string text = log.Text();
    EXPECT_TRUE(b->m_SettingsFileFound);
    EXPECT_NE(text.find("Loading settings\n"), std::string::npos);
    // The log repeats the loaded object in the same compact form as the file.
    EXPECT_NE(text.find(first + "\n"), std::string::npos);
    EXPECT_NE(text.find("done loading settings\n"), std::string::npos);
    EXPECT_EQ(b->m_TimingDifficulty, 2);
    EXPECT_EQ(b->m_NumberOfRhythmInputs, 3);
    EXPECT_EQ(b->m_KeyBindings[KeySlot::Button0 + 8], (KeyBinding{30, true, true, true}));
    EXPECT_EQ(b->m_MouseBindings[MouseSlot::Pause], (MouseBinding{1, 2}));
    EXPECT_EQ(b->m_RigCustomization[0][3].m_Colors[1][2], 200);
    EXPECT_EQ(g_BookmarkedColors.size(), 2u);
    b->SaveSettings(false);
    EXPECT_EQ(testsupport::ReadFile("settings.json"), first);
}

TEST_F(SettingsFile, SavingIsAtomicAndFailuresLeaveTheOldFile) {
    auto game = std::make_unique<Game>();
    game->Initialize(nullptr);
    {
        testsupport::LogCapture log;
        game->SaveSettings(true);
        std::string text = log.Text();
        size_t saving = text.find("saving settings\n");
        ASSERT_NE(saving, std::string::npos);
        // The exact text that reached the disk must also be logged, after the opening message.
        EXPECT_NE(text.find(testsupport::ReadFile("settings.json") + "\n", saving), std::string::npos);
        EXPECT_EQ(text.find("Save settings failed!"), std::string::npos);
    }
    // Counts names that start with "settings.json." including the last dot, so the settings file
    // itself is not counted but a temporary file beside it would be.
    auto leftovers = [] {
        int n = 0;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename().string().rfind("settings.json.", 0) == 0) ++n;
        return n;
    };
    EXPECT_EQ(leftovers(), 0);
    // The mask drops the file type and special bits, and the rest must be exactly 0644: the owner
    // writes, everyone reads.
    EXPECT_EQ(fs::status("settings.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // Read-only on disk: the player's file stays as it was.
    testsupport::WriteFile("settings.json", "{\"mine\": 1}");
    // On POSIX a rename needs rights on the folder, not on the file it replaces, so a save through
    // a temporary file does not fail by itself here. The refusal has to come from looking at the
    // file's own permissions.
    fs::permissions("settings.json", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        testsupport::LogCapture log;
        game->SaveSettings(false);
        EXPECT_NE(log.Text().find("Save settings failed!\n"), std::string::npos);
    }
    EXPECT_EQ(testsupport::ReadFile("settings.json"), "{\"mine\": 1}");
    // Removes the read-only file so that a folder can be created under the same name.
    Clean();

    // A folder in the way cannot be replaced.
    fs::create_directories("settings.json/inside");
    {
        testsupport::LogCapture log;
        game->SaveSettings(false);
        EXPECT_NE(log.Text().find("Save settings failed!\n"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_directory("settings.json/inside"));
    // Failed saves must not leave temporary files behind either.
    EXPECT_EQ(leftovers(), 0);
}

// Runs the real program twice in one temporary folder. The first run finds no file and saves one,
// and the second must load it and save the same bytes again.
TEST(SettingsEndToEnd, FirstRunWritesTheFileAndTheNextRunReadsItBack) {
    testsupport::TempDir dir;
    // The game runs until asked to quit; SIGTERM once its loop is up.
    auto run = [&] {
        // The watch must not see the previous run's log before this run rotates it.
        std::filesystem::remove(dir.Path() / "logs" / "log.txt");
        // Waits for "Loading fonts" in the log and then sends SIGTERM. An exit code of 0 shows
        // that the signal led to an orderly quit, after which the settings file must exist.
        return testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(),
                                            (dir.Path() / "logs" / "log.txt").string(), "Loading fonts", SIGTERM);
    };
    ASSERT_EQ(run().exitCode, 0);
    std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    size_t loading = log.find("Loading settings\n");
    ASSERT_NE(loading, std::string::npos);
    EXPECT_NE(log.find("no settings file\n", loading), std::string::npos);
    const std::string saved = testsupport::ReadFile(dir.Path() / "settings.json");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(json::parse(saved).dump(), saved);
    // Narration starts at 2 without a file, yet the saved form is a plain boolean.
    EXPECT_EQ(json::parse(saved)["narration"], false);

    ASSERT_EQ(run().exitCode, 0);
    log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    loading = log.find("Loading settings\n");
    ASSERT_NE(loading, std::string::npos);
    // The search includes the end of the log prefix and the line break, so the whole object must
    // stand on one line, between the opening and closing messages.
    size_t object = log.find("] " + saved + "\n", loading);
    ASSERT_NE(object, std::string::npos);
    EXPECT_NE(log.find("done loading settings\n", object), std::string::npos);
    EXPECT_EQ(log.find("no settings file"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: Game::LoadSettings"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "settings.json"), saved);
}
