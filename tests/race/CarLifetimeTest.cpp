// A rig's construction and destruction, the rig lists and the small helpers
// that live with the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "race/Car.h"
#include "race/rivals/AIBehavior.h"
#include "race/rivals/AIType.h"
#include "race/rivals/CarComponent.h"
#include "race/rivals/RaceBehavior.h"
#include "race/rivals/RacerType.h"

namespace {

// Follows a rig from construction to deletion, then checks the small helpers around it. The
// fixture builds a Game and publishes it through g_Game before the test body runs, because tests
// use the game's own rigs and lists beside their local ones. Rigs come in two kinds here: stack
// rigs that go when their block ends, and heap rigs from Entity::Create that leave through Destroy
// and the next Entity::UpdateAll. Both kinds enter g_Cars, so a test that looks there sees the
// game's rigs as well as its own.
class CarLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
    }
    void TearDown() override {
        // The Game goes while g_Game still points to it, so code that runs during its destruction
        // can reach it through the global.
        m_Game.reset();
        g_Game = nullptr;
    }
    std::unique_ptr<Game> m_Game;
};

// Compares addresses and never reads through car, so a test may ask about a rig that has already
// been deleted.
bool Listed(const std::vector<Car*>& list, const Car* car) {
    return std::find(list.begin(), list.end(), car) != list.end();
}

}  // namespace

