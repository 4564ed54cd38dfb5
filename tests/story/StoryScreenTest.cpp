// The story screen on a settable clock with a fixture mission and its dialog:
// which lines show and what is said, skipping and continuing, free look, where
// the story hands over, and the dialog files of several content roots.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "campaign/MissionNode.h"
#include "library/SongData.h"
#include "screens/ScreensTestSupport.h"
#include "story/DialogScreen.h"
#include "story/StoryTestSupport.h"
#include "story/TerminalText.h"
#include "support/LogCapture.h"
#include "support/MissionMaps.h"
#include "ui/SongLoadingScreen.h"

namespace {

using nlohmann::json;

// Each test has three missions in the "Default" campaign, M1 being the current one, and a clock
// that the test moves itself. Drawing reveals a line's text while updates and key presses move the
// story on, so a test has to advance the clock, render and then step, in that order.
class StoryScreenTest : public ::testing::Test, public FrontEndFixture {
protected:
    StoryScreenTest() {
        for (FontInfo* font : {&game->m_FontRajdhaniBold2, &game->m_FontVT323, &game->m_FontPressStart2P,
                               &game->m_FontRajdhaniBold})
            font->SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
        game->m_RaceSoundEffects = std::make_unique<RaceSoundEffects>();
        game->m_Narration = 0;
        game->m_PlayProlog = true;
        game->m_PlayEpilog = true;
        // The mission maps are global and the tests pick missions by position, so leftovers would
        // shift M1, A and B from places 0, 1 and 2.
        testsupport::ClearMissionMaps();
        for (const char* name : {"M1", "A", "B"}) {
            auto mission = std::make_shared<MissionNode>();
            mission->m_Name = name;
            g_CampaignMissions["Default"].push_back(mission);
        }
        // A plain pointer: the map's shared pointer owns the mission, so this is good until the
        // maps are cleared.
        mission = g_CampaignMissions["Default"][0].get();
        t_CurrentMission = mission;
        // Drains the plays recorded so far, so a test sees only the sounds it causes.
        StoryFixture::TakePlays();
    }
    ~StoryScreenTest() override {
        // The current screen and those waiting for deletion go first, while the missions and
        // dialog they may refer to still exist.
        game->GoToScreen(nullptr);
        game->m_ScreensToDelete.clear();
        game->ClearTerminalTexts();
        t_CurrentMission = nullptr;
        testsupport::ClearMissionMaps();
        StoryFixture::TakePlays();
    }
    // Replaces the campaign's whole dialog with one mission entry. Call it before Open, since a
    // story screen picks its lines as it is built.
    void Story(const json& entry) { (*game->m_DialogData)["Default"] = json{{"missions", json::array({entry})}}; }
    // Null once another screen, or none, is current; PlayThrough takes that as the end of the
    // story.
    DialogScreen* Screen() { return dynamic_cast<DialogScreen*>(game->m_CurrentScreen.get()); }
    // The reference holds only while this story screen lives, so do not use it after the story has
    // handed over or after another Open.
    DialogScreen& Open(bool prolog) {
        game->GoToScreen(std::make_unique<DialogScreen>(prolog));
        return *Screen();
    }
    // What the render thread does each frame for the lines.
    void Render() {
        // The box belongs to the story screen and is drawn only while that is up; the terminal's
        // texts belong to the game and are updated either way.
        if (DialogScreen* screen = Screen()) screen->m_DialogBox.Draw();
        game->UpdateTerminalTexts();
    }
    // Frames 50 ms apart with Enter pressed on each, until the story ends;
    // notes each line as it comes ("terminal: " and the text for the
    // terminal's) and what was spoken while the story was up.
    void PlayThrough(int frames = 400) {
        shown.clear();
        spoken.clear();
        int index = -1;
        // The frame limit keeps a story that never ends from hanging the test: 400 frames of 50 ms
        // are 20 seconds of story time.
        for (int i = 0; i < frames && Screen(); ++i) {
            DialogScreen& screen = *Screen();
            // A line is noted when the index has changed since the last frame, so lines passed
            // over within one step, such as empty ones, do not appear in the list.
            if (screen.m_LineIndex != index && screen.m_CurrentLine) {
                index = screen.m_LineIndex;
                // The current line is either the screen's own box or a terminal text. A terminal
                // text is read from the front of the game's list, under the mutex that guards it.
                if (screen.m_CurrentLine == &screen.m_DialogBox) {
                    shown.push_back(screen.m_DialogBox.CopyLine().line);
                } else {
                    std::lock_guard<std::mutex> lock(game->m_TerminalTextMutex);
                    shown.push_back("terminal: " + game->m_TerminalTexts.front()->m_String);
                }
            }
            // Taken before the key press, so when that press ends the story, whatever the next
            // screen says is left out.
            spoken = ui.Spoken();
            clock.AdvanceMs(50);
            Render();
            // Enter does nothing while a line is still typing, so pressing it on each frame passes
            // a line as soon as its text is done.
            Press(sf::Keyboard::Enter);
        }
    }

