// Damage, healing, heat, static charge, the wreck, rig collisions, attack hits
// and coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "editors/SongEditor.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "race/rivals/BoostAttack.h"
#include "render/NewParticle.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "support/TestSupport.h"

namespace {

// Puts rigs into exact states by writing their fields, runs one Car operation at a fixed tick and
// compares the resulting fields with worked-out values. Side effects are checked through a
// RaceRecorder attached to the Game; its Take calls hand over what was captured and empty it, so a
// later check sees only what came after. Table-driven tests call NewGame per case, which swaps the
// Game behind g_Game, so references from Player() must be fetched again afterwards. Rivals are
// locals declared after that call, and so go away before their Game does. CoinTest adds generated
// content and a loaded song on top.
class CarDamageTest : public ::testing::Test {
protected:
    // The race step's thread: dialog events fire here, not queued.
    void SetUp() override {
        t_ThreadRole = 1;
        NewGame();
    }
    // Undoes things in dependency order: the recorder refers to the Game and goes first, and
    // g_Game is cleared last, so that code run by Game's destructor still finds the pointer set.
    void TearDown() override {
        t_ThreadRole = 0;
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    // Also called inside tests to start a case from scratch. The old recorder has to go before the
    // assignment below destroys the Game it was attached to, and the song and mission pointers are
    // cleared so that nothing carries over from one case to the next.
    void NewGame() {
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        // 150 seconds at 44100 samples a second, 6,615,000, far beyond the tick 441000 that the
        // collision tests use.
        m_Game->m_SongEndSample = 150 * 44100;
        m_Recorder = std::make_unique<RaceRecorder>(*m_Game);
    }
    // Hands out a rig owned by the Game, with full health. Health is copied after SetUpStats, so
    // it matches the maximum in force at that point; a test that wants other numbers overwrites
    // both afterwards.
    Car& Player(int index = 0) {
        Car& car = m_Game->m_PlayerRigs[index];
        car.SetUpStats();
        car.m_Active = true;
        car.m_Health = car.m_MaxHealth;
        return car;
    }
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceRecorder> m_Recorder;
};

// Stands in for the current campaign and keeps the rigs reported to it. Storing pointers instead
// of a count lets a test check both which rig was reported and that it came once. The pointers are
// not owned.
class CountingCampaign : public Campaign {
public:
    void OnRigDestroyed(Car& rig) override { destroyed.push_back(&rig); }
    std::vector<Car*> destroyed;
};

}  // namespace

TEST_F(CarDamageTest, DamageGoesThroughTheShieldFirstAndKeepsARigAlive) {
    struct Case {
        const char* name;
        float shield, health, amount;
        bool shieldFirst, lethal;
        // A nullptr in the table makes an empty function, so the loop tests it before calling;
        // calling an empty std::function throws.
        std::function<void(Game&, Car&)> setUp;
        // The result is the share of the amount that got past the shield and was taken from
        // health: with shield 4, health 30 and amount 10, 6 gets through and 6 / 10 = 0.6. Without
        // lethal, 50 on 30 health stops at 0.1, yet still counts 30 as taken and returns 30 / 50 =
        // 0.6.
        float shieldAfter, healthAfter, taken, result;
    };
    const Case cases[] = {
        {"shield too small", 4, 30, 10, true, true, nullptr, 0, 24, 6, 0.6f},
        {"shield holds", 12, 30, 10, true, true, nullptr, 2, 30, 0, 0.0f},
        {"not lethal", 0, 30, 50, false, false, nullptr, 0, 0.1f, 30, 0.6f},
        {"lethal", 0, 30, 50, false, true, nullptr, 0, 0, 30, 0.6f},
        {"shield ignored", 5, 30, 10, false, true, nullptr, 5, 20, 10, 1.0f},
        {"finished", 4, 30, 10, true, true, [](Game&, Car& c) { c.m_Finished = true; }, 4, 30, 0, 0.0f},
        {"editing", 4, 30, 10, true, true,
         [](Game& g, Car&) {
             // The Game owns the editor and m_CurrentEditor only points to it. Having a current
             // editor is what switches damage off here.
             g.m_SongEditor = std::make_unique<SongEditor>();
             g.m_CurrentEditor = g.m_SongEditor.get();
         },
         4, 30, 0, 0.0f},
        // An amount of 0 or less changes nothing and is no division by zero.
        {"nothing, shield first", 4, 30, 0, true, true, nullptr, 4, 30, 0, 0.0f},
        {"nothing", 4, 30, 0, false, true, nullptr, 4, 30, 0, 0.0f},
        {"negative", 4, 30, -5, true, false, nullptr, 4, 30, 0, 0.0f},
    };
    for (const Case& c : cases) {
        NewGame();
        Car& car = Player();
        car.m_MaxHealth = 30.0f;
        car.m_Shield = c.shield;
        car.m_Health = c.health;
        if (c.setUp) c.setUp(*m_Game, car);
        const float result = car.TakeDamage(c.amount, c.shieldFirst, c.lethal);
        EXPECT_FALSE(std::isnan(result)) << c.name;
        EXPECT_FLOAT_EQ(result, c.result) << c.name;
        EXPECT_FLOAT_EQ(car.m_Shield, c.shieldAfter) << c.name;
        EXPECT_FLOAT_EQ(car.m_Health, c.healthAfter) << c.name;
        EXPECT_FLOAT_EQ(car.m_DamageTaken, c.taken) << c.name;
        // This holds for the lethal case too: TakeDamage brings health to 0 but does not wreck the
        // rig. That is a separate step, done by Die.
        EXPECT_FALSE(car.m_Wrecked) << c.name;
        // Drops the bare pointer while the editor it refers to still exists; the next NewGame
        // destroys that editor with its Game.
        m_Game->m_CurrentEditor = nullptr;
    }
}

TEST_F(CarDamageTest, HealingHalvesOnAHardBarFillsTheBatteryAndCaps) {
    Car& car = Player();
    car.m_MaxHealth = 100.0f;
    car.m_Health = 10.0f;
    m_Game->m_CurrentCampaign->m_HardHealthBar = true;
    // A heal of 10 counts as 5 on the hard bar, so 10 becomes 15. The bar's target is a fraction
    // of the maximum, 15 / 100 = 0.15.
    car.Heal(10.0f, false);
    EXPECT_FLOAT_EQ(car.m_Health, 15.0f);
    EXPECT_FLOAT_EQ(car.m_HealthBar.m_Target, 0.15f);
    m_Game->m_CurrentCampaign->m_HardHealthBar = false;

    MissionNode battery;
    // Only healing beyond full health goes into the battery. 95 + 8 is 3 over, below the target of
    // 5 and therefore silent. The next 4 all overflow and bring it to 7: the excess over 5 is
    // kept, the tick is stored and the sound plays. Once full, a further heal changes nothing and
    // plays nothing.
    battery.m_BatteryTarget = 5.0f;
    t_CurrentMission = &battery;
    car.m_Health = 95.0f;
    m_Game->m_TickSample = 7350;
    car.Heal(8.0f, true);  // 3 over
    EXPECT_FLOAT_EQ(car.m_HealOverflow, 3.0f);
    EXPECT_FLOAT_EQ(car.m_Health, 100.0f);
    EXPECT_TRUE(m_Recorder->TakePlayNames().empty());
    car.Heal(4.0f, true);  // 7: the battery is full
    EXPECT_FLOAT_EQ(car.m_HealOverflow, 7.0f);
    EXPECT_EQ(car.m_LastOverflowTime, 7350);
    car.Heal(4.0f, true);
    EXPECT_FLOAT_EQ(car.m_HealOverflow, 7.0f);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"speed_boost_unlock_01"});

    // A computer rig fills no battery.
    Car rival;
    // The mission with the battery is still current here, so the overflow of 9 is ignored because
    // of the rig, not for lack of a battery. Health still stops at the maximum.
    rival.m_MaxHealth = 100.0f;
    rival.m_Health = 99.0f;
    rival.Heal(10.0f, false);
    EXPECT_EQ(rival.m_HealOverflow, 0.0f);
    EXPECT_EQ(rival.m_Health, 100.0f);
}

