// The rivals' strategies and behaviours, attack spheres, contact and the
// backtrace weapon.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "race/Judgement.h"
#include "race/rivals/AttackBehavior.h"
#include "race/rivals/AttackerType.h"
#include "race/rivals/BlockBehavior.h"
#include "race/rivals/BlockerType.h"
#include "race/rivals/BoostAttack.h"
#include "race/rivals/PatrolBehavior.h"
#include "race/rivals/PatrolType.h"
#include "race/rivals/RaceBehavior.h"
#include "race/rivals/StayAheadBehavior.h"
#include "race/rivals/StayAheadType.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"
#include "MoveTestSupport.h"

namespace {

// Runs rivals with a chosen strategy (m_Type) and behaviour (m_Behavior) and reads the outcome
// from the rigs, the live entities and the recorded particles and sounds. Tests either call Decide
// for a whole tick or call one step alone, such as Car::OnRigContact, to see what that step does
// by itself.
class RivalStrategyTest : public MoveFixture {
protected:
    void TearDown() override {
        // A test may leave this global pointing at a vector of its own, so it is cleared before
        // the next test can write through it.
        g_ButtonFlashRecord = nullptr;
        MoveFixture::TearDown();
    }
    // Rivals at these offsets (samples ahead of song time), racing at skill 1.
    std::vector<Car*> Rivals(const std::vector<int64_t>& offsets) {
        m_Harness->SetUpRigs(1, offsets);
        for (Car* rival : m_Harness->Rivals()) rival->m_AIDifficulty = 1.0f;
        return m_Harness->Rivals();
    }
    // The strategy then the behaviour at tick t, as the rival update runs them.
    void Decide(Car& car, int64_t t) {
        m_Game->m_TickSample = t;
        Car::RebuildActiveList();
        // The strategy may replace the behaviour, and m_Behavior is read only after it returns, so
        // the update goes to whichever behaviour the strategy has just chosen.
        car.m_Type->Decide(t, t);
        car.m_Behavior->Update(t, t);
    }
    // Dead spheres can still be in g_Entities, so only the live ones are counted.
    static int Spheres() {
        int n = 0;
        for (Entity* entity : g_Entities)
            if (dynamic_cast<BoostAttack*>(entity) && !entity->IsDead()) ++n;
        return n;
    }
    // A negative r, the default, accepts every colour. Otherwise all three channels must match
    // exactly, which works because the tests use 0, 0.5 and 1, values a float holds without
    // rounding.
    int ParticlesOf(const std::string& kind, float r = -1.0f, float g = -1.0f, float b = -1.0f) const {
        int n = 0;
        for (const NewParticle* p : m_Recorder->Particles())
            if (p->m_Kind == kind && (r < 0.0f || (p->m_DefaultEmissiveColor[0] == r && p->m_DefaultEmissiveColor[1] == g &&
                                                   p->m_DefaultEmissiveColor[2] == b)))
                ++n;
        return n;
    }
    static void PlaceAt(Car& car, float x) { car.m_Lateral = {0, 0.0f, x}; }
};

}  // namespace