// Floats and integers share one table by widening to double, which keeps a float's exact value.
// That is why fractions are written as 0.2f and not 0.2: the double 0.2 differs from the widened
// float, and the exact comparison would fail.
TEST_F(CarLifetimeTest, ConstructorGivesTheListedValues) {
    Car c;
    struct Case {
        const char* name;
        double actual;
        double expected;
    };
    const Case cases[] = {
        {"engine sound", double(c.m_EngineSound), -1},
        {"slide sound", double(c.m_SlideSound), -1},
        {"draft sound", double(c.m_DraftSound), -1},
        {"alongside sound", double(c.m_AlongsideSound), -1},
        {"last judged sample", double(c.m_LastJudgedSample), -44100},
        {"player index", double(c.m_PlayerIndex), -1},
        {"active", double(c.m_Active), 1},
        {"ranked", double(c.m_Ranked), 1},
        {"AI error", c.m_AIError, 0.2f},
        {"speed scale", c.m_SpeedScale, 1},
        {"speed factor", c.m_SpeedFactor, 1},
        {"collision radius", c.m_CollisionRadius, 2},
        {"place", double(c.m_Place), -1},
        {"ahead of the pace car", double(c.m_AheadOfPaceCar), 1},
        {"finish stamp", double(c.m_FinishStamp), -1},
        {"colour combo id", double(c.m_ColourComboId), -1},
        {"colour combo hits", double(c.m_ColourComboHits), -1},
        {"turn slow", c.m_TurnSlow, 1},
        {"handling", c.m_Handling, 1},
        {"turn slow while steering", c.m_TurnSlowWhileSteering, 1},
        {"miss evasion cooldown", c.m_MissEvasionCooldown, FLT_MAX},
        {"submerged gauge", c.m_SubmergedGauge, 1},
        {"pickup max", c.m_PickupMax, 100},
        {"lane slot column", double(c.m_LaneSlots[9].column), -1},
        {"lane slot value", c.m_LaneSlots[0].value, 1},
        {"empty-press column", double(c.m_EmptyPressColumn), -1},
        {"boost sound 0", double(c.m_BoostSounds[0]), -1},
        {"boost sound 1", double(c.m_BoostSounds[1]), -1},
        {"hyper charge sound", double(c.m_HyperChargeSound), -1},
        {"fire sound", double(c.m_FireSound), -1},
        {"static sound", double(c.m_StaticSound), -1},
        {"wall sound", double(c.m_WallSound), -1},
        {"hyper charge particle", double(c.m_HyperChargeParticle), -1},
        {"follow second", double(c.m_FollowSecond), -1},
        {"follows steering", c.m_FollowsSteering, 1},
        {"leech second", double(c.m_LeechSecond), -1},
        {"clock ring index", double(c.m_ClockRingIndex.load()), 0},
        {"clock rate", double(c.m_CurrentClock.load()->rate), 0},
        {"visual spin damping", c.m_VisualSpin.m_Damping, 0.1f},
        {"visual spin wraps", double(c.m_VisualSpin.m_Wrap), 1},
        {"visual spin period", c.m_VisualSpin.m_Period, 6.28318531f},
        {"visual spin min", c.m_VisualSpin.m_Min, -FLT_MAX},
        {"hit twist damping", c.m_HitTwist.m_Damping, 0.05f},
        {"hit twist wraps", double(c.m_HitTwist.m_Wrap), 1},
        {"zig-zag spin damping", c.m_ZigZagSpin.m_Damping, 0.075f},
        {"zig-zag spin wraps", double(c.m_ZigZagSpin.m_Wrap), 1},
        {"bounce damping", c.m_Bounce.m_Damping, 0.05f},
        {"bounce min", c.m_Bounce.m_Min, -0.5f},
        {"bounce wraps", double(c.m_Bounce.m_Wrap), 0},
        {"impact shake min", c.m_ImpactShake.m_Min, 0},
        {"impact shake max", c.m_ImpactShake.m_Max, FLT_MAX},
        {"health bar sound", double(c.m_HealthBar.m_SoundId), -1},
        {"health bar volume", c.m_HealthBar.m_Volume, 0.75f},
        {"health bar pan", c.m_HealthBar.m_Pan, -1},
        {"health bar target", c.m_HealthBar.m_Target, 0},
        {"health bar start", double(c.m_HealthBar.m_Start), 0},
        {"health bar rate", c.m_HealthBar.m_Rate, 2},
        {"power bar sound", double(c.m_PowerBar.m_SoundId), -1},
        {"power bar volume", c.m_PowerBar.m_Volume, 1},
        {"power bar pan", c.m_PowerBar.m_Pan, 1},
        {"power bar from", c.m_PowerBar.m_From, 0},
        {"power bar rate", c.m_PowerBar.m_Rate, 4},
        {"health", c.m_Health, 0},
        {"speed", c.m_Speed, 0},
        {"rig level", double(c.m_RigLevel), 0},
    };
    for (const Case& k : cases) EXPECT_EQ(k.actual, k.expected) << k.name;
    // Comparing addresses, not contents, shows that the clock pointer starts on slot 0 of this
    // very rig's ring.
    EXPECT_EQ(c.m_CurrentClock.load(), &c.m_ClockRing[0]);
    EXPECT_EQ(c.m_Transform->position, math::Vec3(0.0f));
    EXPECT_EQ(c.m_Transform->scale, math::Vec3(1.0f));
    EXPECT_EQ(c.m_LastNote.m_ButtonType, -1);
    EXPECT_EQ(c.m_SideNoteQueues[0].notes.max_capacity(), 15u);
    EXPECT_EQ(c.m_LateralQueue.max_capacity(), 15u);
    // Every rig starts with the plain racing behaviour and strategy, owned by it.
    auto* behavior = dynamic_cast<RaceBehavior*>(c.m_Behavior.get());
    auto* type = dynamic_cast<RacerType*>(c.m_Type.get());
    // The lines below read through both pointers, so a failed cast has to end the test here.
    ASSERT_NE(behavior, nullptr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(behavior->m_Car, &c);
    EXPECT_EQ(type->m_Car, &c);
    EXPECT_TRUE(behavior->MayBoost());
    // This test rebuilt no list, so the constructor itself must have entered the rig.
    EXPECT_TRUE(Listed(g_Cars, &c));
}

// A rig built on its own starts active with player index -1, as the table above shows. The Game's
// set-up has to overwrite both for its two rigs.
TEST_F(CarLifetimeTest, GamePlayerRigsWaitInactiveForARace) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(m_Game->m_PlayerRigs[i].m_Active);
        EXPECT_EQ(m_Game->m_PlayerRigs[i].m_PlayerIndex, i);
        EXPECT_TRUE(Listed(g_Cars, &m_Game->m_PlayerRigs[i]));
    }
}