TEST_F(CarDamageTest, HeatFlashesOnceWhenItPassesThirty) {
    Car& car = Player();
    // 29 + 2 = 31 passes thirty but returns false; 31 + 9 = 40 returns true. The return value
    // therefore does not report the flash, and the second call adds no particle, since heat was
    // already above thirty.
    car.m_Heat = 29.0f;
    EXPECT_FALSE(car.AddHeat(2.0f));
    EXPECT_TRUE(car.AddHeat(9.0f));
    EXPECT_FLOAT_EQ(car.m_Heat, 40.0f);
    const std::vector<const NewParticle*> particles = m_Recorder->Particles();
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0]->m_Kind, "BarrierImpact");
    EXPECT_EQ(particles[0]->m_DefaultEmissiveColor[1], 0.0f);  // red
    // Comparing the pointers shows that the flash follows the rig's own transform, and so moves
    // with it, instead of holding a copy of the position.
    EXPECT_EQ(particles[0]->m_Follow, car.m_SharedTransform);
}

TEST_F(CarDamageTest, StaticChargeBuildsWarnsAndExplodes) {
    Car& car = Player();
    car.m_MaxHealth = 100.0f;
    car.m_Health = 100.0f;
    car.m_Shield = 5.0f;
    m_Game->m_TickSample = 44100;
    testsupport::LogCapture log;
    // The gain sound is picked by a random number. Drawing one from seed 7 and then seeding again
    // lets the test foresee the parity that AddStaticCharge will draw. A new Rand call between the
    // second Srand and that draw would break the prediction.
    platform::Srand(7);
    const bool even = platform::Rand() % 2 == 0;
    platform::Srand(7);
    car.m_StaticCharge = 30.0f;
    car.AddStaticCharge(10.5f);
    car.AddStaticCharge(1.0f);
    EXPECT_EQ(m_Recorder->TakePlayNames()[0], even ? "staticGain1" : "staticGain2");
    // 45 + 10.5 = 55.5 sets off the explosion, whereas 41.5 above did not. The charge drops to 0
    // and keeps no remainder.
    car.m_StaticCharge = 45.0f;
    car.AddStaticCharge(10.5f);
    EXPECT_EQ(car.m_StaticCharge, 0.0f);
    EXPECT_FLOAT_EQ(car.m_Health, 85.0f);  // 20 less the shield's 5
    EXPECT_EQ(car.m_StaticExplosions, 1);
    ASSERT_FALSE(car.m_SpeedEffects.empty());
    const SpeedEffect& loss = car.m_SpeedEffects.back();
    EXPECT_EQ(loss.start, 44100);
    EXPECT_FLOAT_EQ(loss.loss, 2.5f);
    EXPECT_FLOAT_EQ(loss.drag, 7.5f);
    EXPECT_FLOAT_EQ(loss.duration, 0.1f);
    EXPECT_EQ(loss.targetSpeed, 0.0f);
    EXPECT_EQ(m_Recorder->TakePlayNames().back(), "rigDeath");
    // The second explosion raises the counter again but must not repeat the dialog, which is why
    // the log is counted over the whole test.
    car.m_StaticCharge = 45.0f;
    car.AddStaticCharge(10.5f);
    EXPECT_EQ(car.m_StaticExplosions, 2);
    const std::string text = log.Text();
    // The newline in the search text ends the event name, so a longer name starting the same way
    // is not counted.
    EXPECT_EQ(testsupport::CountOf(text, "dialog event staticBuild\n"), 1);
    EXPECT_EQ(testsupport::CountOf(text, "dialog event firstStaticExplosion\n"), 1);

    // Computer rigs ignore static.
    Car rival;
    rival.AddStaticCharge(60.0f);
    EXPECT_EQ(rival.m_StaticCharge, 0.0f);
    m_Recorder->TakePlays();
    EXPECT_TRUE(m_Recorder->TakePlayNames().empty());
}

