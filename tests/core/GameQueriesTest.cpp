/*
 * Checks the game's small queries and helpers: names and number tables, feature switches, restart
 * rules, editor switching, lookups, tweens and scroll speeds. Most tests make a ScopedGame, set a
 * few of its fields or a global such as t_CurrentMission, and compare the answers after each
 * change, so the steps inside a test build on one another. Small subclasses of mission, event and
 * announcer supply answers or record calls. Two tests run a reader thread beside a writer to
 * exercise state that the main and render threads share.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <thread>

#include "audio/Announcer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/CoreTestSupport.h"
#include "core/GameHelpers.h"
#include "core/IntWindow.h"
#include "core/SeasonalEvent.h"
#include "editors/SongEditor.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "ui/RecordingNarrator.h"

namespace {

// A mission whose answers the test can change between calls. An empty answer means it has no
// opinion, so the game's normal rules decide.
class OverrideMission : public MissionNode {
public:
    std::optional<bool> answer;
    bool skip = false;
    std::optional<bool> AbilityOverride() override { return answer; }
    bool CanSkipIntro() override { return skip; }
};

// An event with a fixed opinion on restarting: allow, forbid or, when empty, none.
class RestartEvent : public SeasonalEvent {
public:
    explicit RestartEvent(std::optional<bool> a) : answer(a) {}
    std::optional<bool> answer;
    std::optional<bool> RestartRule() override { return answer; }
};

// Keeps just the arguments of the latest Play call, and makes no sound because it does not call
// the base class.
class RecordingAnnouncer : public Announcer {
public:
    using Announcer::Announcer;
    void Play(const std::string& eventName, float interval, bool forced) override {
        played = eventName;
        lastInterval = interval;
        lastForced = forced;
    }
    std::string played;
    float lastInterval = 0;
    bool lastForced = false;
};

}  // namespace

TEST(GameNames, NamesAndNumbers) {
    struct SuffixCase {
        int n;
        const char* suffix;
    };
    // Numbers ending in 1, 2 or 3 take their own suffix, as in 21 and 22, but 11, 12 and 13 take
    // TH. Zero and a negative number also give TH.
    for (auto c : {SuffixCase{0, "TH"}, {1, "ST"}, {2, "ND"}, {3, "RD"}, {4, "TH"}, {11, "TH"}, {12, "TH"},
                   {13, "TH"}, {21, "ST"}, {22, "ND"}, {101, "ST"}, {111, "ST"}, {-1, "TH"}})
        EXPECT_EQ(OrdinalSuffix(c.n), c.suffix) << c.n;

    // Two words lead to mode 0, and matching is case-sensitive: "Standard" counts as unknown and
    // gives 3. That is one past the last real mode, so GameModeName turns it into the invalid text
    // instead of reading beyond its table.
    EXPECT_EQ(ParseGameMode("single"), 0);
    EXPECT_EQ(ParseGameMode("standard"), 0);
    EXPECT_EQ(ParseGameMode("callandresponse"), 1);
    EXPECT_EQ(ParseGameMode("audiblecues"), 2);
    EXPECT_EQ(ParseGameMode("Standard"), 3);
    EXPECT_EQ(GameModeName(1), "callandresponse");
    EXPECT_EQ(GameModeName(3), "invalid game mode");
    EXPECT_EQ(GameModeName(-1), "invalid game mode");

    // Unknown words give 5, one past "expert" at 4, and DifficultyName(5) is empty. A bad word
    // therefore survives the round trip as an empty name.
    EXPECT_EQ(ParseDifficulty("expert"), 4);
    EXPECT_EQ(ParseDifficulty("Easy"), 5);
    EXPECT_EQ(DifficultyName(0), "beginner");
    EXPECT_EQ(DifficultyName(5), "");
    // Only the top level differs from the plain table: 4 reads "extreme" here, while 3 is still
    // "hard".
    EXPECT_EQ(DifficultyNameExtreme(4), "extreme");
    EXPECT_EQ(DifficultyNameExtreme(3), "hard");
    EXPECT_EQ(MissionDifficultyFromName("ultra"), 3);
    EXPECT_EQ(MissionDifficultyFromName("other"), 4);
    EXPECT_EQ(ScoreKeyForTimingMode(2), "scores_loose");
    EXPECT_EQ(ScoreKeyForTimingMode(1), "scores_medium");
    EXPECT_EQ(ScoreKeyForTimingMode(7), "scores");

    // Places count from 1 to 11; the neighbours on both sides, 0 and 12, give an empty name.
    EXPECT_EQ(PlaceName(1), "first place");
    EXPECT_EQ(PlaceName(11), "eleventh place");
    EXPECT_EQ(PlaceName(0), "");
    EXPECT_EQ(PlaceName(12), "");

    EXPECT_EQ(ZigZagSegmentCountForType(9), 4);
    EXPECT_EQ(ZigZagSegmentCountForType(4), 8);
    EXPECT_EQ(ZigZagSegmentCountForType(0), 2);

    // Bytes from 0x80 up pass unchanged.
    EXPECT_EQ(ToUpper("abc xyz 09\xe9\xff"), "ABC XYZ 09\xe9\xff");
}

TEST(GameNames, LaneColoursStayInsideTheirTables) {
    ScopedGame game;
    EXPECT_EQ(LaneColorName(0), "BLUE");    // palette 0
    EXPECT_EQ(LaneColorName(2), "YELLOW");  // palette 4
    EXPECT_EQ(LaneColorName(4), "GREY");    // palette 13
    EXPECT_EQ(LaneColorName(6), "BLUE");    // palette 6
    EXPECT_EQ(LaneColorName(-1), "");
    EXPECT_EQ(LaneColorName(7), "");
    // The name is found in two steps, from lane to palette number and from palette number to name,
    // so both need a range check. Palette 13 still gave GREY above; 14 is the first number past
    // the end.
    game->m_NoteColor[1] = 14;
    EXPECT_EQ(LaneColorName(1), "");
    game->m_NoteColor[1] = -3;
    EXPECT_EQ(LaneColorName(1), "");

    const sf::Color white(255, 255, 255, 255);
    // The palette number -3 is the one written to m_NoteColor[1] a few lines above. Where the name
    // lookup answers with an empty string, the colour lookup falls back to white.
    EXPECT_EQ(game->NoteColorForType(1), white);  // palette -3
    EXPECT_EQ(game->NoteColorForType(0), game->m_LaneColors[0]);
    // Note types are not palette numbers: type 6 takes colour 9 and type 8 takes colour 6. Types
    // outside the known range, such as 9 and -1, get white.
    EXPECT_EQ(game->NoteColorForType(6), game->m_LaneColors[9]);
    EXPECT_EQ(game->NoteColorForType(8), game->m_LaneColors[6]);
    EXPECT_EQ(game->NoteColorForType(9), white);
    EXPECT_EQ(game->NoteColorForType(-1), white);
    game->m_NoteColor[5] = 99;
    EXPECT_EQ(game->NoteColorForType(5), white);

    // The first argument lands in the lowest byte and the fourth in the highest, so 1, 2, 3, 4
    // pack to 0x04030201.
    game->SetPackedColor(1, 2, 3, 4);
    EXPECT_EQ(game->m_PackedColor.load(), 0x04030201u);
}

TEST(GameNames, SmallMaths) {
    ScopedGame game;
    // Indexed by the number of inputs, with one bit per column: 31 is columns 0 to 4, 15 is 0 to
    // 3, 6 is 1 and 2, and 16 is column 4 alone. The counts 0 and 6 at both ends give all 16 bits.
    const uint32_t masks[] = {65535, 31, 15, 22, 6, 16, 65535};
    for (int inputs = 0; inputs <= 6; ++inputs) {
        game->m_NumberOfRhythmInputs = inputs;
        EXPECT_EQ(game->ActiveColumnMask(), masks[inputs]) << inputs;
    }
    game->m_NumberOfRhythmInputs = 3;  // 22 = columns 1, 2 and 4
    EXPECT_FALSE(game->RhythmInputUsed(0));
    EXPECT_TRUE(game->RhythmInputUsed(4));
    EXPECT_TRUE(game->RhythmInputUsed(33));
    EXPECT_FALSE(game->RhythmInputUsed(-1));

    const int32_t data[] = {10, 20, 30};
    // The window starts at data[1], and the last field is the length of the whole array, not of
    // the window. At(1) reads data[2], At(2) would be index 3 and At(-2) index -1, so those two
    // give 0. A null array gives 0 as well.
    IntWindow window{data, 1, 3};
    EXPECT_EQ(window.At(0), 20);
    EXPECT_EQ(window.At(1), 30);
    EXPECT_EQ(window.At(2), 0);
    EXPECT_EQ(window.At(-2), 0);
    EXPECT_EQ((IntWindow{nullptr, 0, 3}.At(0)), 0);

    // A rotation by nothing has no axis of its own, so a fixed one, straight up, is expected with
    // the angle 0 instead of a division by zero.
    AxisAngle identity = QuatToAxisAngle(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(identity.axis, glm::vec3(0, 1, 0));
    EXPECT_EQ(identity.angle, 0.0f);
    AxisAngle quarter = QuatToAxisAngle(glm::angleAxis(1.5707963f, glm::vec3(0, 0, 1)));
    EXPECT_NEAR(quarter.angle, 1.5707963f, 1e-5);
    EXPECT_NEAR(quarter.axis.z, 1.0f, 1e-5);

    EXPECT_FLOAT_EQ(SignedPowerCurve(4.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(SignedPowerCurve(-4.0f, 2.0f), -2.0f);
    // The result falls as the input rises. From 0 to 1 it drops by 0.2; carried on at that rate,
    // -5 would give 1.641, so 0.842 shows that inputs beyond the range are held at the end of the
    // band.
    EXPECT_NEAR(MapSignedToBand(1.0f), 0.441f, 1e-6);
    EXPECT_NEAR(MapSignedToBand(-5.0f), 0.842f, 1e-6);
    EXPECT_NEAR(MapSignedToBand(0.0f), 0.641f, 1e-6);

    EXPECT_FALSE(NoteTimingWindowCheck(99, 0, 0, 1, 100, 44100, 0, 1).inside);
    EXPECT_FALSE(NoteTimingWindowCheck(200, 44100, 0, 1, 100, 44100, 0, 1).inside);
    EXPECT_FALSE(NoteTimingWindowCheck(200, 0, 0, 1, 100, 44100, 5, 1).inside);
    // 22050 is half of 44100 and 66150 is one and a half times it, both counted from the start at
    // 100. The first of the refused cases above, 99, lies one short of that start.
    auto early = NoteTimingWindowCheck(100 + 22050, 0, 0, 1, 100, 44100, 0.5f, 1);
    EXPECT_TRUE(early.inside);
    EXPECT_EQ(early.factor, 2.0f);
    auto late = NoteTimingWindowCheck(100 + 66150, 0, 0, 1, 100, 44100, 0, 1);
    EXPECT_TRUE(late.inside);
    EXPECT_EQ(late.factor, 1.0f);

    // Comparisons with NaN are false, so the two range checks would both fail if equal positions
    // led to a division by zero.
    float same = TurnSpeedFactor(0, 0, 0, 0, 0, 0);  // coincident rigs: no NaN
    EXPECT_GE(same, 0.75f);
    EXPECT_LE(same, 1.25f);
}

TEST(GameSwitches, FeatureSwitchesFollowMissionCampaignAndUnlocks) {
    ScopedGame game;
    OverrideMission mission;
    EXPECT_TRUE(game->IsHyperAllowed());  // no mission
    t_CurrentMission = &mission;

    // The modifier beats the mission's own answer: Hyper stays off although the answer is true.
    // Boost is not touched by this modifier and follows the answer.
    mission.m_Modifiers = {7};
    mission.answer = true;
    EXPECT_FALSE(game->IsHyperAllowed());
    EXPECT_TRUE(game->IsBoostAllowed());

    // Steering at mission difficulty 1 with the boost flag.
    mission.m_Modifiers.clear();
    mission.answer.reset();
    mission.m_BoostEnabled = true;
    mission.m_SteeringTutorial = true;
    game->m_UnlockedSteering = true;
    // The refusal below depends on this difficulty, so the test stops here if a new game no longer
    // starts at 1. The value is reached through a pointer.
    ASSERT_EQ(*game->CurrentMissionDifficulty(), 1);
    EXPECT_FALSE(game->IsSteeringAllowed());
    // The mission's answer lifts the refusal. It is cleared again afterwards, so that the next two
    // steps test the campaign's own settings.
    mission.answer = true;
    EXPECT_TRUE(game->IsSteeringAllowed());
    mission.answer.reset();
    // A random layout also lifts the refusal at difficulty 1. It is switched back off before the
    // difficulty goes to 2, so each exception is tested alone.
    game->m_CurrentCampaign->m_RandomLayout = true;
    EXPECT_TRUE(game->IsSteeringAllowed());
    game->m_CurrentCampaign->m_RandomLayout = false;
    game->m_CurrentCampaign->m_MissionDifficulty = 2;
    EXPECT_TRUE(game->IsSteeringAllowed());
    // With the unlock and the tutorial both gone, nothing grants steering any more, even at a
    // difficulty that would allow it.
    game->m_UnlockedSteering = false;
    mission.m_SteeringTutorial = false;
    EXPECT_FALSE(game->IsSteeringAllowed());

    // The mission's answer is still empty here, so the unlock decides: Hyper is off without the
    // tutorial and comes back once m_UnlockedHyper is set.
    mission.m_HyperTutorial = false;
    EXPECT_FALSE(game->IsHyperAllowed());
    game->m_UnlockedHyper = true;
    EXPECT_TRUE(game->IsHyperAllowed());
}

TEST(GameSwitches, HandicapAndModes) {
    ScopedGame game;
    EXPECT_FLOAT_EQ(game->HandicapFactor(false), 0.1f);  // moderate timing
    game->m_AccessibleTimingMode = true;
    game->m_NumberOfRhythmInputs = 5;
    game->m_FlatTrackEnabled = true;
    game->m_GameSpeed = 0.5;
    game->m_HoldsDisabled = game->m_DisableSimultaneousNotes = game->m_ReducedNoteFrequency = true;
    EXPECT_FLOAT_EQ(game->HandicapFactor(true), 1.0f);
    game->m_NumberOfRhythmInputs = 0;
    game->m_FlatTrackEnabled = false;
    game->m_GameSpeed = 1.0;
    EXPECT_FLOAT_EQ(game->HandicapFactor(false), 0.25f);
    // Nothing changes between this call and the one above it, so the argument alone accounts for
    // the step from 0.25 to 0.5.
    EXPECT_FLOAT_EQ(game->HandicapFactor(true), 0.5f);

    // Mode 2 is "audiblecues". With visible cues chosen for the second player, index 1 is treated
    // as mode 0 while index 0 keeps the game's mode.
    game->m_GameMode = 2;
    game->m_Player2UsesVisibleCues = true;
    EXPECT_EQ(game->GameModeForPlayer(0), 2);
    EXPECT_EQ(game->GameModeForPlayer(1), 0);
    EXPECT_TRUE(game->UsesAudibleCues(0));
    EXPECT_FALSE(game->UsesAudibleCues(1));
    game->m_NumPlayers = 2;
    EXPECT_TRUE(game->IsPlayerTwoDevice(1));
    EXPECT_FALSE(game->IsPlayerTwoDevice(0));

    EXPECT_FALSE(game->IsShopAvailable());
    EXPECT_FALSE(game->ArePassiveItemsAvailable());
    EXPECT_FALSE(game->UsesHardHealthBar());
    game->m_CurrentCampaign->m_HardHealthBar = true;
    EXPECT_TRUE(game->UsesHardHealthBar());
}

TEST(GameSwitches, RestartRulesOfCoursesAndSpecialEvents) {
    ScopedGame game;
    SongData first, second;
    Course course;
    EXPECT_EQ(game->CanRestartWithReason(), (std::pair<bool, std::string>{true, ""}));

    game->m_CurrentCourse = &course;
    // A ranking course refuses from the start, even before it has any songs.
    course.m_Ranking = true;
    EXPECT_EQ(game->CanRestartWithReason(), (std::pair<bool, std::string>{false, "Can't restart a ranking course."}));
    EXPECT_FALSE(game->CanRestart());

    course.m_Ranking = false;
    EXPECT_EQ(game->CanRestartWithReason(), (std::pair<bool, std::string>{true, ""}));  // no songs
    course.m_Songs = {{&first, 1}, {&second, 1}};
    EXPECT_TRUE(game->CanRestartWithReason().first);
    // The two songs alone were no obstacle at index 0; being at the second one is. The two queries
    // differ here: CanRestartWithReason refuses, while CanRestart still says yes.
    game->m_CourseSongIndex = 1;
    EXPECT_EQ(game->CanRestartWithReason(),
              (std::pair<bool, std::string>{false, "Can't restart a sequence that is underway."}));
    EXPECT_TRUE(game->CanRestart());

    // The event without an opinion is passed over, and the later true does not undo the false
    // before it.
    game->m_SpecialEvents.push_back(std::make_shared<RestartEvent>(std::nullopt));
    game->m_SpecialEvents.push_back(std::make_shared<RestartEvent>(false));
    game->m_SpecialEvents.push_back(std::make_shared<RestartEvent>(true));
    // Without a course, the refusal checked next can only come from the events, which give the
    // general reason text.
    game->m_CurrentCourse = nullptr;
    EXPECT_EQ(game->CanRestartWithReason(), (std::pair<bool, std::string>{false, "can't restart"}));
    EXPECT_FALSE(game->CanRestart());
}

TEST(GameSwitches, IntroSkip) {
    ScopedGame game;
    OverrideMission mission;
    // Puts the first note ten seconds into the song. A lead of 3.5 seconds fits before it, while a
    // lead of 10 leaves nothing to skip and is refused.
    game->m_FirstNoteSample = 44100 * 10;
    game->m_SongTime = 0;
    EXPECT_TRUE(game->CanSkipIntro(3.5f));
    EXPECT_FALSE(game->CanSkipIntro(10.0f));
    game->m_Paused = true;
    EXPECT_FALSE(game->CanSkipIntro(3.5f));
    game->m_Paused = false;
    // From here the mission has a say as well: the same call that passed a moment ago fails until
    // the mission agrees to the skip.
    t_CurrentMission = &mission;
    EXPECT_FALSE(game->CanSkipIntro(3.5f));
    mission.skip = true;
    EXPECT_TRUE(game->CanSkipIntro(3.5f));
}

TEST(GameEditors, SwitchingEditorsNarratesAndAsksForRegeneration) {
    ScopedGame game;
    game->Initialize(nullptr);
    RecordingNarrator narrator;
    game->m_Narration = 1;

    game->SetCurrentEditor(nullptr);  // none before: nothing said
    EXPECT_TRUE(narrator.requests.empty());
    // Cleared so that the next checks show which step sets it: opening an editor leaves it false,
    // and leaving one turns it on.
    game->m_RegenerateCommandsOnUnpause = false;

    game->SetCurrentEditor(game->m_SongEditor.get());
    EXPECT_EQ(game->Editing(), 1);
    EXPECT_TRUE(game->IsInEditor());
    // Opening an editor is enough to make the run ineligible for a score.
    EXPECT_FALSE(game->m_ScoreEligible);
    EXPECT_FALSE(game->m_RegenerateCommandsOnUnpause);
    game->SetCurrentEditor(nullptr);
    EXPECT_EQ(game->Editing(), 0);
    EXPECT_TRUE(game->m_RegenerateCommandsOnUnpause);
    // The whole list is compared, so an extra or repeated announcement fails too. The first call
    // with no editor before it added nothing.
    EXPECT_EQ(narrator.requests, (std::vector<NarrationRequest>{{"song editor", true, false},
                                                                {"editor exited", true, false}}));
    EXPECT_FALSE(game->IsInEditor());
    // The global flag alone counts as being in an editor, even with no current one. It outlives
    // this test's game, so it is put back for the tests that follow.
    g_EditorOpen = true;
    EXPECT_TRUE(game->IsInEditor());
    g_EditorOpen = false;
}

TEST(GameAccessors, CampaignDialogSongsAndAnnouncers) {
    ScopedGame game;
    *game->CurrentCampaignCredits() = 75;
    // The accessor returns a pointer into the current campaign, so the value written through it
    // shows up in the campaign itself.
    EXPECT_EQ(game->m_CurrentCampaign->m_Credits, 75);
    EXPECT_EQ(*game->CurrentRigTier(), -1);
    game->m_SelectedRig[1] = 3;
    // The entry is chosen by player and by that player's selected rig. Comparing addresses shows
    // that callers get the stored entry and not a copy. Index 2 is past the last player and gives
    // null.
    EXPECT_EQ(game->PlayerSlotEntry(1), &game->m_RigCustomization[1][3]);
    EXPECT_EQ(game->PlayerSlotEntry(2), nullptr);

    // Nothing has been loaded yet, and a lookup that finds nothing answers with a JSON null, so
    // callers have to test for it.
    EXPECT_TRUE(game->FindMissionDialog("m1").is_null());
    (*game->m_DialogData)["Default"] = nlohmann::json::parse(
        R"({"missions": [3, {"name": 5}, {"name": "m1", "lines": [1]}, {"name": "m1", "lines": [2]}]})");
    // The list holds a bare number and an entry whose name is not a string; both must be passed
    // over without an exception. Two entries are called "m1", and the first one wins.
    EXPECT_EQ(game->FindMissionDialog("m1")["lines"][0], 1);
    EXPECT_TRUE(game->FindMissionDialog("m2").is_null());
    (*game->m_DialogData)["Default"] = nlohmann::json::parse(R"({"missions": {"name": "m1"}})");
    // Here "missions" is an object instead of a list, which counts as having no dialog, although
    // the name inside it would match.
    EXPECT_TRUE(game->FindMissionDialog("m1").is_null());

    // The list owns the songs, so a and b are valid only until ClearSongLibrary. The two share a
    // name but not a key: the search by name gives the first in the list, and the key is needed to
    // reach the second.
    auto* a = g_SongList.emplace_back(std::make_unique<SongData>()).get();
    a->m_Key = "alpha";
    a->m_Name = "Alpha Song";
    auto* b = g_SongList.emplace_back(std::make_unique<SongData>()).get();
    b->m_Key = "beta";
    b->m_Name = "Alpha Song";
    EXPECT_EQ(FindSongByKey("beta"), b);
    EXPECT_EQ(FindSongByName("Alpha Song"), a);
    EXPECT_EQ(FindSongByKey("gamma"), nullptr);
    ClearSongLibrary();
    EXPECT_TRUE(g_SongList.empty());

    game->PlayAnnouncerEventForced("welcome", 1.0f);  // no announcer set: nothing
    auto announcer = std::make_unique<RecordingAnnouncer>("Second");
    // Taken before the announcer moves into the global map, which owns it from then on; the
    // pointer must not be used after the map is cleared below.
    RecordingAnnouncer* second = announcer.get();
    g_Announcers["Second"] = std::move(announcer);
    g_Announcers["First"] = std::make_unique<Announcer>("First");
    game->m_GameAnnouncer = "Second";
    game->m_GameAnnouncerSet = true;
    // Fills in the menu announcer, which was not chosen, and leaves the game announcer alone
    // because m_GameAnnouncerSet marks it as chosen.
    game->SelectDefaultAnnouncers();
    EXPECT_EQ(game->m_MenuAnnouncer, "First");
    EXPECT_EQ(game->m_GameAnnouncer, "Second");
    // Both announcer names are now "Second", so the recording announcer gets the forced event
    // whichever of the two is asked.
    game->m_MenuAnnouncer = "Second";
    game->PlayAnnouncerEventForced("welcome", 2.0f);
    EXPECT_EQ(second->played, "welcome");
    EXPECT_TRUE(second->lastForced);
    g_Announcers.clear();
}

TEST(GameClockHelpers, TweensAndTheHighlightFade) {
    // The clock and its guard come before the game, so the game is created at the fake time and
    // destroyed before the real clock returns. Game time counts from that creation, which is why
    // it reads 10000 ms after the step below and not 11000.
    platform::FakeClock clock(1'000'000);
    platform::ScopedClockSource guard(&clock);
    ScopedGame game;
    clock.AdvanceMs(10'000);  // the game clock reads 10000 ms

    // A start time of 0 means that no tween is running. Taken as a real time it would lie ten
    // seconds back, and the tween would be finished at 10.
    EXPECT_FLOAT_EQ(TweenLinear(0, 10, 0, 1, 1), 0);        // not started
    EXPECT_FLOAT_EQ(TweenLinear(0, 10, 20'000, 1, 1), 0);   // starts later
    EXPECT_FLOAT_EQ(TweenLinear(0, 10, 9'500, 1, 1), 5);    // halfway
    EXPECT_FLOAT_EQ(TweenLinear(0, 10, 9'000, 1, 1), 10);   // done
    EXPECT_FLOAT_EQ(TweenPower(0, 10, 9'500, 1, 2), 7.5f);  // 1 - 0.5^2
    // Ping-pong: back to a more than d seconds after the second start.
    EXPECT_FLOAT_EQ(TweenPingPong(0, 10, 9'000, 8'000, 1, 1), 0);
    // The way back started 500 ms ago and takes one second, so the value is halfway from 10 to 0.
    // In the next case the second start is still to come, and the finished way out holds 10.
    EXPECT_FLOAT_EQ(TweenPingPong(0, 10, 9'000, 9'500, 1, 1), 5);
    EXPECT_FLOAT_EQ(TweenPingPong(0, 10, 9'000, 11'000, 1, 1), 10);

    game->m_HighlightPreviousColor = sf::Color(200, 100, 0, 255);
    game->m_HighlightNewColor = sf::Color(0, 100, 200, 255);
    game->m_HighlightFadeStartMs = 9'750;  // 250 ms ago
    // 250 ms is half of the fade: halfway between (200, 100, 0) and (0, 100, 200) is (100, 100,
    // 100), and the returned colour is half as bright, (50, 50, 50). Alpha is not halved.
    EXPECT_EQ(game->FadedHighlightColor(), sf::Color(50, 50, 50, 255));
    game->m_HighlightFadeStartMs = 9'000;
    EXPECT_EQ(game->FadedHighlightColor(), sf::Color(0, 50, 100, 255));
    game->m_HighlightFadeStartMs = 12'000;  // not started yet: the previous colour
    EXPECT_EQ(game->FadedHighlightColor(), sf::Color(100, 50, 0, 255));
}

// Screens start fades on the main thread while the render thread reads the
// colour for the waveform background; run under the thread sanitizer.
TEST(GameClockHelpers, AHighlightFadeStartsWhileFramesReadTheColour) {
    // The reader ignores the colours it gets; what counts is that it touches the fade's fields
    // while the main thread writes them.
    ScopedGame game;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread frames([&] {
        while (!done.load()) {
            (void)game->FadedHighlightColor();
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Fades go on starting until frames have read beside them: a reader that
    // only starts after the last fade would see nothing to race with.
    int i = 0;
    // Runs for at least 2000 fades and goes on until 100 reads have happened, so both threads have
    // really overlapped.
    for (; i < 2000 || reads.load(std::memory_order_relaxed) < 100; ++i)
        game->StartHighlightFade(sf::Color(static_cast<uint8_t>(i), 0, 0, 255), game->GetClockMilliseconds(), i % 2 == 0);
    done = true;
    frames.join();
    // Read after the join, when no other thread is left. The red value keeps the low eight bits of
    // the counter: if the loop stops at i = 2000, the last fade used 1999, which is 207.
    EXPECT_EQ(game->m_HighlightNewColor, sf::Color(static_cast<uint8_t>(i - 1), 0, 0, 255));
}

TEST(GameHelpersTest, ScrollSpeedAndPaceCar) {
    ScopedGame game;
    Car car;
    car.m_RigLevel = 2;
    EXPECT_FLOAT_EQ(NoteScrollSpeedFor(car), 4.0f);
    car.m_ViewValue = 280.0f;
    EXPECT_FLOAT_EQ(NoteScrollSpeedFor(car), 0.9f);
    MissionNode mission;
    // The mission's flag switches the fixed speed on, and its value comes from the game. It
    // replaces the speed worked out from the car, whose level and view value are still set.
    mission.m_FixedScrollSpeed = true;
    game->m_FixedScrollSpeed = 3.25f;
    t_CurrentMission = &mission;
    EXPECT_FLOAT_EQ(NoteScrollSpeedFor(car), 3.25f);

    Course course;
    EXPECT_FALSE(game->PaceCarBeatPlayers());
    game->m_CurrentCourse = &course;
    game->m_RaceMode = 2;
    // In a course with race mode 2, having no pace car at all counts as beaten; without a course
    // the answer was false.
    EXPECT_TRUE(game->PaceCarBeatPlayers());  // no pace car
    Car pace;
    pace.m_IsPaceCar = true;
    // The list holds plain pointers, so the game does not copy the car, and the changes made to
    // pace below are seen at once.
    game->m_ComputerCars = {&pace};
    game->m_PlayerCars[0].m_Finished = true;
    game->m_PlayerCars[0].m_FinishStamp = 100;
    EXPECT_FALSE(game->PaceCarBeatPlayers());  // the pace car has not finished
    pace.m_Finished = true;
    // The smaller stamp finished first: 90 against the player's 100 means the pace car won, while
    // 110 further down means the player did.
    pace.m_FinishStamp = 90;
    EXPECT_TRUE(game->PaceCarBeatPlayers());
    pace.m_FinishStamp = 110;
    EXPECT_FALSE(game->PaceCarBeatPlayers());
    // The game destroys its computer rigs; this one lives on the stack.
    game->m_ComputerCars.clear();
}

// The campaign chooser makes a campaign current on the main thread while the
// render thread draws the credits counter and the backgrounds from the current
// campaign: it reads one campaign or the other, each whole.
TEST(GameAccessors, TheRenderThreadReadsTheCurrentCampaignWhileTheMainThreadSwitchesIt) {
    ScopedGame game;
    Campaign* first = game->m_CurrentCampaign;
    first->m_Credits = 10;
    first->m_ProgressRead = true;
    // Added before the reader starts, because growing the vector while the other thread walks
    // through it would invalidate its iteration.
    Campaign* second = game->m_Campaigns.emplace_back(std::make_unique<Campaign>()).get();
    second->m_Credits = 20;
    second->m_ProgressRead = true;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::atomic<int> active{0};
    std::thread render([&] {
        // Goes on until 20 reads are done even if the switching is already over, so a thread that
        // starts late still does its checks.
        while (!stop.load() || reads.load() < 20) {
            const int32_t* credits = game->CurrentCampaignCredits();
            // The two credits are the only values that a whole campaign can show; a null pointer
            // or another number means that the switch was seen half done. It is counted here and
            // checked once after the join.
            if (!credits || (*credits != 10 && *credits != 20)) wrong.fetch_add(1);
            for (const auto& campaign : game->m_Campaigns) active.fetch_add(campaign->m_Active ? 1 : 0);
            reads.fetch_add(1);
        }
    });
    // Odd steps choose the first campaign and even ones the second, so the last step, 999, leaves
    // the first one current.
    for (int i = 0; i < 1000; ++i) game->SetCurrentCampaign(i % 2 ? first : second);
    stop = true;
    render.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(game->m_CurrentCampaign, first);
    EXPECT_TRUE(first->m_Active);
    // Making a campaign current marks it active, and switching away does not take the mark back,
    // so both end up active.
    EXPECT_TRUE(second->m_Active);
}