TEST_F(RivalStrategyTest, Strategies) {
    MissionNode sides, stealth, ram, reveal, behind;
    sides.m_BotsOnSidesOfTrack = true;
    stealth.m_StealthMission = true;
    ram.m_StealthMission = ram.m_BatteringRam = true;
    reveal.m_RevealsHiddenNotes = true;
    struct Case {
        const char* name;
        // An ASSERT that fails inside run returns from that lambda only, so the loop below still
        // goes on to the other cases.
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"a blocker blocks only 0.25 s to 5 s ahead of a faster player, one at a time",
         [&] {
             // The offsets straddle both limits: 0.25 s is 11025 samples and 5 s is 220500. The
             // outer two sit exactly on a limit and must not block; the inner two are one sample
             // inside.
             std::vector<Car*> r = Rivals({11025, 11026, 220499, 220500});
             Player().m_Speed = 100.0f;
             for (Car* rival : r) {
                 rival->SetAIType<BlockerType>();
                 rival->m_Speed = 50.0f;
             }
             auto blocks = [](const Car* rival) { return dynamic_cast<BlockBehavior*>(rival->m_Behavior.get()) != nullptr; };
             const int64_t t = 441000;
             // Only the strategy is run here, so no behaviour update can change speeds or targets
             // between the checks.
             r[0]->m_Type->Decide(t, t);  // exactly 0.25 s ahead
             r[3]->m_Type->Decide(t, t);  // exactly 5 s ahead
             EXPECT_FALSE(blocks(r[0]) || blocks(r[3]));
             r[1]->m_Type->Decide(t, t);
             ASSERT_TRUE(blocks(r[1]));
             EXPECT_EQ(static_cast<BlockBehavior*>(r[1]->m_Behavior.get())->m_Target, &Player());
             r[2]->m_Type->Decide(t, t);
             EXPECT_FALSE(blocks(r[2]));  // while another blocks
             // Putting the first blocker back to racing frees the single place, and the same call
             // for r[2] at the same tick now succeeds.
             r[1]->SetAIBehavior<RaceBehavior>();
             r[2]->m_Type->Decide(t, t);
             EXPECT_TRUE(blocks(r[2]));
             // With nobody blocking, the equal speeds set next are the only thing left that can
             // refuse r[1].
             r[2]->SetAIBehavior<RaceBehavior>();
             // Not in front of a player who is no faster.
             r[1]->m_Speed = 100.0f;
             r[1]->m_Type->Decide(t, t);
             EXPECT_FALSE(blocks(r[1]));
         }},
        {"a block ends the frame after a contact, its marker killed",
         [&] {
             Car& blocker = *Rivals({22050})[0];
             blocker.SetAIType<BlockerType>();
             blocker.m_Speed = 10.0f;
             Player().m_Speed = 100.0f;
             Decide(blocker, 441000);
             auto* block = dynamic_cast<BlockBehavior*>(blocker.m_Behavior.get());
             ASSERT_NE(block, nullptr);
             Decide(blocker, 441735);  // the marker comes with its first update
             // The id is copied because `block` dangles once the strategy replaces the behaviour,
             // while the marker still has to be looked up afterwards. An id of 0 means that there
             // is no marker.
             const int64_t marker = block->m_Marker;
             ASSERT_NE(marker, 0);
             EXPECT_EQ(ParticlesOf("DiveBomb"), 1);
             EXPECT_TRUE(blocker.m_UseTargetOverride);
             EXPECT_EQ(blocker.m_Speed, 70.0f);  // player 1's speed less 30
             // The contact only sets m_Hit and the marker lives on. The strategy's next decision
             // ends the block and kills the marker.
             Car::OnRigContact(blocker, Player());
             EXPECT_TRUE(block->m_Hit);
             EXPECT_FALSE(FindParticle(marker)->m_Done);
             blocker.m_Type->Decide(442470, 442470);
             EXPECT_EQ(dynamic_cast<BlockBehavior*>(blocker.m_Behavior.get()), nullptr);
             EXPECT_TRUE(FindParticle(marker)->m_Done);
         }},
        {"attackers fire one sphere per 441001 samples between them, again 15 s after a contact",
         [&] {
             std::vector<Car*> r = Rivals({0, 0});
             for (Car* rival : r) {
                 rival->SetAIType<AttackerType>();
                 Decide(*rival, 735);
             }
             auto* first = dynamic_cast<AttackBehavior*>(r[0]->m_Behavior.get());
             auto* second = dynamic_cast<AttackBehavior*>(r[1]->m_Behavior.get());
             ASSERT_TRUE(first && second);
             EXPECT_EQ(first->m_Target, &Player());
             // One time is shared by all attackers and starts at 0, so the first sphere can come
             // at 441001 at the earliest.
             EXPECT_EQ(g_LastBoostAttackTime, 0);
             // Taking the names empties the record, so the comparison below sees only the sounds
             // made from here on. The later cases use the call in the same way.
             m_Recorder->TakePlayNames();
             m_Game->m_TickSample = 441000;
             first->Special(Player());
             EXPECT_EQ(Spheres(), 0);  // within 441001 of the start
             // The contact is noted even though no sphere came of it. This time belongs to the one
             // attacker, unlike the shared time of the last sphere.
             EXPECT_EQ(first->m_LastAttack, 441000);
             m_Game->m_TickSample = 441001;
             second->Special(Player());
             EXPECT_EQ(Spheres(), 1);
             EXPECT_EQ(g_LastBoostAttackTime, 441001);
             EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"boostAttack"});
             EXPECT_EQ(ParticlesOf("BarrierImpact", 1.0f, 0.0f, 0.0f), 1);
             // The last sphere was sent at 441001 by the other attacker, so 882001 is 441000
             // samples later and still too early; 882002 makes it 441001.
             m_Game->m_TickSample = 882001;
             first->Special(Player());
             EXPECT_EQ(Spheres(), 1);
             m_Game->m_TickSample = 882002;
             // A contact with another rival does not even move m_LastAttack, which keeps 882001
             // from the call before.
             first->Special(*r[1]);  // another rival: nothing
             EXPECT_EQ(first->m_LastAttack, 882001);
             first->Special(Player());
             EXPECT_EQ(Spheres(), 2);
             // Closing in on player 1 (at 0; from ahead, half a unit off) waits
             // 15 s after the last contact; until then it races (the gap right
             // of the player, past the other rival at -6).
             PlaceAt(Player(), 0.0f);
             PlaceAt(*r[0], 3.0f);
             PlaceAt(*r[1], -6.0f);
             // The last contact was at 882002 and 15 s are 661500 samples, so at exactly that
             // distance it still waits and one sample later it closes in. The racing target 4.625
             // is halfway between 1.25 and the wall at 8.
             Decide(*r[0], 882002 + 661500);
             EXPECT_FLOAT_EQ(r[0]->m_TargetOverride, 4.625f);
             Decide(*r[0], 882002 + 661501);
             EXPECT_TRUE(r[0]->m_UseTargetOverride);
             EXPECT_FLOAT_EQ(r[0]->m_TargetOverride, 0.5f);
         }},
        {"a sphere grows to radius 2.5 over 22050 samples, then goes",
         [&] {
             Car& rival = *Rivals({0})[0];
             auto* sphere = Entity::Create<BoostAttack>(&rival, 100000);
             // The radius is 2.5 x age / 22050, so an age of 11025 gives 1.25. At age 22050 the
             // sphere is full size and still alive, and it dies one sample later.
             for (const auto& [t, radius] : std::vector<std::pair<int64_t, float>>{{100000, 0.0f}, {111025, 1.25f}, {122050, 2.5f}}) {
                 m_Game->m_TickSample = t;
                 Entity::UpdateAll();
                 ASSERT_FALSE(sphere->IsDead()) << t;
                 EXPECT_FLOAT_EQ(sphere->m_Radius, radius) << t;
             }
             m_Game->m_TickSample = 122051;
             Entity::UpdateAll();
             EXPECT_EQ(Spheres(), 0);
             // A sphere whose rival is destroyed in flight goes on without an owner.
             auto* orphan = Entity::Create<BoostAttack>(&rival, 122051);
             m_Harness->DestroyRivals();
             EXPECT_EQ(orphan->m_Owner, nullptr);
             // The orphan is 7949 samples old here, well within its 22050, so its age cannot be
             // what ends it.
             m_Game->m_TickSample = 130000;
             Entity::UpdateAll();
             EXPECT_EQ(Spheres(), 1);
         }},
        {"a patrol stands, or creeps at half player 1's speed up to 2 s ahead",
         [&] {
             // One sample behind, 1 s ahead, one sample under 2 s and exactly 2 s. The limit
             // itself is outside, so only the middle two creep, at 80 x 0.5 = 40.
             std::vector<Car*> r = Rivals({-1, 44100, 88199, 88200});
             Player().m_Speed = 80.0f;
             const float expected[] = {0.0f, 40.0f, 40.0f, 0.0f};
             for (size_t i = 0; i < r.size(); ++i) {
                 r[i]->SetAIType<PatrolType>();
                 r[i]->SetAIBehavior<PatrolBehavior>();
                 // A starting speed that is neither 0 nor 40 shows that the update wrote the
                 // result, even where the patrol stands still.
                 r[i]->m_Speed = 5.0f;
                 Decide(*r[i], 441000);
                 EXPECT_EQ(r[i]->m_Speed, expected[i]) << i;
                 EXPECT_TRUE(r[i]->m_UseTargetOverride);
                 EXPECT_EQ(r[i]->m_TargetOverride, 0.0f);  // the middle without a mission
                 // A patrol plays no notes, so these counts stay at 0.
                 EXPECT_EQ(r[i]->m_Judgements.m_Sync + r[i]->m_Judgements.m_Great, 0);
             }
         }},
        {"a patrol keeps to its side of the track",
         [&] {
             t_CurrentMission = &sides;
             std::vector<Car*> r = Rivals({0, 0, 0, 0, 0, 0});
             // A fixed seed makes the sides repeatable; among the six patrols both signs have to
             // turn up for the check after the loop.
             platform::Srand(11);
             bool left = false, right = false;
             for (Car* rival : r) {
                 auto* patrol = rival->SetAIType<PatrolType>();
                 rival->SetAIBehavior<PatrolBehavior>();
                 Decide(*rival, 441000);
                 const float side = patrol->m_SideOffset;
                 EXPECT_GE(std::fabs(side), 3.0f);
                 EXPECT_LE(std::fabs(side), 5.5f);
                 EXPECT_EQ(rival->m_TargetOverride, side);
                 Decide(*rival, 441735);
                 // The side is drawn once and kept. A new draw each tick would make the target
                 // jump.
                 EXPECT_EQ(patrol->m_SideOffset, side);
                 left = left || side < 0.0f;
                 right = right || side > 0.0f;
             }
             EXPECT_TRUE(left && right);
             t_CurrentMission = nullptr;
         }},
        {"a patrol catches the player once: stealth, a sphere, then beside them",
         [&] {
             t_CurrentMission = &stealth;
             Car& patrol = *Rivals({0})[0];
             auto* type = patrol.SetAIType<PatrolType>();
             patrol.SetAIBehavior<PatrolBehavior>();
             Player().m_Stealth = 3.0f;
             m_Recorder->TakePlayNames();
             m_Game->m_TickSample = 441000;
             // The contact alone does the catching, since no strategy or behaviour has run yet.
             // m_Caught then makes the second contact do nothing.
             Car::OnRigContact(patrol, Player());
             EXPECT_EQ(Player().m_Stealth, 2.0f);
             EXPECT_TRUE(type->m_Caught);
             EXPECT_EQ(Spheres(), 1);
             EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"boostAttack"});
             Car::OnRigContact(patrol, Player());
             EXPECT_EQ(Player().m_Stealth, 2.0f);
             EXPECT_EQ(Spheres(), 1);
             // After the catch the target lies 2 units from the player on the side where the
             // patrol stands: 1 + 2 = 3 from the right, 1 - 2 = -1 from the left.
             PlaceAt(Player(), 1.0f);
             PlaceAt(patrol, 3.0f);
             Decide(patrol, 441735);
             EXPECT_EQ(patrol.m_TargetOverride, 3.0f);
             PlaceAt(patrol, -3.0f);
             Decide(patrol, 442470);
             EXPECT_EQ(patrol.m_TargetOverride, -1.0f);
             // With "batteringRam" the catch sends no sphere.
             t_CurrentMission = &ram;
             // A fresh rival has not caught anyone yet, so the contact counts again and takes the
             // stealth on from 2 to 1. Spheres are compared with the number before it, as the
             // first patrol's may still be there.
             Car& other = *Rivals({0})[0];
             other.SetAIType<PatrolType>();
             other.SetAIBehavior<PatrolBehavior>();
             const int spheres = Spheres();
             Car::OnRigContact(other, Player());
             EXPECT_EQ(Player().m_Stealth, 1.0f);
             EXPECT_EQ(Spheres(), spheres);
             t_CurrentMission = nullptr;
         }},
        {"a stay-ahead lead: 44100 for 15 s, then toward the distances; playerIsBehind once",
         [&] {
             testsupport::LogCapture log;
             Car& rival = *Rivals({44100})[0];
             auto* type = rival.SetAIType<StayAheadType>();
             rival.SetAIBehavior<StayAheadBehavior>();
             Player().m_Speed = 0.0f;
             // 900 ticks take it to 15 s, and the lead must not move on any of them, the last
             // included.
             for (int64_t t = 0; t <= 15 * 44100; t += 735) {
                 Decide(rival, t);
                 ASSERT_EQ(type->m_Lead, 44100) << t;
             }
             EXPECT_EQ(rival.ToCarTime(15 * 44100), 16 * 44100);
             // The limit of 120 s ends the loop if the lead never grows, and the check after it
             // then fails instead of the test hanging.
             int64_t t = 15 * 44100;
             while (type->m_Lead <= 74000 && t < 120 * 44100) Decide(rival, t += 735);
             EXPECT_GT(type->m_Lead, 74000);
             // More ticks beyond the point where the event was raised, so that a repeat would show
             // in the count.
             for (int i = 0; i < 100; ++i) Decide(rival, t += 735);
             EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event playerIsBehind\n"), 1);
             EXPECT_EQ(rival.m_Speed, 50.0f);
             // An override approaches with divisor 100 until its duration ends.
             type->SetOverride(1.0f, 1.0f, t);
             const int64_t from = type->m_Lead;
             const int64_t overrideEnd = t + 44100;
             Decide(rival, t += 735);
             // Each tick covers a hundredth of what is left, in whole samples. From a lead of
             // 74100, for example, the step is -30000 / 100 = -300.
             EXPECT_EQ(type->m_Lead, from + (44100 - from) / 100);
             // The override is still set after the tick at overrideEnd itself and is gone after
             // the next one, 735 samples later.
             while (t <= overrideEnd) {
                 EXPECT_EQ(type->m_OverrideLead, 44100);
                 Decide(rival, t += 735);
             }
             EXPECT_EQ(type->m_OverrideLead, StayAheadType::kNoOverride);
         }},
        {"a revealing stay-ahead rival flashes each playable note it passes once",
         [&] {
             t_CurrentMission = &reveal;
             std::vector<ButtonFlashCall> flashes;
             g_ButtonFlashRecord = &flashes;
             Car& rival = *Rivals({44100})[0];
             // The mission has to be in place before this, because the strategy already holds the
             // mission's values when the next lines read them.
             auto* type = rival.SetAIType<StayAheadType>();
             rival.SetAIBehavior<StayAheadBehavior>();
             EXPECT_TRUE(type->m_RevealsHiddenNotes);
             EXPECT_EQ(type->m_SlowDistance, 176400);
             EXPECT_EQ(type->m_ApproachDivisor, 500);
             // Revealing starts from here, so the expected count can take in all notes from the
             // beginning of the list.
             type->m_LastRevealTime = 0;
             for (int64_t t = 0; t <= 10 * 44100; t += 735) Decide(rival, t);
             // Notes are passed on the rival's own clock, which runs ahead of song time, so the
             // count goes up to its time at the last tick and leaves out a note exactly there.
             const int64_t r = rival.ToCarTime(10 * 44100);
             int expected = 0;
             for (const auto& command : CurrentSong().m_PlayerCommands[0])
                 if (command->m_Time < r)
                     for (const SongNote& note : command->m_Notes) expected += note.m_ButtonType != -1 ? 1 : 0;
             ASSERT_GT(expected, 0);
             EXPECT_EQ(static_cast<int>(flashes.size()), expected);
             // Equal times are allowed, as the notes of one chord share theirs.
             for (size_t i = 1; i < flashes.size(); ++i) EXPECT_LE(flashes[i - 1].time, flashes[i].time);
             // An empty first-player list reveals nothing.
             CurrentSong().m_PlayerCommands[0].clear();
             flashes.clear();
             for (int64_t t = 10 * 44100; t <= 12 * 44100; t += 735) Decide(rival, t);
             EXPECT_TRUE(flashes.empty());
             t_CurrentMission = nullptr;
         }},
        {"a contact discharges a positive static charge once",
         [&] {
             Car& rival = *Rivals({0})[0];
             Player().m_StaticCharge = 5.0f;
             rival.m_StaticCharge = -1.0f;
             m_Recorder->TakePlayNames();
             Car::OnRigContact(Player(), rival);
             // The same contact told from the rival's side. The player's charge is already 0 and
             // the rival's is negative, so nothing more discharges and m_Blocks stays at 1.
             Car::OnRigContact(rival, Player());
             EXPECT_EQ(Player().m_StaticCharge, 0.0f);
             EXPECT_EQ(Player().m_Blocks, 1);
             EXPECT_EQ(rival.m_StaticCharge, -1.0f);
             EXPECT_EQ(ParticlesOf("BarrierImpact", 1.0f, 1.0f, 0.0f), 1);
             EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"staticDischarge"});
             Car::OnRigContact(Player(), rival);
             EXPECT_EQ(Player().m_Blocks, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearParticles();
        c.run();
        // The rivals go, and every sphere left expires.
        m_Harness->DestroyRivals();
        // Far past the start of any sphere plus 22050, so the updates see all of them as expired.
        // The cases count spheres from zero, and one left over would spoil the next.
        m_Game->m_TickSample = int64_t{1} << 40;
        Entity::UpdateAll();
        Entity::UpdateAll();
        ASSERT_EQ(Spheres(), 0);
    }
}