TEST_F(CarDamageTest, ARigIsWreckedAnnouncedAndSilencedOnce) {
    CountingCampaign campaign;
    // The Game keeps a plain pointer to this local, so the last line of the test puts back a
    // campaign of its own before the local goes out of scope; TearDown destroys the Game only
    // after that.
    m_Game->m_CurrentCampaign = &campaign;
    Car& car = Player();
    // An arbitrary handle that marks the engine sound as running. Die has to stop exactly this one
    // and set the field to -1, which also leaves the second Die nothing to stop.
    car.m_EngineSound = 4242;
    car.Die();
    car.Die();
    EXPECT_TRUE(car.m_Wrecked);
    EXPECT_EQ(car.m_EngineSound, -1);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"rigDeath"});
    EXPECT_EQ(m_Recorder->m_Stopped, std::vector<int32_t>{4242});
    EXPECT_EQ(m_Recorder->TakeAnnouncements(), std::vector<std::string>{"PlayerDied!"});
    EXPECT_EQ(campaign.destroyed, std::vector<Car*>{&car});
    EXPECT_EQ(m_Recorder->ParticleKinds(), std::vector<std::string>{"BarrierImpact"});
    EXPECT_FALSE(car.CanPlayNotes(0, 9));
    m_Game->m_CurrentCampaign = m_Game->m_Campaigns.front().get();
}

