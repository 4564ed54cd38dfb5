// The world editor's construction, activation and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/CoreTestSupport.h"
#include "editors/Manipulator.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "ui/AskYesNo.h"
#include "ui/BooleanItem.h"
#include "ui/GetTextFromUser.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/Menu.h"
#include "world/BookmarkedColors.h"
#include "world/WorldObject.h"
#include "world/WorldTestSupport.h"

namespace {

// Uses find rather than the index operator, which would add an empty entry for an unknown name and
// so change the map being tested. An unknown name gives null.
std::shared_ptr<WorldEditor::Environment> Environment(const std::string& name) {
    auto it = g_Environments.find(name);
    return it == g_Environments.end() ? nullptr : it->second;
}

}  // namespace

TEST(WorldEditorConstruction, BuiltInEnvironmentsAndStartingState) {
    WorldFixture fixture(true);
    WorldEditor& world = *g_Game->m_WorldEditor;
    // Compares pointers: the editor must share the very object in the map, not hold an equal copy.
    EXPECT_EQ(world.m_Environment.load(), Environment("Simdeck"));
    struct Case {
        const char* name;
        glm::vec3 light;
        glm::vec3 baseFog;
        size_t autopopulation;
        // True for exactly the four environments that have autopopulation entries; Simdeck and
        // Dark have none and stay out of random worlds.
        bool random;
    };
    // Some fog colours are written as 0 to 255 channels and scaled, so 84 becomes about 0.329.
    // Rounding in that division is why the fog is compared with a tolerance while the light
    // colours are compared exactly.
    const Case cases[] = {
        {"Velmora", {1, 1, 0.8f}, glm::vec3(84, 63, 57) / 255.0f, 11, true},
        {"Zuzeredorir", {0.8f, 1, 1}, glm::vec3(156, 170, 169) / 255.0f, 13, true},
        {"Zuduze", {0.7f, 1, 0.8f}, glm::vec3(107, 90, 90) / 255.0f, 12, true},
        {"KOLU", {1, 0.7f, 0.8f}, glm::vec3(0.2f), 10, true},
        {"Simdeck", {1, 1, 1}, glm::vec3(0.2f), 0, false},
        {"Dark", {1, 1, 1}, glm::vec3(0.2f), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Environment(c.name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->LightColor, c.light);
        EXPECT_LT(glm::length(e->m_BaseFogColor - c.baseFog), 1e-5f);
        EXPECT_EQ(e->Autopopulation.size(), c.autopopulation);
        EXPECT_EQ(e->m_UseInRandomWorlds, c.random);
        // No set-piece file: the references are empty.
        EXPECT_EQ(e->Skybox, nullptr);
    }
    EXPECT_EQ(Environment("Velmora")->Autopopulation[0].m_CheckTrackClearance, false);
    EXPECT_EQ(Environment("Velmora")->Autopopulation[3].MinDistance, 400.0f);
    EXPECT_EQ(Environment("Dark")->FogColors[2], Environment("Simdeck")->FogColors[2]);
    ASSERT_EQ(g_BookmarkedColors.size(), 5u);
    EXPECT_EQ(g_BookmarkedColors[0], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(g_BookmarkedColors[4], glm::vec4(0, 0, 0, 1));
    // Simdeck is not marked for random worlds, so a generated world must not name it.
    EXPECT_FALSE(WorldEditor::RandomWorldJson("x").value("EnvironmentName", "") == "Simdeck");

    // The order matters: the loop below matches keys to timelines by index, and index 3 is then
    // used to show that the displayed name can differ from the key.
    const std::vector<std::string> keys = {"WorldBrightness",  "WorldSaturation", "WorldContrast",
                                           "WorldReplaceColor", "WaterReplaceColor", "WaterLevel"};
    world.Activate();
    ASSERT_EQ(world.m_ParameterTimelines.size(), 6u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(world.m_ParameterTimelines[i]->m_Key, keys[i]);
    EXPECT_EQ(world.m_ParameterTimelines[3]->m_DisplayName, "World Color Override");
    // The bar menus are usable only while the editor is active, so the same check is made the
    // other way round after Deactivate.
    for (Menu* menu : world.BarMenus()) EXPECT_TRUE(menu->m_EntryAvailable);
    world.Deactivate();
    for (Menu* menu : world.BarMenus()) EXPECT_FALSE(menu->m_EntryAvailable);
}

TEST(WorldEditorConstruction, TheGamesSetPiecesAndWhatHappensWhenTheyDoNotParse) {
    // The editor reads its files from the working folder while the fixture is being built, so the
    // folder and the files in it must exist first.
    testsupport::ScopedWorkingFolder folder;
    testsupport::WriteFile(folder.Path() / "Objects" / "SetPieces.json",
                           R"({"SetPieces": [{"Name": "Velmora Skybox"}], "Environments": [{"Name": "Simdeck"}]})");
    // Of these four entries one result survives: the second "a" replaces the first, so its
    // contents are "z", and the empty name and the bare number are passed over.
    testsupport::WriteFile(folder.Path() / "saves" / "WorldSnippets.json",
                           R"([{"Name": "a", "Contents": "x"}, {"Name": "", "Contents": "y"}, {"Name": "a", "Contents": "z"}, 3])");
    {
        // Lives in its own block, so it is gone before the second fixture loads the broken files.
        WorldFixture fixture(true);
        // The file's "Simdeck" gives way to the built-in.
        EXPECT_EQ(Environment("Simdeck")->m_UseInRandomWorlds, false);
        EXPECT_NE(Environment("Velmora")->Skybox, nullptr);
        EXPECT_EQ(g_Game->m_WorldEditor->m_Snippets, (std::map<std::string, std::string>{{"a", "z"}}));
        // Destroying the editor must also empty the global set-piece lists, which would otherwise
        // carry over into the next editor.
        g_Game->m_WorldEditor.reset();
        EXPECT_TRUE(g_SetPieceTypes.empty());
        EXPECT_TRUE(g_SetPieceModels.empty());
    }
    // The two files fail differently: this one is cut off and does not parse, while the snippets
    // are valid JSON but an object where a list is expected.
    testsupport::WriteFile(folder.Path() / "Objects" / "SetPieces.json", R"({"SetPieces": [)");
    testsupport::WriteFile(folder.Path() / "saves" / "WorldSnippets.json", R"({"Name": "a"})");
    // Must come before the fixture, since the failure is logged during its construction.
    testsupport::LogCapture log;
    WorldFixture fixture(true);
    // The text is joined because the reason may arrive in a separate message from the headline.
    std::string shown;
    for (const std::string& message : TakeScreenMessages(*g_Game)) shown += message;
    EXPECT_NE(shown.find("failed to load setpieces.json\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("parse error"), std::string::npos) << shown;
    EXPECT_NE(log.Text().find("failed to load setpieces.json"), std::string::npos);
    // The built-in environments survive the failed load, only without a skybox to refer to.
    EXPECT_TRUE(Environment("Velmora"));
    EXPECT_EQ(Environment("Velmora")->Skybox, nullptr);
    EXPECT_TRUE(g_Game->m_WorldEditor->m_Snippets.empty());
}

TEST(WorldEditorConstruction, ActivationReportsDuplicateObjectsOffTheTrack) {
    WorldFixture fixture;
    WorldObjectType* rock = WorldFixture::AddType("Rock", "");
    for (bool laterOnTrack : {false, true}) {
        SCOPED_TRACE(laterOnTrack);
        // Without this the pair from the first round, both off the track, would still be there to
        // be reported in the second.
        g_Game->m_WorldObjects.clear();
        Transform pose;
        pose.position = math::Vec3(1, 2, 3);
        CreateWorldObject(rock, pose, true);
        // The two positions are not equal but 0.0005 apart, which must still count as a duplicate.
        pose.position.x += 0.0005f;
        // Set before Activate, where the search for duplicates runs. One object of the pair on the
        // track is enough to silence the report.
        CreateWorldObject(rock, pose, true)->onTrack = laterOnTrack;
        while (g_Game->m_ScreenMessages.size_approx()) TakeScreenMessages(*g_Game);
        g_Game->m_WorldEditor->Activate();
        const auto messages = TakeScreenMessages(*g_Game);
        // Exactly one message is expected for the pair, not one for each object.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "duplicate objects found\n"), laterOnTrack ? 0 : 1);
        g_Game->m_WorldEditor->Deactivate();
    }
}

TEST(WorldEditorConstruction, SelectionGizmoAndDialogStartEmpty) {
    WorldFixture fixture;
    WorldEditor& world = *g_Game->m_WorldEditor;
    ASSERT_TRUE(world.m_AskYesNo);
    EXPECT_FALSE(world.m_AskYesNo->IsOpen());
    ASSERT_TRUE(world.m_Manipulator);
    EXPECT_EQ(world.m_Manipulator->Mode(), Manipulator_Translation);
    EXPECT_FALSE(world.m_Manipulator->Dragging());
    // The selected and hovered objects are weak references that do not keep an object alive; an
    // expired one stands for none.
    EXPECT_TRUE(world.m_SelectedObject.expired());
    EXPECT_TRUE(world.m_Selection.empty());
    EXPECT_TRUE(world.m_HoveredObject.expired());
}

// The Track Objects menu's first item follows the current song's setting on
// activation; unchecking turns the generation off, checking asks first.
TEST(WorldEditorConstruction, TrackModelAutogenerationItem) {
    WorldFixture fixture;
    WorldEditor& world = *g_Game->m_WorldEditor;
    BooleanItem& item = *world.m_TrackModelAutogenerationItem;
    ASSERT_FALSE(world.m_TrackObjectsMenu->m_Items.empty());
    EXPECT_EQ(world.m_TrackObjectsMenu->m_Items[0], &item);
    EXPECT_EQ(item.GetLabel(), "Track Model Autogeneration");
    EXPECT_FALSE(item.m_Value);

    SongData entry;
    entry.m_TrackModelAutogen = true;
    // The song works on `entry` through a pointer, so the checks below can read the setting
    // straight from `entry`.
    Song song(&entry);
    t_CurrentSong = &song;
    // A baseline for the counter: activation must leave it alone, and turning generation off must
    // raise it by exactly one.
    const int generation = world.m_PlacementGeneration.load();
    TakeScreenMessages(*g_Game);
    world.Activate();
    EXPECT_TRUE(item.m_Value);
    EXPECT_EQ(world.m_PlacementGeneration.load(), generation) << "activation runs no callback";

    // Goes from on to off, which takes effect at once and opens no question.
    item.Toggle();
    EXPECT_FALSE(entry.m_TrackModelAutogen);
    EXPECT_FALSE(item.m_Value);
    EXPECT_EQ(world.m_PlacementGeneration.load(), generation + 1);
    auto messages = TakeScreenMessages(*g_Game);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "track model autogen disabled\n"), messages.end());

    struct Answer {
        const char* text;
        bool confirmed;
        bool on;
    };
    // Generation turns on only for a confirmed yes, in any mix of case. The middle answer shows
    // that an unconfirmed one changes nothing.
    for (const Answer& answer : {Answer{"no", true, false}, Answer{"y", false, false}, Answer{"yEs", true, true}}) {
        SCOPED_TRACE(answer.text);
        // The last answer changes both fields, so every round starts again from off and version 1;
        // enabling moves the version to 2.
        entry.m_TrackModelAutogen = false;
        entry.m_GameVersion = 1;
        // Makes the following Toggle a change from off to on, the direction that asks first.
        item.SetValue(false);
        item.Toggle();
        ASSERT_TRUE(world.m_ValuePrompt->IsOpen());
        EXPECT_EQ(world.m_ValuePrompt->m_PromptText.GetString(),
                  "Turn on track object autogen?  This is not undoable and will remove existing track objects.");
        // Calls the stored callback directly in place of typing an answer, so the prompt is then
        // closed by hand. Otherwise the next round's IsOpen check could pass on the old prompt.
        world.m_ValuePrompt->m_OnResult(answer.text, answer.confirmed);
        world.m_ValuePrompt->m_Open = false;
        EXPECT_EQ(entry.m_TrackModelAutogen, answer.on);
        EXPECT_EQ(entry.m_GameVersion, answer.on ? 2 : 1);
        messages = TakeScreenMessages(*g_Game);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "track model autogen enabled\n"), answer.on ? 1 : 0);
    }
    world.Deactivate();
    // The fixture was declared first and so is destroyed last, after the song. The pointer must be
    // cleared before then, or it would dangle during the fixture's teardown.
    t_CurrentSong = nullptr;
}