// Zero, negative, NaN and infinite factors are all replaced by 1.0, with one log entry each time
// the strategy is set. The ticks then check that the lead stays a usable number between 0 and 5 s.
TEST_F(RivalStrategyTest, AFollowSpeedOfZeroOrNaNCountsAsOne) {
    for (float follow : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(follow);
        MissionNode mission;
        mission.m_FollowMissionSpeedPc = follow;
        t_CurrentMission = &mission;
        testsupport::LogCapture log;
        Car& rival = *Rivals({44100})[0];
        auto* type = rival.SetAIType<StayAheadType>();
        EXPECT_EQ(type->m_FollowSpeedFactor, 1.0f);
        EXPECT_EQ(testsupport::CountOf(log.Text(), "followMissionSpeedPc"), 1);
        Player().m_Speed = 120.0f;
        // Starts at 30 s, beyond the first 15 s in which the lead is fixed, so the ticks run the
        // part that moves it.
        for (int64_t t = 30 * 44100; t < 31 * 44100; t += 735) Decide(rival, t);
        EXPECT_GT(type->m_Lead, 0);
        EXPECT_LT(type->m_Lead, 220500);
        t_CurrentMission = nullptr;
    }
}

// A value of the wrong JSON type is passed over without an error and the field keeps its default:
// text or true is no number, and 1 is no boolean. The second read fills the same node with proper
// types, where a whole number such as 2 also serves for a float.
TEST_F(RivalStrategyTest, MissionKeysOfTheWrongTypeKeepTheirDefaults) {
    MissionNode mission;
    mission.ReadRivalValues(nlohmann::json::parse(R"({"rivaltype": "2", "StatsBasedRubberBandingAmount": true,
        "m_BotsOnSidesOfTrack": 1, "followMissionSpeedPc": [1], "stayAheadRivalMaxDistanceSeconds": "4",
        "missionpickupsenabled": null, "batteringRam": {}})"));
    EXPECT_EQ(mission.m_RivalType, 0);
    EXPECT_EQ(mission.m_RubberBandingAmount, 1.0f);
    EXPECT_FALSE(mission.m_BotsOnSidesOfTrack);
    EXPECT_EQ(mission.m_FollowMissionSpeedPc, 1.0f);
    // The distance is optional, and this checks that it is unset, not that it is zero.
    EXPECT_FALSE(mission.m_StayAheadMaxDistanceSeconds);
    EXPECT_FALSE(mission.m_MissionPickupsEnabled);
    EXPECT_FALSE(mission.m_BatteringRam);
    mission.ReadRivalValues(nlohmann::json::parse(R"({"rivaltype": 4, "StatsBasedRubberBandingAmount": 0.5,
        "m_BotsOnSidesOfTrack": true, "followMissionSpeedPc": 0.8, "stayAheadRivalMinDistanceSeconds": 2,
        "reridodarevealshiddennotes": true})"));
    EXPECT_EQ(mission.m_RivalType, 4);
    EXPECT_EQ(mission.m_RubberBandingAmount, 0.5f);
    EXPECT_TRUE(mission.m_BotsOnSidesOfTrack);
    EXPECT_FLOAT_EQ(mission.m_FollowMissionSpeedPc, 0.8f);
    // An unset value would read as 0 here and fail the comparison.
    EXPECT_EQ(mission.m_StayAheadMinDistanceSeconds.value_or(0.0f), 2.0f);
    EXPECT_TRUE(mission.m_RevealsHiddenNotes);
    // A number too large for a float reads as infinity, which counts as 1.0.
    mission.ReadRivalValues(nlohmann::json::parse(R"({"StatsBasedRubberBandingAmount": 1e300})"));
    // The accessor is what puts 1.0 in place of a non-finite amount, so it is read here and not
    // the field.
    EXPECT_EQ(mission.RubberBandingAmount(), 1.0f);
}

