// The current mission acting on its race: the modifiers' hooks, the lane
// objects it adds while its song loads and its requirement passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/MoveTestSupport.h"
#include "render/NewParticle.h"
#include "song/LaneObject.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

namespace {

// A requirement that writes each call into a shared list and answers the
// lane objects offered to it as told.
class ListedRequirement : public MissionRequirement {
public:
    // m_Tier belongs to the base class, so it is set in the body rather than in the initializer
    // list. By default the requirement refuses lane objects and sits in tier 1.
    ListedRequirement(std::string name, std::vector<std::string>* calls, bool takes = false, int tier = 1)
        : m_NameTag(std::move(name)), m_Calls(calls), m_Takes(takes) {
        m_Tier = tier;
    }
    // Writes nothing to the list, so the expected call lists in the cases name only the hooks
    // below.
    int Evaluate(Car&) override { return -1; }
    void Reset() override { m_Calls->push_back("reset " + m_NameTag); }
    void Update(Car&, int64_t) override { m_Calls->push_back("update " + m_NameTag); }
    void SetUpTrack(Song*, Track*, MissionNode*) override { m_Calls->push_back("track " + m_NameTag); }
    // The call is written down before the answer is given, so a requirement that refuses the
    // object still shows in the list. That is how the cases read the order in which requirements
    // were asked and where the walk stopped.
    bool OnBarrierImpact(Car&, LaneObject&, const Position&) override {
        m_Calls->push_back("impact " + m_NameTag);
        return m_Takes;
    }
    void PrepareRig(Car&) override { m_Calls->push_back("prepare " + m_NameTag); }
    // The copy takes the pointer along, so a clone writes into the same shared list as its source.
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<ListedRequirement>(*this); }

private:
    std::string m_NameTag;
    // Borrowed from the fixture, not owned; the list has to outlive every call made on this
    // requirement.
    std::vector<std::string>* m_Calls;
    bool m_Takes;
};

// Runs a real rig against a mission and a campaign that are plain members of the fixture. The game
// and t_CurrentMission get raw pointers to them, so the cases change or replace their contents in
// place and the pointers stay valid.
class ModifierRaceTest : public MoveFixture {
public:
    // The base goes first because m_Game and Player() come from it. Difficulty 1 makes
    // m_Requirements[1] the list of the current tier, which the call lists below rely on.
    void SetUp() override {
        MoveFixture::SetUp();
        m_Campaign.m_Name = "Default";
        m_Campaign.m_MissionDifficulty = 1;
        m_Game->m_CurrentCampaign = &m_Campaign;
        t_CurrentMission = &m_Mission;
        // With no shield, damage shows in m_Health at once; a case that wants the shield hit first
        // raises it itself.
        Player().m_Shield = 0.0f;
    }
    // The campaign pointer is cleared before the base tears down, so the game no longer refers to
    // a member of this fixture by then.
    void TearDown() override {
        m_Game->m_CurrentCampaign = nullptr;
        MoveFixture::TearDown();
    }
    // Tier 1 holds A and B, tier 2 holds X; the bonus list C (tier 2), D and E (tier 1).
    void ListedRequirements(bool dTakes) {
        // Both refuse, so an object offered to the tier's list passes through it and reaches the
        // bonus requirements.
        m_Mission.m_Requirements[1] = {std::make_shared<ListedRequirement>("A", &m_Calls),
                                       std::make_shared<ListedRequirement>("B", &m_Calls)};
        // X would take an object, so asking the wrong tier would show up both in the call list and
        // in where the walk ends.
        m_Mission.m_Requirements[2] = {std::make_shared<ListedRequirement>("X", &m_Calls, true, 2)};
        // C takes objects but has the wrong tier, and E takes them behind D. An impact that
        // ignored the tier would stop at C, and one that ignored D's answer would go on to E.
        m_Mission.m_OptionalRequirements = {std::make_shared<ListedRequirement>("C", &m_Calls, true, 2),
                                            std::make_shared<ListedRequirement>("D", &m_Calls, dTakes, 1),
                                            std::make_shared<ListedRequirement>("E", &m_Calls, true, 1)};
    }
    // "BarrierImpact" particles added since the case began.
    std::vector<const NewParticle*> Impacts() {
        std::vector<const NewParticle*> found;
        for (const NewParticle* p : m_Recorder->Particles())
            if (p->m_Kind == "BarrierImpact") found.push_back(p);
        // Drops the particles that were there when the case began: with 3 before and 4 now, the
        // newest one is left. The minimum keeps the erase inside the vector if the recorder holds
        // fewer than were counted.
        found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min(m_ImpactsBefore, found.size())));
        return found;
    }
    // Also read by Impacts() itself, so it has to be 0 while the starting count is taken.
    size_t m_ImpactsBefore = 0;

    MissionNode m_Mission;
    Campaign m_Campaign;
    std::vector<std::string> m_Calls;
};

}  // namespace