namespace {

// Two rigs placed by clock and lateral base, their bounds as the per-frame
// update keeps them at speed 0 (367 samples either side).
void PlaceRig(Car& car, int64_t t, int64_t rigTime, float x) {
    // A player's clock is left alone, so for a player rigTime moves only the bounds and the pose.
    if (!car.IsPlayer()) car.SyncClock(t, rigTime, 44100);
    car.m_Lateral.base = x;
    car.m_BoundsAhead = rigTime + 367;
    car.m_BoundsBehind = rigTime - 367;
    Transform pose;
    // 441 samples make one unit of length, so a second is 100 units and sample 441000 lies at z =
    // 1000.
    pose.position = math::Vec3(x, 0.0f, static_cast<float>(rigTime) / 441.0f);
    car.SetTransform(pose, true);
}

}  // namespace

TEST_F(CarDamageTest, RigsThatMeetArePushedApartOnce) {
    const int64_t t = 441000;
    m_Game->m_TickSample = t;
    struct Case {
        const char* name;
        float dx;
        bool reclocked;
        float push;
    };
    // The push fades with sideways distance: 0.1 when level, and at 1.5 of a reach of 2 a quarter
    // of that, 0.1 * (1 - 1.5 / 2) = 0.025. Only the level pair has the rival's clock moved; at
    // 1.5 it stays 100 samples ahead.
    const Case cases[] = {{"level", 0.0f, true, 0.1f}, {"at three quarters", 1.5f, false, 0.025f}};
    for (const Case& c : cases) {
        NewGame();
        m_Game->m_TickSample = t;
        Car& player = Player();
        Car rival;
        PlaceRig(player, t, t, 0.0f);
        PlaceRig(rival, t, t + 100, c.dx);
        EXPECT_TRUE(player.CollideRigs(t)) << c.name;
        // The computer rig ahead stands c = 441 / 0.6 samples ahead of the player.
        EXPECT_EQ(rival.ToCarTime(t), c.reclocked ? t + 735 : t + 100) << c.name;
        // Level sideways the other rig counts as the lower one.
        const float playerSign = c.dx == 0.0f ? 1.0f : -1.0f;
        // Checked before the second pass below, because that pass pushes again and would change
        // the steering values.
        EXPECT_NEAR(player.m_SteerInput, playerSign * c.push, 1e-6f) << c.name;
        EXPECT_NEAR(rival.m_SteerInput, -playerSign * c.push, 1e-6f) << c.name;
        EXPECT_EQ(player.m_RigCollisions, 1) << c.name;
        EXPECT_EQ(rival.m_RigCollisions, 1) << c.name;
        EXPECT_EQ(player.m_ImpactShake.m_Velocity, 1.0f) << c.name;
        EXPECT_EQ(rival.m_ImpactShake.m_Velocity, 1.0f) << c.name;
        ASSERT_EQ(player.m_RecentCollisions.size(), 1u);
        EXPECT_EQ(player.m_RecentCollisions[0].partner, &rival);
        EXPECT_EQ(rival.m_RecentCollisions[0].partner, &player);
        // One second in samples. While this entry is live, the same pair counts no new collision,
        // sound, announcement or spark.
        EXPECT_EQ(rival.m_RecentCollisions[0].duration, 44100);
        // The second pass of the tick, from the other side: pushes only.
        rival.CollideRigs(t);
        player.CollideRigs(t);
        EXPECT_EQ(player.m_RigCollisions, 1) << c.name;
        EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"player_miss_01"}) << c.name;
        EXPECT_EQ(m_Recorder->TakeAnnouncements(), std::vector<std::string>{"PlayerCrashedIntoRig"}) << c.name;
        const std::vector<const NewParticle*> sparks = m_Recorder->Particles();
        ASSERT_EQ(sparks.size(), 1u) << c.name;
        EXPECT_EQ(sparks[0]->m_Kind, "ImpactSpark");
        // The qualified call reads Entity's own transform, the one PlaceRig set, whatever Car
        // declares under that name.
        const math::Vec3 mid = (player.Entity::GetTransform().position + rival.Entity::GetTransform().position) * 0.5f;
        EXPECT_NEAR(sparks[0]->m_Follow->position.x, mid.x, 1e-5f);
        EXPECT_NEAR(sparks[0]->m_Follow->position.z, mid.z, 1e-5f);
        EXPECT_EQ(sparks[0]->m_MotionTransform.position.z, 100.0f);
    }
}

