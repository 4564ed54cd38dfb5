// The objectives judged on the race's result and on the note judgement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign/MissionFile.h"
#include "campaign/MissionNode.h"
#include "campaign/requirements/AccuracyRequirement.h"
#include "campaign/requirements/ComboRequirement.h"
#include "campaign/requirements/DamageTakenRequirement.h"
#include "campaign/requirements/MissFewerThanRequirement.h"
#include "campaign/requirements/PaceCarRaceRequirement.h"
#include "campaign/requirements/PlaceRequirement.h"
#include "campaign/requirements/StatPointsRequirement.h"
#include "campaign/requirements/TimeRequirement.h"
#include "core/CoreTestSupport.h"
#include "core/Game.h"
#include "library/RecordingCanvas.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "song/Song.h"
#include "ui/RecordingNarrator.h"

using json = nlohmann::json;

namespace {

// Song lengths whose bronze limit at rating 0 is 120 s and 125 s.
constexpr int64_t kBronze120 = 6226000;
// At 44100 samples per second the two songs last about 141.18 s and 147.07 s, so the bronze limit
// is about 0.85 of the length. The products, 120.002 and 125.014, lie just above a whole second,
// and rounding down leaves 120 and 125.
constexpr int64_t kBronze125 = 6486000;

// Builds a mission, a song and a player rig that the objectives read directly. The tests write
// tallies, finish times and clocks by hand and then call Evaluate, so no race is simulated. In the
// expected states 2, 1 and 0 stand for gold, silver and bronze, and a negative state means no
// medal.
class ResultObjectivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In role 1 an evaluation may speak through the narrator; the pace test switches to role 3
        // to check the silent kind.
        t_ThreadRole = 1;
        m_Song.m_ButtonCount[2] = 200;
        m_Mission.m_Song = &m_Song;
        // Matches the index filled in m_ButtonCount above, so an objective of tier 1, the default
        // in Made, finds 200 notes to derive a miss count from.
        m_Mission.m_SongDifficulty[1] = 2;
        m_Mission.m_DifficultyRating = 0.0f;
        t_CurrentMission = &m_Mission;
        t_CurrentSong = &m_CurrentSong;
        m_Game->m_Narration = 1;
        // At a rate of 44100 race time equals song time, so 121 s into the song is also 121 s into
        // the race. The pace test changes the rate to move the predicted finish.
        Rig().SetRaceClock(0, 44100, 0);
    }
    // The globals point at members of this fixture, so they are cleared before those members are
    // destroyed.
    void TearDown() override {
        t_CurrentMission = nullptr;
        t_CurrentSong = nullptr;
        t_ThreadRole = 0;
    }
    Car& Rig() { return m_Game->m_PlayerRigs[0]; }
    // Kind must be the class that Create builds for the object's "type", because the downcast is
    // not checked. The tier is set before Init so that it is in place when Init works out defaults
    // that depend on it.
    template <class Kind>
    std::unique_ptr<Kind> Made(const json& object, int tier = 1) {
        std::unique_ptr<MissionRequirement> made = MissionRequirement::Create(object);
        made->m_Tier = tier;
        made->Init(m_Mission, object);
        return std::unique_ptr<Kind>(static_cast<Kind*>(made.release()));
    }
    // Finish times are kept in samples. Rounding to the nearest one keeps a limit exact: 115.5 s
    // becomes 5093550 samples, which still counts as silver.
    void Finish(double seconds) {
        Rig().m_Finished = true;
        Rig().m_FinishRaceTime = static_cast<int64_t>(std::llround(seconds * 44100.0));
    }
    // Tallies that give exactly sync / notes.
    void Accuracy(int sync, int notes) {
        Rig().m_Judgements.m_Notes = notes;
        Rig().m_Judgements.m_Sync = sync;
    }

    ScopedGame m_Game;
    SongData m_Song;
    // Declared after m_Song, whose address it takes, so it is built later and destroyed earlier.
    Song m_CurrentSong{&m_Song};
    MissionNode m_Mission;
};