    std::vector<std::string> shown;
    std::vector<std::string> spoken;
    MissionNode* mission = nullptr;
};

struct ScriptCase {
    const char* name;
    int narration;
    const char* lines;
    std::vector<std::string> shown;
    // Nothing is spoken unasked while narration is off.
    std::vector<std::string> spoken;
};

}  // namespace

// In the first case two terminal lines follow each other, so only the first is announced with "the
// terminal displays". The unknown speaker "nobody" leaves the name empty, giving " says Who? ",
// and "quiet" is shown but not spoken.
TEST_F(StoryScreenTest, LinesShownAndSpokenInOrder) {
    const ScriptCase cases[] = {
        {"speakers, the terminal prefix once per run of terminal lines, markup stripped", 1,
         R"([{"speaker": "drevik", "text": "Hold <pause:300> on."},
             {"im": true, "text": "LINK <setspeed:90> UP"}, {"terminal": true, "text": "SECOND"},
             {"speaker": "ruzezi", "text": "Fine."}, {"text": "No speaker."},
             {"speaker": "nobody", "text": "Who?"}, {"speaker": "drevik", "text": "quiet", "doNarration": false}])",
         {"Hold <pause:300> on.", "terminal: LINK <setspeed:90> UP", "terminal: SECOND", "Fine.", "No speaker.",
          "Who?", "quiet"},
         {"story screen. ", "Drevik says Hold on. ", "the terminal displays LINK UP ", "SECOND ",
          "Ruzezi says Fine. ", "No speaker. ", " says Who? "}},
        {"empty and narration-only lines pass in the same step while narration is off", 0,
         R"([{"speaker": "drevik", "text": "one"}, {"text": ""}, {"text": "heard", "narrationOnly": true},
             {"speaker": 5, "text": "two"}, {"text": "", "im": false}])",
         {"one", "two"}, {}},
        {"with narration on the narration text is shown and spoken", 1,
         R"([{"speaker": "illuvi", "text": "<shortpause> Shown", "narrationText": "Spoken instead"},
             {"text": "heard", "narrationOnly": true}])",
         {"Spoken instead", "heard"}, {"story screen. ", "Illuvi says Spoken instead ", "heard "}},
        {"a terminal line without text completes at its first draw", 1,
         R"([{"terminal": true}, {"speaker": "drevik", "text": "after"}])", {"terminal: ", "after"},
         {"story screen. ", "the terminal displays ", "Drevik says after "}},
        {"lines that are not objects and keys of other types", 0,
         R"([7, "text", [1], {"text": 3}, {"speaker": "drevik", "text": "last", "im": "yes", "speed": "fast"}])",
         {"last"}, {}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        game->m_Narration = c.narration;
        ui.narrator.requests.clear();
        // The lines are played as an epilog, which ends on the mission screen and needs no song.
        Story({{"name", "M1"}, {"epilog", json::parse(c.lines)}});
        Open(false);
        PlayThrough();
        EXPECT_EQ(Current(), "MissionScreen") << "an epilog goes back to the menus";
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(spoken, c.spoken);
        game->GoToScreen(nullptr);
        // A terminal text left from this case could otherwise stand at the front of the list and
        // be noted as a line of the next.
        game->ClearTerminalTexts();
    }
}