// Five lane objects and five rivals surround the window, which leaves out the press itself and the
// sample 3 s (132300 samples) later. One refused shot comes first, then one through the boost
// button and two called directly, each after refilling the gauge.
TEST_F(RivalStrategyTest, TheWeaponClearsTheNextThreeSeconds) {
    MissionNode mission;
    mission.m_BoostEnabled = true;
    mission.m_BacktraceWeapon = true;
    mission.m_FightMission = true;
    t_CurrentMission = &mission;
    testsupport::LogCapture log;
    // Lane objects of several types from the press on; the press stands at the first.
    AddLaneObject(10.0f, 3, 0.0f);
    AddLaneObject(10.25f, 4, 0.0f);
    AddLaneObject(11.0f, 6, 0.0f);
    const int64_t t = m_Game->BeatsToSamples(10.0f);
    const float farBeat = static_cast<float>(CurrentSong().SamplesToPosition(t + 132300));
    AddLaneObject(farBeat, 7, 0.0f);
    AddLaneObject(farBeat + 0.25f, 3, 0.0f);
    // Positions are float beats, so they are read back and converted to samples as stored. The
    // fourth object is meant for the window's end but may round to either side of it, which is why
    // the expected flags are computed and it is missing from the assertion below.
    auto times = [&] {
        std::vector<int64_t> u;
        Track& track = *m_Game->m_Track;
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        for (const auto& node : lanes->m_Nodes) u.push_back(m_Game->BeatsToSamples(node.m_Position.value));
        return u;
    };
    // Reading also arms every object again, so each call reports only what was disarmed since the
    // one before. Calling it twice after one shot would give all false the second time.
    auto disarmed = [&] {
        std::vector<bool> d;
        Track& track = *m_Game->m_Track;
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        for (auto& node : lanes->m_Nodes) {
            d.push_back(!node.m_Value.m_Armed);
            node.m_Value.m_Armed = true;
        }
        return d;
    };
    const std::vector<int64_t> u = times();
    ASSERT_EQ(u.size(), 5u);
    ASSERT_EQ(u[0], t);
    std::vector<bool> inside;
    int insideCount = 0;
    for (int64_t v : u) {
        inside.push_back(t < v && v < t + 132300);
        insideCount += inside.back() ? 1 : 0;
    }
    ASSERT_TRUE(inside[1] && inside[2] && !inside[4]);
    // 2.9 s ahead, one sample inside 3 s, exactly 3 s, level with the press, and 1 s behind. Only
    // the first two are within reach.
    std::vector<Car*> r = Rivals({127890, 132299, 132300, 0, -44100});
    Car& player = Player();

    // 99 % of the gauge: only the refusal's sound.
    player.m_BoostPower = 0.99f * player.GetBoostCapacity();
    m_Recorder->TakePlayNames();
    ClearParticles();
    EXPECT_FALSE(player.FireBoostWeapon(t));
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"hyperend"});
    EXPECT_TRUE(m_Recorder->Particles().empty());
    EXPECT_EQ(player.m_WeaponsFired, 0);
    EXPECT_EQ(disarmed(), std::vector<bool>(5, false));

    // A full gauge fires through the boost button and empties it.
    player.m_BoostPower = player.GetBoostCapacity();
    m_Game->m_FightMeter = 5.0f;
    EXPECT_TRUE(player.OnBoostButton(t));
    EXPECT_EQ(player.m_BoostPower, 0.0f);
    // The press is used up by the weapon and does not start a boost as well.
    EXPECT_FALSE(player.m_BoostHeld);
    const std::vector<std::string> plays = m_Recorder->TakePlayNames();
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays[0], "boostAttack");
    const bool wrecked[] = {true, true, false, false, false};  // 2.9 s and just under 3 s ahead
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i]->m_Wrecked, wrecked[i]) << i;
    // The first count is for wrecked rivals, the second for cleared lane objects.
    EXPECT_EQ(player.m_AttackCounts[0], 2);
    EXPECT_EQ(player.m_AttackCounts[1], insideCount);
    EXPECT_EQ(disarmed(), inside);
    // Nine white impacts per object, and one per wrecked rival.
    EXPECT_EQ(ParticlesOf("BarrierImpact", 1.0f, 1.0f, 1.0f), 9 * insideCount + 2);
    EXPECT_EQ(ParticlesOf("BarrierImpact", 1.0f, 0.5f, 0.5f), 1);
    EXPECT_EQ(ParticlesOf("HyperBegin", 1.0f, 0.5f, 0.5f), 1);
    EXPECT_EQ(ParticlesOf("LightningOrb", 1.0f, 0.5f, 0.5f), 1);
    EXPECT_EQ(ParticlesOf("ImpactSpark", 1.0f, 0.5f, 0.5f), 20);
    // No notes for two seconds; line notes from then on.
    EXPECT_FALSE(player.CanPlayNotes(t + 88199, -1));
    EXPECT_TRUE(player.CanPlayNotes(t + 88200, -1));
    // A side's line note may have begun before the press; otherwise it has to wait for the two
    // seconds, less 2205 samples (0.05 s).
    for (int side = 0; side < 2; ++side)
        EXPECT_TRUE(player.m_NextLineNoteStart[side] < t || player.m_NextLineNoteStart[side] >= t + 88200 - 2205) << side;
    // A fight's balance swings by one.
    EXPECT_EQ(m_Game->m_FightStamp, t);
    // Either direction is accepted, so 4 and 6 both pass.
    EXPECT_EQ(std::fabs(m_Game->m_FightMeter - 5.0f), 1.0f);

    // The three seconds end strictly before t + 132300: the far object stands
    // exactly there for a press at u - 132300, and one sample later it is inside.
    for (int64_t later : {int64_t{0}, int64_t{1}}) {
        // Each shot empties the gauge, and one below full is refused, so it is filled before every
        // shot.
        player.m_BoostPower = player.GetBoostCapacity();
        EXPECT_TRUE(player.FireBoostWeapon(u[3] - 132300 + later));
        // The call also arms the object again, so the second round starts fresh. One sample later
        // the window ends at u[3] + 1 and takes the object in.
        EXPECT_EQ(disarmed()[3], later == 1) << later;
    }
    // The race's first shot and first object raise their events; later ones do not.
    EXPECT_EQ(player.m_WeaponsFired, 3);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event firstweapon\n"), 1);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event destroyBarrier\n"), 1);
    t_CurrentMission = nullptr;
}