std::vector<std::string> Texts(const RecordingNarrator& narrator) {
    std::vector<std::string> texts;
    for (const NarrationRequest& request : narrator.requests) texts.push_back(request.text);
    return texts;
}

}  // namespace

TEST_F(ResultObjectivesTest, TimeLimitsLabelsAndTheFinish) {
    m_Song.m_LengthSamples = kBronze120;
    auto time = Made<TimeRequirement>({{"type", "time"}});
    EXPECT_EQ(time->m_Limits[0], 120.0f);
    // Silver lies midway between the other two limits: (120 + 111) / 2 = 115.5.
    EXPECT_EQ(time->m_Limits[1], 115.5f);
    EXPECT_EQ(time->m_Limits[2], 111.0f);
    EXPECT_EQ(time->Description(), "FINISH WITHIN THE TIME LIMIT");
    RecordingCanvas canvas;
    // The return value is the height used: three medal rows of 0.0204 each.
    EXPECT_FLOAT_EQ(time->DrawProgress(0.1f, 0.2f, Rig()), 0.0612f);
    const auto texts = canvas.Of(RecordingCanvas::Piece::Text);
    const auto medals = canvas.Of(RecordingCanvas::Piece::Medal);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(medals.size(), 3u);
    // Rows run from gold down to bronze, the reverse of m_Limits. The labels drop the fraction, so
    // the silver limit of 115.5 s reads 1'55.
    const char* labels[] = {"1'51\n", "1'55\n", "2'00\n"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text, labels[i]);
        EXPECT_FLOAT_EQ(texts[i].rect.x, 0.117f);
        EXPECT_FLOAT_EQ(texts[i].rect.y, 0.2f + 0.0204f * static_cast<float>(i));
        EXPECT_EQ(medals[i].kind2, 2 - i);
        EXPECT_EQ(medals[i].mode, 1);
        EXPECT_FLOAT_EQ(medals[i].rect.y, texts[i].rect.y);
    }
    // Limits are inclusive: 111.0 s is still gold, while 111.01 s is already silver. Finishing
    // past bronze gives -1 here, not the -2 of a race that is still running past the limit.
    const struct {
        double seconds;
        int state;
    } finishes[] = {{111.0, 2}, {111.01, 1}, {115.5, 1}, {120.0, 0}, {120.5, -1}};
    for (const auto& c : finishes) {
        Finish(c.seconds);
        EXPECT_EQ(time->Evaluate(Rig()), c.state) << c.seconds;
    }
}

TEST_F(ResultObjectivesTest, TimeTextsWithAndWithoutMedals) {
    m_Song.m_LengthSamples = kBronze125;
    EXPECT_EQ(Made<TimeRequirement>({{"type", "time"}})->TitleText(), "FINISH WITHIN 2 minutes 05 seconds. ");
    // Without medals the bronze limit is the sole one: meeting it gives the full state 2, and
    // there are no medal rows to draw, so the height is 0.
    auto plain = Made<TimeRequirement>({{"type", "time"}, {"medals", false}});
    EXPECT_EQ(plain->Description(), "FINISH WITHIN 2'05");
    RecordingCanvas canvas;
    EXPECT_EQ(plain->DrawProgress(0.0f, 0.0f, Rig()), 0.0f);
    EXPECT_TRUE(canvas.pieces.empty());
    Finish(125.0);
    EXPECT_EQ(plain->Evaluate(Rig()), 2);
    Finish(125.5);
    EXPECT_EQ(plain->Evaluate(Rig()), -1);
}