TEST_F(CarDamageTest, TheFasterRigBehindLosesSpeedUnlessItRams) {
    const int64_t t = 441000;
    // Without the ram, the player coming from behind at 100 drops to 45, below the rival's 50, and
    // gets a loss of 0.2. With it the speed stays at 100, but an effect is still added, with loss
    // 0, and a second sound plays.
    for (float ram : {0.0f, 1.0f}) {
        NewGame();
        m_Game->m_TickSample = t;
        Car& player = Player();
        player.m_BatteringRam = ram;
        player.m_Speed = 100.0f;
        Car rival;
        rival.m_Speed = 50.0f;
        PlaceRig(player, t, t, 0.0f);
        PlaceRig(rival, t, t + 100, 0.0f);
        ASSERT_TRUE(player.CollideRigs(t));
        ASSERT_FALSE(player.m_SpeedEffects.empty());
        const SpeedEffect& loss = player.m_SpeedEffects.back();
        if (ram == 0.0f) {
            EXPECT_FLOAT_EQ(player.m_Speed, 45.0f);
            EXPECT_FLOAT_EQ(loss.loss, 0.2f);
            EXPECT_FLOAT_EQ(loss.duration, 0.2f);
            EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"player_miss_01"});
        } else {
            EXPECT_FLOAT_EQ(player.m_Speed, 100.0f);
            EXPECT_EQ(loss.loss, 0.0f);
            EXPECT_EQ(m_Recorder->TakePlayNames(), (std::vector<std::string>{"player_miss_01", "pulseRouterImpact"}));
        }
        EXPECT_EQ(loss.start, t);
        EXPECT_EQ(rival.m_Speed, 50.0f);
    }
}