TEST_F(StoryScreenTest, ContinueWaitsForTheTextSkipDoesNot) {
    Story({{"name", "M1"},
           {"epilog", json::parse(R"([{"speaker": "drevik", "text": "abcdef", "speed": 10},
                                      {"speaker": "drevik", "text": "xy <pause:400>", "skip": true, "speed": 1000},
                                      {"speaker": "drevik", "text": "third"}])")}});
    DialogScreen& screen = Open(false);
    // The index is already one past the line on show: 1 means that the first line is up.
    EXPECT_EQ(screen.m_LineIndex, 1);
    clock.AdvanceMs(100);
    Render();
    Press(sf::Keyboard::Enter);
    EXPECT_EQ(screen.m_LineIndex, 1) << "a line still typing cannot be passed";
    // At speed 10 the six letters are still coming at 100 ms and are complete at 800 ms.
    clock.AdvanceMs(700);
    Render();
    Render();
    Press(sf::Keyboard::Space);
    EXPECT_EQ(screen.m_LineIndex, 2);
    // The skip line goes on by itself once typed and its trailing pause is over.
    clock.AdvanceMs(10);
    Render();
    Frame();
    EXPECT_EQ(screen.m_LineIndex, 2) << "still in its pause";
    clock.AdvanceMs(400);
    Render();
    clock.AdvanceMs(10);
    Render();  // the pause ends: the reveal restarts from what is shown
    Frame();
    EXPECT_EQ(screen.m_LineIndex, 2);
    // The end of the pause does not itself finish the line. It takes one more drawn step before
    // the next update moves on to the third line.
    clock.AdvanceMs(10);
    Render();
    Frame();
    EXPECT_EQ(screen.m_LineIndex, 3);

    // B and Escape always finish, typing or not.
    for (int way = 0; way < 2; ++way) {
        // Opening again replaces the screen, so the reference taken at the top is no longer valid
        // here.
        Open(false);
        if (way == 0) Press(sf::Keyboard::Escape);
        else Pad(3);
        EXPECT_EQ(Current(), "MissionScreen") << way;
    }
}

TEST_F(StoryScreenTest, WhereTheStoryHandsOver) {
    // The mission and the loading screen both point at this local, so each loading screen is
    // dropped and the mission's pointer cleared before the test ends.
    SongData song;
    song.m_Key = "FixtureSong";
    mission->m_Song = &song;
    // The current difficulty selects a slot in this array and the slot's value is passed on:
    // difficulty 2 reads slot 2, so the loading screen gets 3.
    mission->m_SongDifficulty[2] = 3;
    *game->CurrentMissionDifficulty() = 2;
    Story({{"name", "M1"}, {"prolog", json::parse(R"([{"speaker": "drevik", "text": "Go."}])")}});

    // A prolog not to be played finishes at the first update, into the race.
    game->m_PlayProlog = false;
    Open(true);
    // Opening only marks the story as finished; the change of screen comes with the next update.
    EXPECT_TRUE(Screen()->m_FinishAtOnce);
    Frame();
    ASSERT_EQ(Current(), "SongLoadingScreen");
    auto* loading = dynamic_cast<SongLoadingScreen*>(game->m_CurrentScreen.get());
    EXPECT_EQ(loading->m_SongEntry, &song);
    EXPECT_EQ(loading->m_Course, nullptr);
    EXPECT_EQ(loading->m_Difficulty, 3);
    game->GoToScreen(nullptr);
    game->m_ScreensToDelete.clear();

    // Played through, a prolog with a song loads it; without a song it goes to the menus.
    game->m_PlayProlog = true;
    Open(true);
    PlayThrough();
    EXPECT_EQ(Current(), "SongLoadingScreen");
    game->GoToScreen(nullptr);
    game->m_ScreensToDelete.clear();
    mission->m_Song = nullptr;
    Open(true);
    PlayThrough();
    EXPECT_EQ(Current(), "MissionScreen");

    // No entry for the mission: no lines, gone at the first update.
    t_CurrentMission = g_CampaignMissions["Default"][1].get();
    Open(false);
    EXPECT_FALSE(Screen()->m_HasLines);
    Frame();
    EXPECT_EQ(Current(), "MissionScreen");
}

TEST_F(StoryScreenTest, ASharedEpilogNeedsAMedalOnEveryNamedMission) {
    mission->m_SharedEpilog = {"A", "B"};
    (*game->m_DialogData)["Default"] = json::parse(R"({"missions": [
        {"name": "M1", "epilog": [{"text": "own"}]},
        {"name": "A", "sharedEpilog": [{"text": "from A"}]},
        {"name": "B", "sharedEpilog": [{"text": "from B"}]}]})");
    MissionNode& a = *g_CampaignMissions["Default"][1];
    MissionNode& b = *g_CampaignMissions["Default"][2];
    // Builds a new screen on each call, because the lines are chosen in the constructor and would
    // not follow a later change of medals.
    const auto lines = [&] {
        DialogScreen screen(false);
        return screen.m_Lines->size();
    };
    EXPECT_EQ(lines(), 1u);
    // A state of 0 already counts as a medal, so it must not be taken for none.
    a.m_States[0] = 0;
    EXPECT_EQ(lines(), 1u) << "B holds no medal";
    // A medal in one slot is enough, whichever it is: A has its in slot 0 and B in slot 3.
    b.m_States[3] = 2;
    // The mission's own line plus one shared line. With both medals held, A's shared line is added
    // and B's is not.
    EXPECT_EQ(lines(), 2u);
    DialogScreen screen(false);
    EXPECT_EQ((*screen.m_Lines)[1]["text"], "from A");
    DialogScreen prolog(true);
    EXPECT_FALSE(prolog.m_HasLines) << "no prolog, and the shared lines are the epilog's";
}