TEST_F(ResultObjectivesTest, TimeLimitsWaitForTheSongAndSaturate) {
    // No song: no limits and no text.
    m_Mission.m_Song = nullptr;
    auto none = Made<TimeRequirement>({{"type", "time"}});
    EXPECT_EQ(none->m_Limits[0], 0.0f);
    EXPECT_EQ(none->Description(), "");
    m_Mission.m_Song = &m_Song;
    // The length comes with the song's first load.
    auto later = Made<TimeRequirement>({{"type", "time"}, {"timeAdjustment", 2}});
    EXPECT_EQ(later->m_Limits[0], 0.0f);
    m_Song.m_LengthSamples = kBronze120;
    // The limits are worked out again here from the mission's song, so null song and track
    // arguments are enough. The adjustment multiplies the limit: 2 x 120 = 240.
    later->SetUpTrack(nullptr, nullptr, &m_Mission);
    EXPECT_EQ(later->m_Limits[0], 240.0f);
    // A product of about 1.2e40 does not fit a float and is clamped to the largest one. The limit
    // is rounded down, not toward zero, so -120.002 becomes -121.
    const struct {
        double adjustment;
        float bronze;
    } cases[] = {{1.0e38, std::numeric_limits<float>::max()}, {-1.0e38, -std::numeric_limits<float>::max()},
                 {0.5, 60.0f}, {-1.0, -121.0f}};
    for (const auto& c : cases) {
        auto time = Made<TimeRequirement>({{"type", "time"}, {"timeAdjustment", c.adjustment}});
        EXPECT_EQ(time->m_Limits[0], c.bronze) << c.adjustment;
        // Clamped and negative limits must still format: the title may not come out empty, and all
        // three medal labels are drawn.
        EXPECT_FALSE(time->TitleText().empty());
        RecordingCanvas canvas;
        time->DrawProgress(0.0f, 0.0f, Rig());
        EXPECT_EQ(canvas.Of(RecordingCanvas::Piece::Text).size(), 3u);
    }
}

TEST_F(ResultObjectivesTest, TimeRacingFailsPastBronzeAndSpeaksThePaceOnChange) {
    m_Song.m_LengthSamples = kBronze120;
    m_Game->m_SongEndSample = kBronze120;
    auto time = Made<TimeRequirement>({{"type", "time"}});
    RecordingNarrator narrator;
    // One second past the bronze limit no medal can be reached any more, so the objective fails
    // before the rig has finished.
    m_Game->m_SongTime = 44100 * 121;
    EXPECT_EQ(time->Evaluate(Rig()), -2);
    narrator.requests.clear();
    // The clock's rate places the predicted finish (song length x rate) at s seconds.
    const struct {
        bool bounty;
        double s;
        const char* text;
    } cases[] = {{true, 150.0, "you are behind"}, {true, 118.0, "bronze medal pace"}, {true, 113.0, "silver medal pace"},
                 {true, 100.0, "gold medal pace"}, {false, 150.0, "you are behind"}, {false, 100.0, "gold medal pace"}};
    for (const auto& c : cases) {
        m_Mission.m_BountyForEachMedal = c.bounty;
        // Resetting the last announced pace makes the next one count as a change, even "you are
        // behind".
        Rig().m_LastAnnouncedPace = -2;
        // For s = 118 the rate is about 36860, and 6226000 x 36860 / 44100 / 44100 gives 118 s
        // again. That lies between silver's 115.5 and bronze's 120, hence the bronze pace.
        Rig().SetRaceClock(0, std::llround(c.s * 44100.0 * 44100.0 / kBronze120), 0);
        m_Game->m_SongTime = 44100 * 30;
        narrator.requests.clear();
        EXPECT_EQ(time->Evaluate(Rig()), 0);
        // The second call finds the same pace and must stay silent, which is why a single text is
        // expected below.
        EXPECT_EQ(time->Evaluate(Rig()), 0);
        EXPECT_EQ(Texts(narrator), std::vector<std::string>{c.text}) << c.s;
    }
    // The render thread's evaluation only computes; the HUD's flag answers.
    Rig().m_LastAnnouncedPace = -2;
    Rig().m_BehindPace = true;
    narrator.requests.clear();
    t_ThreadRole = 3;
    m_Game->m_StoredSongPosition = 44100 * 30;
    m_Game->m_Paused = true;
    // The clock still predicts 100 s, a gold pace, so the -1 comes from m_BehindPace and not from
    // a fresh verdict on the pace.
    EXPECT_EQ(time->Evaluate(Rig()), -1);
    EXPECT_TRUE(narrator.requests.empty());
    m_Game->m_Paused = false;
}