TEST_F(CarDamageTest, SomeRigsCollideWithNothing) {
    const int64_t t = 441000;
    struct Case {
        const char* name;
        std::function<void(Game&, Car& player, Car& rival)> setUp;
    };
    // Each entry spoils one condition of a pair that would otherwise collide. The two distance
    // cases sit just past the limit: 2.01 sideways against a reach of 2, and a rear bound at t +
    // 368 against the player's front at t + 367.
    const Case cases[] = {
        {"score race", [](Game& g, Car&, Car&) { g.m_RaceMode = 1; }},
        {"the pace car", [](Game&, Car&, Car& r) { r.m_IsPaceCar = true; }},
        {"as the pace car", [](Game&, Car& p, Car&) { p.m_IsPaceCar = true; }},
        {"a wrecked rig", [](Game&, Car&, Car& r) { r.m_Wrecked = true; }},
        {"wrecked itself", [](Game&, Car& p, Car&) { p.m_Wrecked = true; }},
        {"in a steering section", [](Game&, Car& p, Car&) { p.m_InSteeringSection = true; }},
        {"an inactive rig", [](Game&, Car&, Car& r) { r.m_Active = false; }},
        {"too far sideways", [](Game&, Car&, Car& r) { r.m_Lateral.base = 2.01f; }},
        {"too far ahead", [](Game&, Car&, Car& r) { r.m_BoundsBehind = t + 368; }},
    };
    for (const Case& c : cases) {
        NewGame();
        m_Game->m_TickSample = t;
        Car& player = Player();
        Car rival;
        PlaceRig(player, t, t, 0.0f);
        PlaceRig(rival, t, t + 100, 0.0f);
        c.setUp(*m_Game, player, rival);
        EXPECT_FALSE(player.CollideRigs(t)) << c.name;
        EXPECT_EQ(player.m_RigCollisions + rival.m_RigCollisions, 0) << c.name;
        EXPECT_EQ(rival.ToCarTime(t), t + 100) << c.name;
        EXPECT_TRUE(m_Recorder->TakePlayNames().empty()) << c.name;
    }
}

TEST_F(CarDamageTest, TwoPlayersMeetThroughTheirTimeOffset) {
    const int64_t t = 441000;
    // Both rigs have the same bounds here, so they meet with gap 0 and miss with gap 44100, since
    // the gap shifts player 0 ahead by a second. Asking from both sides checks that the shift gets
    // the right sign for either player.
    for (int64_t gap : {int64_t{0}, int64_t{44100}}) {
        NewGame();
        m_Game->m_TickSample = t;
        m_Game->m_NumPlayers = 2;
        m_Game->m_TwoPlayerGap = gap;
        Car& first = Player(0);
        Car& second = Player(1);
        PlaceRig(first, t, t, 0.0f);
        PlaceRig(second, t, t, 0.5f);
        EXPECT_EQ(first.CollideRigs(t), gap == 0) << gap;
        EXPECT_EQ(second.CollideRigs(t), gap == 0) << gap;
        // Two player rigs keep their clocks.
        EXPECT_EQ(first.ToCarTime(t), t);
        EXPECT_EQ(second.ToCarTime(t), t);
    }
    // Bounds a second apart meet when player 0 runs that second ahead.
    NewGame();
    m_Game->m_NumPlayers = 2;
    m_Game->m_TwoPlayerGap = 44100;
    Car& first = Player(0);
    Car& second = Player(1);
    PlaceRig(first, t, t, 0.0f);
    PlaceRig(second, t, t + 44100, 0.0f);
    EXPECT_TRUE(first.CollideRigs(t));
    EXPECT_TRUE(second.CollideRigs(t));
}