// The bases in list order are -8, -2, 0.5 and 3. Rig c would sit at 1.0 between d and a, but it is
// inactive and must be left out.
TEST_F(CarLifetimeTest, ActiveListDropsInactiveRigsAndSortsByLateralBase) {
    Car a, b, c, d;
    a.m_Lateral.base = 3.0f;
    b.m_Lateral.base = -2.0f;
    c.m_Lateral.base = 1.0f;
    c.m_Active = false;
    d.m_Lateral.base = 0.5f;
    // The game's rigs start inactive, so the first is switched on to appear; the second stays off
    // and has to be absent.
    m_Game->m_PlayerRigs[0].m_Active = true;
    m_Game->m_PlayerRigs[0].m_Lateral.base = -8.0f;
    Car::RebuildActiveList();
    const std::vector<Car*> expected = {&m_Game->m_PlayerRigs[0], &b, &d, &a};
    EXPECT_EQ(g_ActiveCars, expected);
}

// Sound sources form a fixed pool that rigs take from when built and give back to when deleted.
// The test drains the pool, goes one over, frees one and shows that the next rig picks up that
// very slot.
TEST_F(CarLifetimeTest, SourcesRunOutAtThirtyTwoAndComeBackWithTheRig) {
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    int free = 0;
    // Counted at run time, not taken as 32, so the loop below drains the pool exactly even if rigs
    // alive already hold sources.
    for (const auto& source : sounds.m_Sources) free += source.m_Owner ? 0 : 1;
    std::vector<Car*> rigs;
    for (int i = 0; i < free; ++i) {
        rigs.push_back(Entity::Create<Car>());
        // Entered in the game's list so that the Game's destructor disposes of these heap rigs.
        m_Game->m_ComputerCars.push_back(rigs.back());
        EXPECT_GE(rigs.back()->m_SoundSource, 0);
    }
    auto* extra = Entity::Create<Car>();  // the 33rd source there is not
    // Running out does not stop the rig from being built; it holds -1 in place of a source index.
    EXPECT_EQ(extra->m_SoundSource, -1);
    // Saved now because the rig is gone after UpdateAll, and its index is still needed to look up
    // the source.
    const int32_t freed = rigs.front()->m_SoundSource;
    rigs.front()->Destroy();
    // The entry has to leave the list along with the rig, or the Game's destructor would find a
    // pointer to a deleted one.
    m_Game->m_ComputerCars.erase(m_Game->m_ComputerCars.begin());
    EXPECT_TRUE(Listed(g_Cars, rigs.front()));  // until the update pass deletes it
    Entity::UpdateAll();
    EXPECT_FALSE(Listed(g_Cars, rigs.front()));
    EXPECT_EQ(sounds.m_Sources[freed].m_Owner, nullptr);
    auto* next = Entity::Create<Car>();
    // The extra rig holds no source, so the freed slot is the one left to take.
    EXPECT_EQ(next->m_SoundSource, freed);
    // These two are not in m_ComputerCars, so the test destroys them itself and the UpdateAll that
    // follows deletes them.
    extra->Destroy();
    next->Destroy();
    Entity::UpdateAll();
    // The game's destructor takes the rest through the deletion list.
}

namespace {

// A behaviour and a strategy that own memory: deleting them through the rig's
// base pointers must free it (the sanitizers watch).
class HoardingBehavior : public RaceBehavior {
public:
    HoardingBehavior() : m_Hoard(std::make_unique<std::vector<int>>(1000, 7)) {}
    // Counts through a pointer, so s_Removed must be set before a behaviour of this type is
    // replaced.
    void OnRemove() override { ++*s_Removed; }
    std::unique_ptr<std::vector<int>> m_Hoard;
    static inline int* s_Removed = nullptr;
};

class HoardingType : public RacerType {
public:
    std::vector<double> m_Hoard = std::vector<double>(1000, 1.0);
};

}  // namespace

// Replacing a behaviour runs OnRemove, while destroying the rig does not. With two behaviours set
// in turn, the count goes to 1 at the second SetAIBehavior and stays there.
TEST_F(CarLifetimeTest, DerivedBehaviourAndStrategyAreDeletedWhole) {
    int removed = 0;
    HoardingBehavior::s_Removed = &removed;
    {
        Car car;
        HoardingBehavior* first = car.SetAIBehavior<HoardingBehavior>();
        EXPECT_EQ(first->m_Car, &car);
        EXPECT_EQ(car.SetAIType<HoardingType>()->m_Car, &car);
        car.SetAIBehavior<HoardingBehavior>();  // the first one is told, then deleted
        EXPECT_EQ(removed, 1);
    }
    // The rig's destructor deletes without the removal hook.
    EXPECT_EQ(removed, 1);
}