TEST_F(ResultObjectivesTest, PlacesRankedAndPaceCar) {
    auto place = Made<PlaceRequirement>({{"type", "place"}, {"place", 3}});
    EXPECT_EQ(place->Evaluate(Rig()), -1);
    Rig().m_Finished = true;
    // With "place" at 3, third place is bronze and the two places ahead of it are silver and gold.
    // Fourth fails for good, while an unfinished race above gives just -1.
    const int states[] = {2, 1, 0, -2};
    for (int p = 1; p <= 4; ++p) {
        Rig().m_FinalPlace = p;
        EXPECT_EQ(place->Evaluate(Rig()), states[p - 1]) << p;
    }
    // Place 0 means the rig has no place. The spoken ordinals end at eleventh, and a place beyond
    // them yields an empty text.
    Rig().m_FinalPlace = 0;
    EXPECT_EQ(place->ResultText(Rig()), "did not finish. ");
    Rig().m_FinalPlace = 11;
    EXPECT_EQ(place->ResultText(Rig()), "finished in eleventh place. ");
    Rig().m_FinalPlace = 12;
    EXPECT_EQ(place->ResultText(Rig()), "");
    EXPECT_EQ(Made<PlaceRequirement>({{"type", "place"}, {"place", 7}})->Description(), "Finish in place: 7");
    auto ranked = MissionRequirement::Create({{"type", "rankedRace"}});
    const int rankedStates[] = {2, 1, 0, -2};
    for (int p = 1; p <= 4; ++p) {
        Rig().m_FinalPlace = p;
        EXPECT_EQ(ranked->Evaluate(Rig()), rankedStates[p - 1]);
    }
    // No pace car in the race: never more than -1.
    auto pace = MissionRequirement::Create({{"type", "PaceCarRace"}});
    EXPECT_EQ(pace->Evaluate(Rig()), -1);
    Rig().m_Finished = false;
    EXPECT_EQ(pace->Evaluate(Rig()), -1);
}

TEST_F(ResultObjectivesTest, ADeathRaceWrecksTheRivalsOrThePlayer) {
    Car rival;
    // The game holds a bare pointer to this local car, so the list is emptied at the end of the
    // test, before the car goes out of scope.
    m_Game->m_ComputerCars = {&rival};
    auto death = Made<PlaceRequirement>({{"type", "place"}, {"deathRace", true}});
    Rig().m_Health = 50.0f;
    // Update acts on whoever finishes first. With nobody finished it changes nothing; a finished
    // rival costs the player all health, and a finished player wrecks the rival.
    death->Update(Rig(), 0);
    EXPECT_EQ(Rig().m_Health, 50.0f);
    rival.m_Finished = true;
    death->Update(Rig(), 0);
    EXPECT_EQ(Rig().m_Health, -100.0f);
    Rig().m_Health = 50.0f;
    rival.m_Finished = false;
    Rig().m_Finished = true;
    death->Update(Rig(), 0);
    EXPECT_TRUE(rival.m_Wrecked);
    m_Game->m_ComputerCars.clear();
}