TEST_F(CarDamageTest, AnotherRigsAttackHitsAPlayerOnce) {
    const int64_t t = 441000;
    m_Game->m_TickSample = t;
    Car& player = Player();
    player.m_MaxHealth = 100.0f;
    player.m_Health = 100.0f;
    player.m_Shield = 4.0f;
    player.m_StreakHits = 9;
    Car rival;
    // CollideRigs found its rivals in the tests above without this call; here the rival is
    // registered for the Entity passes, CheckCollisions and UpdateAll.
    rival.Register();
    PlaceRig(player, t, t, 0.0f);
    PlaceRig(rival, t, t + 44100, 6.0f);  // out of reach of the player
    Transform at = player.Entity::GetTransform();
    // Places a new attack on the player and tells a hit by a drop in health. That is enough
    // because the shield is already at 0 when this is first called. Destroy followed by UpdateAll
    // clears the attack away, so it cannot affect the next check.
    auto hit = [&](Car* owner, bool expectHit, const char* name) {
        auto* attack = Entity::Create<BoostAttack>(owner);
        attack->SetTransform(at, true);
        const float health = player.m_Health;
        Entity::CheckCollisions();
        EXPECT_EQ(player.m_Health < health, expectHit) << name;
        attack->Destroy();
        Entity::UpdateAll();
    };
    {
        auto* attack = Entity::Create<BoostAttack>(&rival);
        attack->SetTransform(at, true);
        Entity::CheckCollisions();
        // The hit is worth 10: the shield of 4 goes first and the other 6 come off health, 100 to
        // 94.
        EXPECT_FLOAT_EQ(player.m_Shield, 0.0f);
        EXPECT_FLOAT_EQ(player.m_Health, 94.0f);
        EXPECT_EQ(player.m_StreakHits, 0);
        // Heading and spin may go either way, so only their size is checked.
        EXPECT_LE(std::fabs(player.m_Heading), 0.05f);
        EXPECT_FLOAT_EQ(std::fabs(player.m_VisualSpin.m_Velocity), 3.0f * std::numbers::pi_v<float>);
        EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"player_miss_03"});
        EXPECT_EQ(m_Recorder->ParticleKinds(), std::vector<std::string>{"BarrierImpact"});
        // The same attack within a second: nothing more.
        Entity::CheckCollisions();
        EXPECT_FLOAT_EQ(player.m_Health, 94.0f);
        attack->Destroy();
        Entity::UpdateAll();
    }
    hit(&player, false, "its own attack");
    hit(nullptr, false, "an attack without an owner");
    // A computer rig takes no hit from the player's attack.
    rival.SetTransform(at, true);
    const float rivalHealth = rival.m_Health;
    auto* attack = Entity::Create<BoostAttack>(&player);
    attack->SetTransform(at, true);
    Entity::CheckCollisions();
    EXPECT_EQ(rival.m_Health, rivalHealth);
    attack->Destroy();
    Entity::UpdateAll();
}

namespace {

class CoinTest : public CarDamageTest {
protected:
    // The base builds the Game and recorder that the rest needs. The content must exist before
    // Initialize is given the folder, and the sounds recorded while loading are discarded at the
    // end so that tests count only their own. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        CarDamageTest::SetUp();
        ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
        m_Harness = std::make_unique<RaceHarness>(*m_Game);
        ASSERT_TRUE(m_Harness->LoadSong("Velkaron"));
        m_Recorder->TakePlays();
    }
    // The harness works on the Game, so it goes before the base destroys that.
    void TearDown() override {
        m_Harness.reset();
        CarDamageTest::TearDown();
    }
    // The coins on the track: position and object.
    std::vector<std::pair<float, LaneObject>> Coins() {
        std::vector<std::pair<float, LaneObject>> out;
        Track& track = *m_Game->m_Track;
        // Held for the whole walk over the nodes. The result contains copies, so callers can use
        // it after the lock is released.
        std::lock_guard<std::recursive_mutex> lock(track.m_LaneObjectMutex);
        for (const auto& node : track.m_LaneObjects.m_Nodes)
            if (node.m_Value.m_Type == 7) out.emplace_back(node.Key(), node.m_Value);
        return out;
    }
    testsupport::TempDir m_Dir;
    std::unique_ptr<RaceHarness> m_Harness;
};

}  // namespace