TEST_F(StoryScreenTest, FreeLookSettlesAndTheSceneKeys) {
    Story({{"name", "M1"},
           {"epilog", json::parse(R"([{"speaker": "drevik", "text": "a", "model": "nothing", "image": "drevik",
                                       "description": "INFO TEXT", "progress": 40, "shakeCamera": true},
                                      {"speaker": "drevik", "text": "b", "showTerminal": false, "image": "",
                                       "progress": -1, "model": ""}])")}});
    // The cache must be filled before the screen opens, as the first line looks up its portraits
    // then.
    DialogScreen::LoadPortraits();
    DialogScreen& screen = Open(false);
    // A snapshot, which has to be taken again to see what a later line or frame changed.
    DialogScreen::Scene scene = screen.CopyScene();
    // An unknown model name leaves the item without models and does not stop the line.
    EXPECT_TRUE(scene.itemModels.empty());
    EXPECT_EQ(scene.itemImage, DialogScreen::GetPortrait("drevik"));
    // Needed beside the comparison above, which would also hold if both portraits were null.
    EXPECT_NE(scene.itemImage, nullptr);
    EXPECT_EQ(scene.chatPortrait, DialogScreen::GetPortrait("drevik"));
    EXPECT_EQ(scene.progress, 40);
    // Exact equality works because the clock has not been moved since the line began.
    EXPECT_EQ(scene.shakeStart, game->GetClockMilliseconds());
    EXPECT_EQ(screen.m_ItemDescription.GetString(), "INFO TEXT");
    EXPECT_EQ(DialogScreen::GetPortrait("nobody"), nullptr);

    // A held Left settles the look at -0.4.
    game->m_HeldKeyBits[sf::Keyboard::Left / 64] = uint64_t{1} << (sf::Keyboard::Left % 64);
    // The look eases towards its target over several frames; a hundred bring it within the
    // tolerance.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_NEAR(screen.m_LookTarget.x, -0.4f, 1e-4f);
    EXPECT_NEAR(screen.CopyScene().lookTarget.x, -0.4f, 1e-4f);
    // The flat view keeps the look still; empty keys and -1 change nothing.
    clock.AdvanceMs(200);
    Render();
    Press(sf::Keyboard::Enter);
    ASSERT_EQ(screen.m_LineIndex, 2);
    Frame();
    scene = screen.CopyScene();
    EXPECT_FALSE(scene.showTerminal);
    // Left is still held here, so the zero comes from the flat view and not from a released key.
    EXPECT_EQ(screen.m_LookTarget.x, 0.0f);
    EXPECT_NE(scene.itemImage, nullptr);
    EXPECT_EQ(scene.progress, 40);
    game->m_HeldKeyBits[sf::Keyboard::Left / 64] = 0;
    // The cache is shared between screens, and the next test expects a null portrait because
    // nothing is loaded.
    DialogScreen::ClearPortraitCache();
}

TEST_F(StoryScreenTest, TheRoomSoundsAndTheTalkingBox) {
    Story({{"name", "M1"}, {"prolog", json::parse(R"([{"speaker": "brivo", "text": "hey", "speed": 1000},
                                                       {"speaker": "ruzezi", "text": "me", "speed": 1000}])")}});
    DialogScreen& screen = Open(true);
    std::vector<StoryPlay> plays = StoryFixture::TakePlays();
    // The blip and the static of a talking character on its bus, then the ambience.
    std::vector<std::string> names = StoryFixture::PlayedNames(plays);
    ASSERT_EQ(names.size(), 4u);
    // Only the beginning is compared, since the blip's name goes on after it.
    EXPECT_EQ(names[0].substr(0, 11), "CBRadioBlip");
    EXPECT_EQ(plays[0].bus, 2);
    EXPECT_EQ(names[2], "RadioStaticNoise1");
    EXPECT_EQ(names[3], "LabAmbienceLoop");
    EXPECT_FLOAT_EQ(plays[3].volume, 0.0f);
    // Kept so that the stop command further down can be matched to this very sound.
    const int32_t staticId = plays[2].playId;
    // The ambience fades in over a second.
    clock.AdvanceMs(500);
    Frame();
    plays = StoryFixture::TakePlays();
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().kind, SoundEffectPlayer::Command_SetVolume);
    // Half of the one-second fade has passed, so the volume is 500 / 1000.
    EXPECT_NEAR(plays.back().volume, 0.5f, 0.001f);
    // The text done: a closing blip and the static stops.
    Render();
    clock.AdvanceMs(10);
    Render();
    plays = StoryFixture::TakePlays();
    bool stopped = false;
    for (const StoryPlay& play : plays) stopped |= play.kind == SoundEffectPlayer::Command_Stop && play.playId == staticId;
    EXPECT_TRUE(stopped);
    int blips = 0;
    for (const std::string& name : StoryFixture::PlayedNames(plays)) blips += name.rfind("CBRadioBlip", 0) == 0;
    EXPECT_EQ(blips, 2);  // two copies of one blip
    EXPECT_TRUE(screen.m_DialogBox.m_Done.load());
    // The player's own line: no blip, no static, and the chat keeps its speaker.
    Press(sf::Keyboard::Enter);
    EXPECT_EQ(screen.m_LineIndex, 2);
    // The plays were drained after the first line ended, so an empty list shows that this line
    // started no sound.
    EXPECT_TRUE(StoryFixture::PlayedNames(StoryFixture::TakePlays()).empty());
    EXPECT_EQ(screen.m_ChatName.GetString(), "Brivo");
    EXPECT_EQ(screen.CopyScene().chatPortrait, nullptr) << "no portrait cache loaded";
}

TEST_F(StoryScreenTest, DialogFilesOfEveryContentRoot) {
    namespace fs = std::filesystem;
    // The temporary stream closes at the end of its statement, so the file is complete before it
    // is loaded.
    const auto write = [](const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    };
    game->m_AssetFolder = folder.Path().string() + "/";
    // The empty root is the base folder; the others are read from their folders under DLC, in this
    // order.
    game->m_ContentRoots = {"", "PackA", "PackB", "PackC"};
    write(folder.Path() / "Songs/dialog.json", R"({"missions": [{"name": "M1", "prolog": []}]})");
    write(folder.Path() / "DLC/PackA/Songs/dialog.json", R"({"campaign": "Default", "missions": [{"name": "A"}]})");
    // This file breaks off in the middle. Its failure is logged, and the files before and after it
    // still count.
    write(folder.Path() / "DLC/PackB/Songs/dialog.json", R"({"missions": [{"name": "broken")");
    write(folder.Path() / "DLC/PackC/Songs/dialog.json", R"({"campaign": "Other", "missions": 3})");
    testsupport::LogCapture log;
    game->LoadDialogJson();
    EXPECT_NE(log.Text().find("failed to load dialog.json"), std::string::npos);
    EXPECT_TRUE(game->FindMissionDialog("M1").is_object());
    EXPECT_TRUE(game->FindMissionDialog("A").is_object()) << "the second file's missions are added";
    // Missions that are not an array are stored as they stand.
    EXPECT_EQ((*game->m_DialogData)["Other"]["missions"], 3);

    // A later file without a missions array replaces what its campaign had.
    write(folder.Path() / "DLC/PackB/Songs/dialog.json", R"({"campaign": "Default", "note": "replaced"})");
    game->LoadDialogJson();
    // M1 came from the base file, which names no campaign and so belongs to "Default", the
    // campaign PackB now replaces.
    EXPECT_FALSE(game->FindMissionDialog("M1").is_object());
    EXPECT_EQ((*game->m_DialogData)["Default"]["note"], "replaced");
}