TEST_F(ResultObjectivesTest, AccuracyMedalsNarrationAndResult) {
    RecordingNarrator narrator;
    auto accuracy = Made<AccuracyRequirement>({{"type", "accuracy"}, {"accuracy", 90}});
    EXPECT_EQ(accuracy->m_Silver, 92);
    EXPECT_EQ(accuracy->m_Gold, 95);
    EXPECT_TRUE(m_Mission.m_HasAccuracyRequirement);
    Accuracy(9, 10);
    EXPECT_EQ(accuracy->Evaluate(Rig()), 0);
    EXPECT_EQ(accuracy->Evaluate(Rig()), 0);
    // 96% passes the gold mark of 95 straight from bronze, so silver is skipped in the narration.
    // The repeated evaluation at 90% above adds no second "bronze medal".
    Accuracy(96, 100);
    EXPECT_EQ(accuracy->Evaluate(Rig()), 2);
    EXPECT_EQ(Texts(narrator), (std::vector<std::string>{"bronze medal", "gold medal"}));
    // 89.99% is not rounded up to 90. While racing the accuracy can still recover, so the state is
    // -1; after the finish the same tally is final and gives -2.
    Accuracy(8999, 10000);
    EXPECT_EQ(accuracy->Evaluate(Rig()), -1);
    Rig().m_Finished = true;
    EXPECT_EQ(accuracy->Evaluate(Rig()), -2);
    Accuracy(373, 400);
    EXPECT_EQ(accuracy->ResultText(Rig()), "scored 93.25% accuracy. ");
    // The accuracy meter: a / (bronze / 100); then the three medal labels.
    RecordingCanvas canvas;
    Rig().m_Finished = false;
    // The meter shows progress toward bronze: 0.45 / (90 / 100) = 0.5.
    Accuracy(45, 100);
    EXPECT_FLOAT_EQ(accuracy->DrawProgress(0.0f, 0.0f, Rig()), 0.0612f);
    EXPECT_FLOAT_EQ(m_Game->m_RequirementMeters[0].m_Value, 0.5f);
    EXPECT_EQ(canvas.Of(RecordingCanvas::Piece::Medal).size(), 3u);
    // A bonus objective: gold at bronze or above, no labels.
    m_Mission.m_HasAccuracyRequirement = false;
    auto bonus = MissionRequirement::Create({{"type", "accuracy"}, {"accuracy", 90}});
    // Set before Init, because an optional objective must not mark the mission as having an
    // accuracy requirement. The flag was cleared above so that this shows.
    bonus->m_Optional = true;
    bonus->Init(m_Mission, {{"accuracy", 90}});
    EXPECT_FALSE(m_Mission.m_HasAccuracyRequirement);
    Accuracy(9, 10);
    EXPECT_EQ(bonus->Evaluate(Rig()), 2);
    canvas.Clear();
    EXPECT_EQ(bonus->DrawMedals(0.0f, 0.0f, Rig()), 0.0f);
    EXPECT_TRUE(canvas.pieces.empty());
}

TEST_F(ResultObjectivesTest, AMissionWithoutARatingTakesRatingZero) {
    // As missions.json reads it: the absent rating is the lowest float.
    MissionNode mission;
    ReadMissionKeys(mission, {{"name", "NoRating"},
                              {"standardrequirements", {{{"type", "accuracy"}}, {{"type", "missFewerThan"}}}},
                              {"challengerequirements", {{{"type", "accuracy"}}}}});
    // The first index of m_Requirements is the tier: 1 for the standard list and 2 for the
    // challenge list. Entries keep their order in the file, so the casts rely on accuracy standing
    // first.
    auto& standard = static_cast<AccuracyRequirement&>(*mission.m_Requirements[1][0]);
    auto& challenge = static_cast<AccuracyRequirement&>(*mission.m_Requirements[2][0]);
    EXPECT_EQ(standard.m_Bronze, 85);
    EXPECT_EQ(challenge.m_Bronze, 87);
    // The miss count's rival formulas read the same 0.
    EXPECT_EQ(mission.m_DifficultyRating, 0.0f);
    mission.m_Song = &m_Song;
    m_Song.m_ButtonCount[0] = 200;
    auto& misses = static_cast<MissFewerThanRequirement&>(*mission.m_Requirements[1][1]);
    // The song was attached after the keys were read, so the count is derived here, from its 200
    // notes; the fraction is cut off.
    misses.InitDefaults(mission);
    EXPECT_EQ(misses.m_Count, static_cast<int32_t>(200.0f * RivalMissChance(0.575f)));
    // Set directly, the lowest and non-finite ratings count as 0 too, and a
    // huge one saturates.
    const struct {
        float rating;
        int bronze;
    } cases[] = {{std::numeric_limits<float>::lowest(), 85}, {std::numeric_limits<float>::infinity(), 85},
                 {std::nanf(""), 85}, {1.0e30f, std::numeric_limits<int32_t>::max()},
                 {-1.0e30f, std::numeric_limits<int32_t>::min()}};
    // The lowest float marks an absent rating and so counts as 0. A rating of -1.0e30 is a real
    // value, however extreme, and drives the bronze mark to the int32 minimum.
    for (const auto& c : cases) {
        m_Mission.m_DifficultyRating = c.rating;
        auto accuracy = Made<AccuracyRequirement>({{"type", "accuracy"}});
        EXPECT_EQ(accuracy->m_Bronze, c.bronze) << c.rating;
    }
}