TEST_F(CarLifetimeTest, SmallOperations) {
    Car car;
    struct Case {
        const char* name;
        std::function<float()> run;
        float expected;
    };
    // The returned closure holds the rig by reference and the level by value. It writes m_RigLevel
    // just before reading the speed, so rows that share the rig don't disturb one another.
    auto classSpeed = [&](int level) {
        return [&car, level] {
            car.m_RigLevel = level;
            return car.GetClassSpeed();
        };
    };
    // With f at 0 the velocity of 5 must add nothing, yet wrapping still applies: 7 becomes about
    // 0.717 with wrap on and stays 7 with it off.
    auto stepped = [](float value, bool wrap, float velocity, float f) {
        return [=] {
            DampedValue d;
            d.m_Value = value;
            d.m_Wrap = wrap;
            d.m_Velocity = velocity;
            d.Step(f);
            return d.m_Value;
        };
    };
    // The rows expect the vertical scale to follow the size of d: 1.25 up to 1, 0.75 from 5 on,
    // and 1.0 at 3, half way between those limits.
    auto laneScaleY = [&](float d) {
        return [d] {
            Transform t;
            Car::LaneSlotTransform(t, {0, 0.0f, d}, 0, 0, 4.0f);  // column 0 sits at -4
            return t.scale.y;
        };
    };
    // The mirror rows pass sample, kind, start, length, from and to: sample 200 with start 100 and
    // length 200 is half way, so 1 to 3 gives 2. Kinds 6 and 8 negate the result; 5 and 7 also
    // swap the ends, so kind 5 begins at -3 and kind 7 finishes at -1. With length 0 the jump to
    // the end value falls on the start sample itself. Class speed stops at 4.8 from level 4 on,
    // and level -1 gives 4.8 too.
    const Case cases[] = {
        {"class speed 0", classSpeed(0), 4.0f},
        {"class speed 2", classSpeed(2), 4.4f},
        {"class speed 3", classSpeed(3), 4.6f},
        {"class speed 4", classSpeed(4), 4.8f},
        {"class speed 7", classSpeed(7), 4.8f},
        {"class speed -1", classSpeed(-1), 4.8f},
        {"line side 5", [] { return float(Car::LineNoteSide(5)); }, 0},
        {"line side 6", [] { return float(Car::LineNoteSide(6)); }, 0},
        {"line side 7", [] { return float(Car::LineNoteSide(7)); }, 1},
        {"line side 8", [] { return float(Car::LineNoteSide(8)); }, 1},
        {"line side 4", [] { return float(Car::LineNoteSide(4)); }, -1},
        {"line side 9", [] { return float(Car::LineNoteSide(9)); }, -1},
        {"line side -1", [] { return float(Car::LineNoteSide(-1)); }, -1},
        {"mirror 0 before the start", [] { return Car::MirrorOffsets(50, 0, 100, 200, 1, 3); }, 1},
        {"mirror 0 halfway", [] { return Car::MirrorOffsets(200, 0, 100, 200, 1, 3); }, 2},
        {"mirror 0 past the end", [] { return Car::MirrorOffsets(900, 0, 100, 200, 1, 3); }, 3},
        {"mirror 5 swaps", [] { return Car::MirrorOffsets(100, 5, 100, 200, 1, 3); }, -3},
        {"mirror 7 swaps at the end", [] { return Car::MirrorOffsets(300, 7, 100, 200, 1, 3); }, -1},
        {"mirror 6 negates", [] { return Car::MirrorOffsets(300, 6, 100, 200, 1, 3); }, -3},
        {"mirror 8 negates", [] { return Car::MirrorOffsets(0, 8, 100, 200, 1, 3); }, -1},
        {"mirror length 0 before", [] { return Car::MirrorOffsets(99, 0, 100, 0, 1, 3); }, 1},
        {"mirror length 0 at the start", [] { return Car::MirrorOffsets(100, 0, 100, 0, 1, 3); }, 3},
        {"mirror length 0 after", [] { return Car::MirrorOffsets(101, 6, 100, 0, 1, 3); }, -3},
        {"damped step 0 wraps 7", stepped(7.0f, true, 5.0f, 0.0f), 7.0f - 6.28318531f},
        {"damped step 0 keeps", stepped(7.0f, false, 5.0f, 0.0f), 7.0f},
        {"lane slot |d| 0", laneScaleY(0.0f), 1.25f},
        {"lane slot |d| 1", laneScaleY(-1.0f), 1.25f},
        {"lane slot |d| 3", laneScaleY(3.0f), 1.0f},
        {"lane slot |d| 5", laneScaleY(5.0f), 0.75f},
        {"lane slot |d| 9", laneScaleY(-9.0f), 0.75f},
    };
    for (const Case& c : cases) {
        const float v = c.run();
        // Length 0 at its own start sample would be 0 divided by 0 without a special case; this
        // check makes such a result plain.
        EXPECT_FALSE(std::isnan(v)) << c.name;
        EXPECT_NEAR(v, c.expected, 1e-5f) << c.name;
    }
}