TEST(MissionModifierNames, IdsAndOutside) {
    EXPECT_EQ(MissionModifierName(0), "Health Drain");
    EXPECT_EQ(MissionModifierName(10), "Electrified Walls");
    EXPECT_EQ(MissionModifierName(15), "Swap ZigZags and Column notes");
    // One step outside either end of the 0 to 15 range gives an empty name, not a neighbouring
    // one.
    EXPECT_EQ(MissionModifierName(-1), "");
    EXPECT_EQ(MissionModifierName(16), "");
}

// Runs a table of cases on one rig. For each case the loop at the end installs a fresh mission
// with the listed modifiers, notes the health, runs act, then hands check the old health and the
// sounds played meanwhile. The lambdas receive the fixture as an argument, as the table itself
// holds no state.
TEST_F(ModifierRaceTest, RaceHooks) {
    struct Case {
        const char* name;
        std::vector<int> modifiers;
        std::function<void(ModifierRaceTest&, Car&)> act;
        // The health passed in is the value from just before act, so the checks state the loss
        // instead of an absolute amount.
        std::function<void(ModifierRaceTest&, Car&, float health, const std::vector<RecordedPlay>&)> check;
    };
    // Nearly 1/2000, so one tick costs about 0.05 percent of the maximum health and a full bar
    // would last around 2000 ticks.
    const float share = 0.00049999997f;
    const std::vector<Case> cases = {
        {"Health Drain takes its share of the maximum health a tick", {0},
         [](ModifierRaceTest& f, Car& car) { f.m_Mission.UpdateRace(car, 44100); },
         [=](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>&) {
             EXPECT_FLOAT_EQ(car.m_Health, health - car.GetMaxHealth() * share);
         }},
        {"Health Drain takes the shield first", {0},
         [](ModifierRaceTest& f, Car& car) {
             // Set here because the loop zeroes the shield before act runs.
             car.m_Shield = 1.0f;
             f.m_Mission.UpdateRace(car, 44100);
         },
         [=](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>&) {
             // Compared exactly: while the shield can pay for the tick, no arithmetic may touch
             // the health.
             EXPECT_EQ(car.m_Health, health);
             EXPECT_FLOAT_EQ(car.m_Shield, 1.0f - car.GetMaxHealth() * share);
         }},
        {"the drains wait for the song and stop after its last command", {0, 2},
         [](ModifierRaceTest& f, Car& car) {
             car.m_BoostPower = 10.0f;
             // One tick before the song's start and one just past its end sample share a case,
             // since a drain in either would leave its mark on the values checked below.
             f.m_Mission.UpdateRace(car, -735);
             f.m_Mission.UpdateRace(car, f.m_Game->m_SongEndSample + 1);
         },
         [](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>&) {
             EXPECT_EQ(car.m_Health, health);
             EXPECT_EQ(car.m_BoostPower, 10.0f);
         }},
        {"Boost Power Drain takes a 6000th of the capacity", {2},
         [](ModifierRaceTest& f, Car& car) {
             car.m_BoostPower = 10.0f;
             f.m_Mission.UpdateRace(car, 44100);
         },
         [](ModifierRaceTest&, Car& car, float, const std::vector<RecordedPlay>&) {
             // The factor is 1/6000, so a capacity of 60 would lose 0.01 in a tick.
             EXPECT_FLOAT_EQ(car.m_BoostPower, 10.0f - car.GetBoostCapacity() * 0.00016666666f);
         }},
        {"a drained boost stops at 0", {2},
         [](ModifierRaceTest& f, Car& car) {
             // Less than one tick's drain for any capacity above 6, because 6 / 6000 is 0.001.
             // Without the clamp the subtraction would end below 0.
             car.m_BoostPower = 0.001f;
             f.m_Mission.UpdateRace(car, 44100);
         },
         [](ModifierRaceTest&, Car& car, float, const std::vector<RecordedPlay>&) { EXPECT_EQ(car.m_BoostPower, 0.0f); }},
        {"Exploding Notes deals the class damage with rigDeath at 0.75", {1},
         [](ModifierRaceTest& f, Car& car) { f.m_Mission.ApplyMissModifiers(car); },
         [](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>& plays) {
             // The damage is the rig's GetClassSpeed(), so it follows the class of the rig instead
             // of being one fixed number.
             EXPECT_FLOAT_EQ(car.m_Health, health - car.GetClassSpeed());
             ASSERT_EQ(plays.size(), 1u);
             EXPECT_EQ(plays[0].name, "rigDeath");
             EXPECT_FLOAT_EQ(plays[0].volume, 0.75f);
             EXPECT_EQ(plays[0].pan, 0.0f);
         }},
        {"Misses Cost Credits takes one", {5},
         [](ModifierRaceTest& f, Car& car) {
             f.m_Campaign.m_Credits = 3;
             f.m_Mission.ApplyMissModifiers(car);
         },
         [](ModifierRaceTest& f, Car&, float, const std::vector<RecordedPlay>& plays) {
             EXPECT_EQ(f.m_Campaign.m_Credits, 2);
             ASSERT_EQ(plays.size(), 1u);
             EXPECT_EQ(plays[0].name, "CoinFail");
         }},
        {"Misses Cost Credits at 0 stays at 0 and still sounds", {5},
         [](ModifierRaceTest& f, Car& car) {
             // Starting from 0 shows that the credits do not go negative, while the sound does not
             // depend on a credit having been taken.
             f.m_Campaign.m_Credits = 0;
             f.m_Mission.ApplyMissModifiers(car);
         },
         [](ModifierRaceTest& f, Car&, float, const std::vector<RecordedPlay>& plays) {
             EXPECT_EQ(f.m_Campaign.m_Credits, 0);
             ASSERT_EQ(plays.size(), 1u);
             EXPECT_EQ(plays[0].name, "CoinFail");
             EXPECT_FLOAT_EQ(plays[0].volume, 1.0f);
         }},
        {"Speed Boost Feedback: 0.15 for a boost tick's 0.3, nothing for hyper drift", {3},
         [](ModifierRaceTest& f, Car& car) {
             // The last argument tells a boost tick from a hyper drift one. With modifier 3 the
             // first call costs 0.3 * 0.5 = 0.15 and the second costs nothing, so the total stays
             // at 0.15.
             f.m_Mission.ApplyFeedbackModifiers(car, 0.3f, true);
             f.m_Mission.ApplyFeedbackModifiers(car, 0.3f, false);
         },
         [](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>&) {
             EXPECT_FLOAT_EQ(car.m_Health, health - 0.15f);
         }},
        {"Hyper Drift Feedback halves again in call and response", {8},
         [](ModifierRaceTest& f, Car& car) {
             // Mode 1 halves the cost a second time: 0.3 * 0.5 * 0.5 = 0.075. The call with true
             // then adds nothing, as modifier 8 answers to hyper drift alone.
             f.m_Game->m_GameMode = 1;
             f.m_Mission.ApplyFeedbackModifiers(car, 0.3f, false);
             f.m_Mission.ApplyFeedbackModifiers(car, 0.3f, true);
             // The game is shared by all cases and the loop does not reset its mode, so it goes
             // back to 0 here.
             f.m_Game->m_GameMode = 0;
         },
         [](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>&) {
             EXPECT_FLOAT_EQ(car.m_Health, health - 0.075f);
         }},
        {"Electrified Walls acts once per impact though listed twice", {10, 10},
         [](ModifierRaceTest& f, Car& car) { f.m_Mission.OnBarrierImpact(car); },
         [](ModifierRaceTest& f, Car& car, float health, const std::vector<RecordedPlay>& plays) {
             // Listed twice, yet the damage, the sound and the particle each come once; a loop
             // over the modifiers that acted per entry would double all three.
             EXPECT_FLOAT_EQ(car.m_Health, health - car.GetClassSpeed());
             ASSERT_EQ(plays.size(), 1u);
             // Either of two sounds may be picked, so the check accepts both and prints the name
             // if it is neither.
             EXPECT_TRUE(plays[0].name == "staticGain1" || plays[0].name == "staticGain2") << plays[0].name;
             const std::vector<const NewParticle*> impacts = f.Impacts();
             ASSERT_EQ(impacts.size(), 1u);
             EXPECT_TRUE(impacts[0]->m_OverrideDefaultEmissiveColor);
             // The colour is a plain array of four floats, copied into a vector so that it
             // compares by value and prints when it differs.
             EXPECT_EQ(std::vector<float>(impacts[0]->m_DefaultEmissiveColor, impacts[0]->m_DefaultEmissiveColor + 4),
                       (std::vector<float>{1.0f, 1.0f, 0.0f, 1.0f}));
         }},
        {"without a modifier no hook does anything", {},
         [](ModifierRaceTest& f, Car& car) {
             // Credits and boost start above 0 so that a stray drain or charge would be visible;
             // at 0 the clamps would hide it.
             f.m_Campaign.m_Credits = 3;
             car.m_BoostPower = 10.0f;
             f.m_Mission.UpdateRace(car, 44100);
             f.m_Mission.ApplyMissModifiers(car);
             f.m_Mission.ApplyFeedbackModifiers(car, 0.3f, true);
             f.m_Mission.OnBarrierImpact(car);
         },
         [](ModifierRaceTest& f, Car& car, float health, const std::vector<RecordedPlay>& plays) {
             EXPECT_EQ(car.m_Health, health);
             EXPECT_EQ(car.m_BoostPower, 10.0f);
             EXPECT_EQ(f.m_Campaign.m_Credits, 3);
             EXPECT_TRUE(plays.empty());
             EXPECT_TRUE(f.Impacts().empty());
         }},
        {"ids outside 0..15 do nothing", {-1, 16, 99},
         [](ModifierRaceTest& f, Car& car) {
             // The ids lie just below, just above and far above the valid range, so none of them
             // may reach a modifier's effect.
             f.m_Mission.UpdateRace(car, 44100);
             f.m_Mission.ApplyMissModifiers(car);
             f.m_Mission.OnBarrierImpact(car);
         },
         [](ModifierRaceTest&, Car& car, float health, const std::vector<RecordedPlay>& plays) {
             EXPECT_EQ(car.m_Health, health);
             EXPECT_TRUE(plays.empty());
         }},
        {"a lane object goes to the tier's list, then its bonus ones, up to the first taker", {},
         [](ModifierRaceTest& f, Car& car) {
             f.ListedRequirements(true);
             LaneObject object;
             EXPECT_TRUE(f.m_Mission.ForwardBarrierImpact(car, object, Position(8.0f)));
         },
         [](ModifierRaceTest& f, Car&, float, const std::vector<RecordedPlay>&) {
             // A and B refuse, C is passed over because it belongs to tier 2, and D takes the
             // object, which ends the walk before E.
             EXPECT_EQ(f.m_Calls, (std::vector<std::string>{"impact A", "impact B", "impact D"}));
         }},
        {"a lane object nobody takes", {},
         [](ModifierRaceTest& f, Car& car) {
             f.ListedRequirements(false);
             // Takes E out. D refuses in this case, so without this step E would accept the object
             // and the call would return true.
             f.m_Mission.m_OptionalRequirements.pop_back();
             LaneObject object;
             EXPECT_FALSE(f.m_Mission.ForwardBarrierImpact(car, object, Position(8.0f)));
         },
         [](ModifierRaceTest& f, Car&, float, const std::vector<RecordedPlay>&) {
             // The same calls as when D takes the object; what differs is the false returned once
             // the list runs out.
             EXPECT_EQ(f.m_Calls, (std::vector<std::string>{"impact A", "impact B", "impact D"}));
         }},
        {"the tick updates the tier's list, then every bonus one; the reset every list", {},
         [](ModifierRaceTest& f, Car& car) {
             f.ListedRequirements(false);
             f.m_Mission.UpdateRace(car, 44100);
             f.m_Mission.ResetRequirements();
         },
         [](ModifierRaceTest& f, Car&, float, const std::vector<RecordedPlay>&) {
             // Unlike impacts, updates reach C although its tier is 2, while X stays silent
             // because it sits in the list of another tier. The reset leaves out no list, X
             // included.
             EXPECT_EQ(f.m_Calls, (std::vector<std::string>{"update A", "update B", "update C", "update D", "update E",
                                                            "reset A", "reset B", "reset X", "reset C", "reset D",
                                                            "reset E"}));
         }},
        {"a rig's reset prepares it for the tier's list", {},
         [](ModifierRaceTest& f, Car& car) {
             f.ListedRequirements(false);
             f.m_Mission.ApplyToRival(car);
         },
         [](ModifierRaceTest& f, Car&, float, const std::vector<RecordedPlay>&) {
             // Neither X nor the bonus requirements are asked to prepare the rig.
             EXPECT_EQ(f.m_Calls, (std::vector<std::string>{"prepare A", "prepare B"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so t_CurrentMission still points at it, and the requirements,
        // modifiers and flags of the previous case are gone. Boost power and credits are not reset
        // here, so a case that checks them has to set them in act.
        m_Mission = MissionNode();
        m_Mission.m_Modifiers = c.modifiers;
        m_Calls.clear();
        Car& car = Player();
        car.m_Shield = 0.0f;
        car.m_Health = car.GetMaxHealth();
        // The result is thrown away on purpose: it empties the recorder, so check sees just the
        // sounds made by act.
        m_Recorder->TakePlays();
        // Impacts() leaves out the first m_ImpactsBefore particles, so the old count must be
        // cleared before counting anew. With 3 particles and an old count of 3 it would report 0,
        // and the next check would see those three as new.
        m_ImpactsBefore = 0;
        m_ImpactsBefore = Impacts().size();
        const float health = car.m_Health;
        c.act(*this, car);
        c.check(*this, car, health, m_Recorder->TakePlays());
    }
}

// Puts a small hand-made chart into the current song, lets the mission build its lane objects from
// it, and compares where they land. The same call is also checked for the recent song list and the
// requirements' set-up.
TEST_F(ModifierRaceTest, SanityPickupsAndRecentSongs) {
    Song& song = CurrentSong();
    // One note of each lane -1..9 a beat apart, then two notes in one beat.
    std::vector<std::unique_ptr<SongCommand>> fixture;
    for (int lane = -1; lane <= 9; ++lane) {
        // The beat is the lane plus 2, so lane -1 lands on beat 1, lane 0 on beat 2 and lane 9 on
        // beat 11. The beat of a placed object thus tells which lane it came from.
        fixture.push_back(std::make_unique<SongCommand>(0, Position(static_cast<float>(lane + 2))));
        SongNote note;
        note.m_ButtonType = lane;
        fixture.back()->m_Notes.push_back(note);
    }
    fixture.push_back(std::make_unique<SongCommand>(0, Position(20.0f)));
    for (int lane : {0, 3}) {
        SongNote note;
        note.m_ButtonType = lane;
        fixture.back()->m_Notes.push_back(note);
    }
    // After this the song holds the hand-made chart and fixture holds the song's own commands. The
    // second swap, after the set-up call, gives them back.
    std::swap(song.m_PlayerCommands[0], fixture);
    m_Mission.m_SanityMeter = true;
    m_Mission.m_RandomTrack = true;
    // Fills the list with k0 to k19, its full 20 entries, so that the next song has to push one
    // out.
    for (int i = 0; i < 20; ++i) m_Mission.m_RecentSongs.push_back("k" + std::to_string(i));
    m_Mission.m_Requirements[1] = {std::make_shared<ListedRequirement>("A", &m_Calls)};
    // Belongs to a tier that is not being played, so a set-up call on it would add an unexpected
    // entry.
    m_Mission.m_Requirements[2] = {std::make_shared<ListedRequirement>("X", &m_Calls)};
    m_Mission.SetUpTrackObjects(&song, m_Game->m_Track.get());
    std::swap(song.m_PlayerCommands[0], fixture);

    std::vector<std::pair<float, float>> placed;  // beat, x
    {
        Track& track = *m_Game->m_Track;
        // The list is read through the track's mutex, and the enclosing block ends the access
        // before the comparisons start.
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        for (const auto& node : lanes->m_Nodes) {
            const LaneObject& o = node.m_Value;
            EXPECT_EQ(o.m_Type, 2);
            EXPECT_EQ(o.m_Width, 4.0f);
            EXPECT_TRUE(o.m_Armed);
            EXPECT_EQ(o.m_Value, 0);
            EXPECT_EQ(o.m_SoundId, -1);
            EXPECT_EQ(o.m_SecondSoundId, -1);
            placed.push_back({node.m_Position.value, o.m_X});
        }
    }
    // Lanes 0..8 at beats 2..10 (zig-zag lanes on their columns), the later note of a shared beat.
    const std::vector<std::pair<float, float>> expected = {
        {2.0f, -4.0f},   {3.0f, -1.334f}, {4.0f, 1.332f},   {5.0f, 3.998f},  {6.0f, 0.0f}, {7.0f, -4.0f},
        {8.0f, -1.334f}, {9.0f, 1.332f},  {10.0f, 3.998f}, {20.0f, 3.998f}};
    // Nine lanes plus one object for the shared beat make 10. Lane -1 on beat 1 and lane 9 on beat
    // 11 yield none. The loop indexes both vectors, so a differing size has to stop the test here.
    ASSERT_EQ(placed.size(), expected.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].first, expected[i].first);
        EXPECT_FLOAT_EQ(placed[i].second, expected[i].second);
    }
    // The 21st song drops the oldest; the tier's own requirements set up after.
    ASSERT_EQ(m_Mission.m_RecentSongs.size(), 20u);
    EXPECT_EQ(m_Mission.m_RecentSongs.front(), "k1");
    EXPECT_EQ(m_Mission.m_RecentSongs.back(), song.m_SongData->GetKey());
    EXPECT_EQ(m_Calls, std::vector<std::string>{"track A"});
}

// The modifiers other parts of the race act on, each through the same mission.
TEST_F(ModifierRaceTest, ModifiersActedOnElsewhere) {
    struct Case {
        int modifier;
        // Runs once without and once with the modifier, and turns what it sees into a number so
        // that one loop can serve every case.
        std::function<double(ModifierRaceTest&, Car&)> value;
        std::function<void(double plain, double modified)> check;
    };
    const std::vector<Case> cases = {
        {6,
         [](ModifierRaceTest& f, Car& car) {
             // Both a speed boost and a hyper drift are open to the rig and its boost is full, so
             // the modifier decides which one the button starts.
             f.m_Mission.m_BoostEnabled = true;
             f.m_Mission.m_HyperTutorial = true;
             car.m_BoostPower = car.GetBoostCapacity();
             car.OnBoostButton(44100);
             return car.m_Boosting ? 1.0 : (car.m_HyperDrift ? 2.0 : 0.0);
         },
         [](double plain, double modified) {
             EXPECT_EQ(plain, 1.0);     // a speed boost
             EXPECT_EQ(modified, 2.0);  // a hyper drift instead
         }},
        {7,
         [](ModifierRaceTest& f, Car&) {
             f.m_Mission.m_HyperTutorial = true;
             return f.m_Game->IsHyperAllowed() ? 1.0 : 0.0;
         },
         [](double plain, double modified) {
             EXPECT_EQ(plain, 1.0);
             EXPECT_EQ(modified, 0.0);
         }},
        {9,
         [](ModifierRaceTest&, Car& car) {
             // The stats are worked out again here because the loop builds the rigs before it
             // installs the mission of the run.
             car.SetUpStats();
             return static_cast<double>(car.m_Handling);
         },
         [](double plain, double modified) {
             // Makes sure the plain value differs, as otherwise 1.5 with the modifier would prove
             // nothing.
             EXPECT_NE(plain, 1.5);
             EXPECT_EQ(modified, 1.5);
         }},
        {11,
         [](ModifierRaceTest& f, Car&) {
             f.m_Game->SetJudgementWindows();
             return static_cast<double>(g_JudgementWindows.sync);
         },
         [](double plain, double modified) { EXPECT_FLOAT_EQ(static_cast<float>(modified), static_cast<float>(plain * 0.75)); }},
        {12,
         [](ModifierRaceTest& f, Car&) {
             // Pins the rig's speed so that both runs start from the same input and differ by the
             // modifier's 0.1 alone.
             f.m_Game->m_PlayerRigs[0].m_SpeedValue = 20.0f;
             return f.m_Game->CurrentGameSpeed();
         },
         [](double plain, double modified) { EXPECT_NEAR(modified, plain + 0.1, 1e-6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifier);
        double values[2] = {};
        for (int withModifier = 0; withModifier < 2; ++withModifier) {
            // Fresh rigs keep a boost started or stats changed in the plain run from leaking into
            // the modified one. Player() is asked for after this, so value gets the rebuilt rig.
            m_Harness->SetUpRigs(1, {});
            m_Mission = MissionNode();
            if (withModifier) m_Mission.m_Modifiers = {c.modifier};
            values[withModifier] = c.value(*this, Player());
        }
        c.check(values[0], values[1]);
    }
}

// "Shuffled Notes" with "Swap ZigZags and Column notes" on a demo song's
// generated notes: every lane moves as one permutation that keeps lane 8, and
// the swap comes after it, so column 3 holds lane 8's notes and no other's.
TEST_F(ModifierRaceTest, ShuffledNotesThenSwappedOnADemoSong) {
    // The shuffle varies with the time, so a clock moved by hand makes the loads differ in a
    // repeatable way.
    platform::FakeClock clock;
    platform::ScopedClockSource scoped(&clock);
    auto& commands = CurrentSong().m_PlayerCommands[0];
    std::vector<int> original;
    std::set<int> lanes;
    for (const auto& command : commands)
        for (const SongNote& note : command->m_Notes) {
            // Kept flat in the order of the loops, so the same walk with a running index finds the
            // original lane of a note again.
            original.push_back(note.m_ButtonType);
            if (note.m_ButtonType >= 0 && note.m_ButtonType <= 8) lanes.insert(note.m_ButtonType);
        }
    // Without notes in lanes 0 and 3 the checks below could pass without testing much, so the test
    // stops and prints the lanes it found.
    ASSERT_TRUE(lanes.count(0) && lanes.count(3)) << ::testing::PrintToString(lanes);
    // The swap trades 0..3 with 5..8 and leaves 4 alone, so applying it twice gives the lane back:
    // 3 becomes 8 and 8 becomes 3. The same mapping therefore serves to undo it.
    auto unswap = [](int lane) { return lane >= 0 && lane <= 3 ? lane + 5 : (lane >= 5 && lane <= 8 ? lane - 5 : lane); };
    MissionNode mission;
    mission.m_Modifiers = {14, 15};
    std::set<std::vector<int>> permutations;
    for (int load = 0; load < 12; ++load) {
        // The steps grow with the load: 1000 ms, then 8919, then 16838, so every load happens at
        // another time.
        clock.AdvanceMs(1000 + 7919 * static_cast<uint64_t>(load));
        // The lanes are put back before each shuffle; otherwise each load would shuffle the result
        // of the one before and the mapping from the original would be lost.
        size_t k = 0;
        for (auto& command : commands)
            for (SongNote& note : command->m_Notes) note.m_ButtonType = original[k++];
        MissionNode::ShuffleLanes(&mission, commands);
        // -1 marks a lane for which no note has been seen yet.
        std::vector<int> permutation(9, -1);
        k = 0;
        for (const auto& command : commands)
            for (const SongNote& note : command->m_Notes) {
                const int from = original[k++];
                // Notes outside the nine lanes take no part in the shuffle or the swap and must
                // come out as they went in.
                if (from < 0 || from > 8) {
                    EXPECT_EQ(note.m_ButtonType, from);
                    continue;
                }
                const int to = unswap(note.m_ButtonType);
                // The first note of a lane settles where that lane went, and the later ones have
                // to agree. A shuffle that drew a target per note would fail here.
                if (permutation[static_cast<size_t>(from)] == -1) permutation[static_cast<size_t>(from)] = to;
                EXPECT_EQ(permutation[static_cast<size_t>(from)], to) << "lane " << from << " split";
                // Only lane 8 maps to itself and then swaps to column 3.
                if (from == 8) EXPECT_EQ(note.m_ButtonType, 3);
                else EXPECT_NE(note.m_ButtonType, 3) << "lane " << from;
            }
        // As many targets as lanes in use means that no two lanes were merged. Lanes the song does
        // not use still hold -1 and are left out.
        std::set<int> targets;
        for (int lane : lanes) targets.insert(permutation[static_cast<size_t>(lane)]);
        EXPECT_EQ(targets.size(), lanes.size()) << "two lanes on one";
        permutations.insert(permutation);
    }
    // Twelve loads must give at least two different permutations; a fixed shuffle would leave a
    // single one in the set.
    EXPECT_GT(permutations.size(), 1u) << "loads at other ticks shuffle differently";
}