TEST_F(ResultObjectivesTest, MissFewerThanMedalsTextsAndMeter) {
    RecordingNarrator narrator;
    auto misses = Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"count", 9}});
    EXPECT_EQ(misses->Description(), "Miss fewer than 9 notes.");
    // The medals split the count of 9 into thirds: 0 to 2 misses are gold, 3 to 5 silver, 6 to 8
    // bronze. The ninth miss is no longer fewer than 9 and fails.
    const int states[] = {2, 2, 2, 1, 1, 1, 0, 0, 0, -2};
    for (int m = 0; m <= 9; ++m) {
        // Bad notes count as misses too. Splitting m between both tallies checks the sum: 5
        // becomes 3 missed and 2 bad.
        Rig().m_Judgements.m_Miss = m - m / 2;
        Rig().m_Judgements.m_Bad = m / 2;
        EXPECT_EQ(misses->Evaluate(Rig()), states[m]) << m;
    }
    // The gold at the start is not spoken.
    EXPECT_EQ(Texts(narrator), (std::vector<std::string>{"silver medal", "bronze medal"}));
    RecordingCanvas canvas;
    Rig().m_Judgements.m_Miss = 3;
    Rig().m_Judgements.m_Bad = 0;
    misses->DrawProgress(0.0f, 0.0f, Rig());
    EXPECT_EQ(canvas.Of(RecordingCanvas::Piece::Text).at(0).text, "3/9");
    // The text counts misses made, while the meter shows the allowance left: (9 - 3) / 9.
    EXPECT_FLOAT_EQ(m_Game->m_RequirementMeters[0].m_Value, 6.0f / 9.0f);

    auto one = Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"count", 1}});
    EXPECT_EQ(one->Description(), "Don't miss any notes.");
    Rig().m_Judgements.m_Miss = 1;
    EXPECT_EQ(one->Evaluate(Rig()), -2);
    // No tally is fewer than 0, so this fails at once, and the meter must give 0 without dividing
    // by the count.
    auto zero = Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"count", 0}});
    Rig().m_Judgements.m_Miss = 0;
    EXPECT_EQ(zero->Evaluate(Rig()), -2);
    canvas.Clear();
    zero->DrawProgress(0.0f, 0.0f, Rig());
    EXPECT_EQ(m_Game->m_RequirementMeters[0].m_Value, 0.0f);
    EXPECT_EQ(Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"noteType", "notes"}})->m_NoteType, 0);
    auto lanes = Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"noteType", "lanes"}, {"count", 2}});
    EXPECT_EQ(lanes->Description(), "Miss fewer than 2 lanes.");
    // The five missed notes do not count against an objective on lanes, so it stays at gold.
    Rig().m_Judgements.m_Miss = 5;
    EXPECT_EQ(lanes->Evaluate(Rig()), 2);
}