TEST_F(CarLifetimeTest, DampedStepZeroLeavesVelocityAndBarTweenLands) {
    DampedValue d;
    d.m_Value = 7.0f;
    d.m_Velocity = 5.0f;
    d.m_Wrap = true;
    d.Step(0.0f);
    EXPECT_NEAR(d.m_Value, 0.7168147f, 1e-5f);
    EXPECT_EQ(d.m_Velocity, 5.0f);
    // The wrap left 0.7168, which is under the new minimum, so even a step of 0 has to clamp.
    d.m_Min = 2.0f;
    d.Step(0.0f);  // below the minimum: held there and stopped
    EXPECT_EQ(d.m_Value, 2.0f);
    EXPECT_EQ(d.m_Velocity, 0.0f);

    BarTween bar;
    // SetAt moves the bar's start value toward the new target by the share of the running
    // animation already done. Here that share must be 0; with an old start it would be 1, and the
    // bar would show 10 at once.
    bar.m_Start = 1000;  // an animation from 0 just begun
    bar.SetAt(10.0f, true, 1000);
    EXPECT_NEAR(bar.CurrentAt(1250), 5.0f, 1e-5f);
    EXPECT_NEAR(bar.CurrentAt(1500), 10.0f, 1e-5f);
    // The last animation is over: a new value shows at once.
    bar.SetAt(4.0f, true, 2000);
    EXPECT_NEAR(bar.CurrentAt(2000), 4.0f, 1e-5f);
    // Half way through, the bar starts from the blend toward the new target.
    bar.SetAt(8.0f, true, 2250);
    // The animation begun at 2000 from 4 is 250 of its 500 units old, so the share is 0.5 and the
    // new start value is 4 + (8 - 4) * 0.5 = 6.
    EXPECT_NEAR(bar.m_From, 6.0f, 1e-5f);
    EXPECT_NEAR(bar.CurrentAt(2250), 6.0f, 1e-5f);
}

TEST_F(CarLifetimeTest, DisplaySpeedOfARigWithoutNotesIsZero) {
    Car car;
    m_Game->m_SongEndSample = 150 * 44100;  // a race time factor of 1
    // A fresh rig has counted no notes, and the result must then be a plain 0; with 50 notes the
    // same argument gives 21.
    EXPECT_EQ(car.GetDisplaySpeed(3.0f), 0.0f);
    car.m_Judgements.m_Notes = 50;
    EXPECT_FLOAT_EQ(car.GetDisplaySpeed(3.0f), 21.0f);
}

TEST_F(CarLifetimeTest, ResetRaceRewindsTheStamps) {
    Car car;
    // Values a fresh rig would not have, so the checks below prove the reset and not the
    // constructor's defaults.
    car.m_ColumnSlots[3].active = true;
    car.m_ColumnSlots[3].note.m_RaceValueA = 99;
    car.m_BoostEnd = 5;
    car.ResetRace();
    // -4410000 is 100 seconds before sample 0 at 44100 samples a second, so a test of elapsed time
    // reads these stamps as long past.
    EXPECT_EQ(car.m_NextLineNoteStart[0], -4410000);
    EXPECT_EQ(car.m_NextLineNoteStart[1], -4410000);
    EXPECT_EQ(car.m_BoostEnd, -4410000);
    EXPECT_EQ(car.m_HyperStart, -4410000);
    // Negative, so that a section starting at 0 is not taken for one already completed.
    EXPECT_EQ(car.m_CompletedSteeringSection.value, -1.0f);
    EXPECT_FALSE(car.m_ColumnSlots[3].active);
    EXPECT_EQ(car.m_ColumnSlots[3].note.m_RaceValueA, 0);
}