TEST_F(CoinTest, ACoinLiesFiveSecondsAheadBetweenTheWallsOrOnTheLine) {
    Song& song = *m_Harness->GetSong();
    Track& track = *m_Game->m_Track;
    // Moves the middle line of level 2, the level the rigs below are given, to 3, away from the
    // rig's own x of 1.
    track.m_TrackMiddle[2].m_Timeline.SetValue(Position(0.0f), 3.0f, 0);
    struct Case {
        const char* name;
        bool player;
        bool steering;
    };
    const Case cases[] = {
        {"player between the walls", true, false},
        {"player in a steering section", true, true},
        {"computer rig", false, false},
    };
    int64_t tick = 44100;
    for (const Case& c : cases) {
        // Two more seconds per case, giving ticks at 3, 5 and 7 seconds. The coins then lie at
        // different positions, and all three can be counted at the end.
        tick += 88200;
        m_Game->m_TickSample = tick;
        // The track and song are shared by the cases, so the steering section of the second must
        // be removed before the third.
        song.m_SteeringLanes[0] = {};
        if (c.steering) song.m_SteeringLanes[0].SetValue(Position(0.0f), Song::SteeringLanes(1, SongNote()), 0);
        std::unique_ptr<Car> rival;
        Car* car = &Player();
        if (!c.player) {
            rival = std::make_unique<Car>();
            rival->SyncClock(0, 0, 44100);
            car = rival.get();
        }
        car->m_RigLevel = 2;
        car->m_SpawnCoins = 3;
        car->m_Lateral.base = 1.0f;
        // The 2 added below are enough to fill the meter from 39. It then restarts at 0 and not at
        // a remainder.
        car->m_CoinMeter = 39.0f;
        car->m_BoostAvailable = true;
        car->AddBoostPower(2.0f, false, false, false);
        EXPECT_EQ(car->m_CoinMeter, 0.0f) << c.name;
        // 220500 samples are five seconds. The search below compares floats with ==, so the
        // position has to go through the same conversion to float as the coin's key.
        const Position p(static_cast<float>(song.SamplesToPosition(tick + 220500)));
        std::vector<std::pair<float, LaneObject>> coins = Coins();
        auto it = std::find_if(coins.begin(), coins.end(), [&](const auto& coin) { return coin.first == p.value; });
        ASSERT_NE(it, coins.end()) << c.name;
        const LaneObject& coin = it->second;
        EXPECT_EQ(coin.m_Width, 12.0f);
        EXPECT_TRUE(coin.m_Armed);
        EXPECT_EQ(coin.m_Value, 3);
        EXPECT_NE(coin.m_SoundId, -1);
        if (c.steering) {
            EXPECT_FLOAT_EQ(coin.m_X, track.TrackMiddleAt(2, p)) << c.name;
        } else {
            EXPECT_GE(coin.m_X, track.m_LeftWallPosition.m_Timeline.ValueAt(p)) << c.name;
            EXPECT_LE(coin.m_X, track.m_RightWallPosition.m_Timeline.ValueAt(p)) << c.name;
        }
        const std::vector<RecordedPlay> plays = m_Recorder->TakePlays();
        ASSERT_EQ(plays.size(), 2u) << c.name;
        EXPECT_EQ(plays[0].name, "CoinLoop");
        EXPECT_EQ(plays[0].volume, 0.0f);
        EXPECT_EQ(plays[1].name, "CoinSpawn");
        if (c.player) {
            EXPECT_EQ(plays[1].source, -1);
            // The pan is the coin's offset from the rig's x of 1, divided by 3: a coin at 2.5
            // would give 0.5. A player hears it without a source, while a computer rig's comes
            // from its own source with pan 0.
            EXPECT_FLOAT_EQ(plays[1].pan, (coin.m_X - 1.0f) / 3.0f);
        } else {
            EXPECT_EQ(plays[1].source, car->m_SoundSource);
            EXPECT_EQ(plays[1].pan, 0.0f);
        }
    }
    EXPECT_EQ(Coins().size(), 3u);
}

TEST_F(CoinTest, NoCoinPastTheSongsEnd) {
    Car& car = Player();
    car.m_SpawnCoins = 2;
    car.m_CoinMeter = 45.0f;
    // Five seconds on from here is one sample past the end, so no coin appears, yet the meter is
    // still emptied. One sample earlier the coin lands exactly on the end, which is allowed. The
    // meter is 0 by then, so SpawnCoin itself does not require a full one.
    m_Game->m_TickSample = m_Game->m_SongEndSample - 220499;
    car.SpawnCoin();
    EXPECT_EQ(car.m_CoinMeter, 0.0f);
    EXPECT_TRUE(Coins().empty());
    EXPECT_TRUE(m_Recorder->TakePlays().empty());
    m_Game->m_TickSample = m_Game->m_SongEndSample - 220500;
    car.SpawnCoin();
    EXPECT_EQ(Coins().size(), 1u);
}