TEST_F(ResultObjectivesTest, CountsFromTheFileSaturate) {
    // Counts may be stored as a double or as an unsigned 64-bit integer. Both are clamped to the
    // int32 range, not wrapped, and a fraction is cut off, so 2.75 gives 2.
    const struct {
        json count;
        int32_t expected;
    } cases[] = {{1.0e300, std::numeric_limits<int32_t>::max()},
                 {-1.0e300, std::numeric_limits<int32_t>::min()},
                 {18446744073709551615u, std::numeric_limits<int32_t>::max()},
                 {2.75, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"count", c.count}})->m_Count, c.expected)
            << c.count;
        EXPECT_EQ(Made<StatPointsRequirement>({{"type", "statPoints"}, {"count", c.count}})->m_Count, c.expected);
    }
    // A huge adjustment of the derived count saturates as well.
    EXPECT_EQ(Made<MissFewerThanRequirement>({{"type", "missFewerThan"}, {"countAdjustment", 3.0e38}})->m_Count,
              std::numeric_limits<int32_t>::max());
    auto damage = Made<DamageTakenRequirement>({{"type", "damageTaken"}, {"damage", -2.5}});
    EXPECT_EQ(damage->Description(), "Take less than -2.5 damage");
    // Zero damage is already not less than -2.5, so the objective has failed from the start.
    EXPECT_EQ(damage->Evaluate(Rig()), -2);
}

TEST_F(ResultObjectivesTest, ComboBatteryStatPointsAndDamage) {
    m_Game->m_GameMode = 1;
    auto combo = Made<ComboRequirement>({{"type", "combo"}, {"combo", 120}});
    // In game mode 1 the demanded combo is halved, 120 to 60, in the text as well as in the
    // evaluation.
    EXPECT_EQ(combo->Description(), "Hit at least 60 notes in a row");
    Rig().m_MaxCombo = 60;
    EXPECT_EQ(combo->Evaluate(Rig()), 2);
    Rig().m_MaxCombo = 59;
    EXPECT_EQ(combo->Evaluate(Rig()), -1);
    m_Game->m_GameMode = 0;

    auto battery = MissionRequirement::Create({{"type", "battery"}, {"charge", 10.0}});
    // The charge counts at the finish: overflow of 10 meets it, but the same overflow in an
    // unfinished race gives -1.
    Rig().m_Finished = true;
    EXPECT_EQ(battery->Evaluate(Rig()), -1);
    Rig().m_HealOverflow = 10.0f;
    EXPECT_EQ(battery->Evaluate(Rig()), 2);
    Rig().m_Finished = false;
    EXPECT_EQ(battery->Evaluate(Rig()), -1);

    auto points = Made<StatPointsRequirement>({{"type", "statPoints"}});
    EXPECT_EQ(points->Description(), "WIN WITHOUT ANY STAT POINTS ALLOCATED");
    EXPECT_EQ(points->Evaluate(Rig()), 2);
    // Without a "count" no points are allowed, so a single point in one slot fails at once.
    Rig().m_StatPoints[2] = 1;
    EXPECT_EQ(points->Evaluate(Rig()), -2);

    // No allowance: a full meter rather than a division by zero.
    auto damage = Made<DamageTakenRequirement>({{"type", "damageTaken"}});
    RecordingCanvas canvas;
    damage->DrawProgress(0.0f, 0.0f, Rig());
    EXPECT_EQ(m_Game->m_RequirementMeters[1].m_Value, 1.0f);
    auto limited = Made<DamageTakenRequirement>({{"type", "damageTaken"}, {"damage", 40}});
    Rig().m_DamageTaken = 10.0f;
    limited->DrawProgress(0.0f, 0.0f, Rig());
    EXPECT_EQ(m_Game->m_RequirementMeters[1].m_Value, 0.25f);
    // Being under the allowance is not enough while the race runs, as more damage may follow; the
    // finish turns 10 of 40 into a success.
    EXPECT_EQ(limited->Evaluate(Rig()), -1);
    Rig().m_Finished = true;
    EXPECT_EQ(limited->Evaluate(Rig()), 2);
}
