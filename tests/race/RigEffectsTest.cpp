// How a rig looks, without GL: the particles hits spawn, the jump and the
// animated angles, tints, flames and sparks, the static arc, the ribbons and
// the attack sphere's growth, and the paint of the rig's parts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "graphics/ZigZagModel.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "race/rivals/BoostAttack.h"
#include "render/NewParticle.h"
#include "render/RigAppearance.h"
#include "story/DrawRigParts.h"
#include "song/Song.h"
#include "song/Track.h"
#include "story/RigCustomization.h"
#include "support/LogCapture.h"
#include "ui/RigPart.h"

namespace {

// One full turn in radians, the measure of the spins and twists expected below.
constexpr float kTau = 6.28318531f;

// A copy of the particle fields the tests look at, taken at the moment of spawning, so that a test
// can examine them after the call that spawned them has returned.
struct Spawned {
    std::string kind;
    uint8_t mask = 0;
    float colour[4] = {};
    // Tells whether the particle overrides its default colour. The colour array is copied either
    // way and says something about the look only when this is true.
    bool coloured = false;
    Transform start;
    // Shared with the particle, so tests can compare it by identity with a rig's own transforms.
    // Null when the particle follows nothing.
    std::shared_ptr<Transform> follow;
};

// Guards the list below. Both are at file scope because the hook is a plain function pointer and
// cannot carry the fixture along.
std::mutex g_SpawnedMutex;
std::vector<Spawned> g_Spawned;

// Installed as the hook for added particles. It copies what it needs under the lock and keeps no
// reference to the particle itself.
void RecordSpawn(const NewParticle& particle) {
    std::lock_guard<std::mutex> lock(g_SpawnedMutex);
    Spawned s;
    s.kind = particle.m_Kind;
    s.mask = particle.m_PassMask;
    s.coloured = particle.m_OverrideDefaultEmissiveColor;
    for (int i = 0; i < 4; ++i) s.colour[i] = particle.m_DefaultEmissiveColor[i];
    s.start = particle.m_StartTransform;
    s.follow = particle.m_Follow;
    g_Spawned.push_back(s);
}

class RigEffectsTest : public ::testing::Test {
protected:
    // The current song and mission live outside the game, so they are cleared before a new one is
    // built. The hook goes in last, when the list is already empty.
    void SetUp() override {
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        {
            // The inner block releases the lock before the hook is installed.
            std::lock_guard<std::mutex> lock(g_SpawnedMutex);
            g_Spawned.clear();
        }
        race::g_ParticleAddHook.store(&RecordSpawn);
    }
    // The hook is removed first, so nothing is recorded while the game is taken down. The global
    // pointer is cleared after the game is destroyed, so it is still set while the destructor
    // runs.
    void TearDown() override {
        race::g_ParticleAddHook.store(nullptr);
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    // Takes the list and empties it, so each call returns what was spawned since the one before. A
    // test that needs the same spawns twice must keep the result.
    static std::vector<Spawned> Spawns() {
        std::lock_guard<std::mutex> lock(g_SpawnedMutex);
        std::vector<Spawned> out = g_Spawned;
        g_Spawned.clear();
        return out;
    }
    static int CountKind(const std::vector<Spawned>& spawns, const std::string& kind) {
        int n = 0;
        for (const Spawned& s : spawns) n += s.kind == kind ? 1 : 0;
        return n;
    }
    // Sets the index by hand, since these tests run no race set-up. The same index gives the same
    // rig every time, so state left by one case is still there in the next unless it is reset.
    Car& Player(int index = 0) {
        Car& car = m_Game->m_PlayerRigs[index];
        car.m_PlayerIndex = index;
        return car;
    }
    std::unique_ptr<Game> m_Game;
};

// ---- Hit effects ----

TEST_F(RigEffectsTest, ColumnHitsTwistBounceAndGlowOnlyWhereNoGlowLives) {
    struct Case {
        const char* name;
        int column;
        float lateral;
        int64_t glow;  // the column's press glow before the hit
        bool paceCar;
        bool noGlow;
        bool hyper;
        int arcs;      // arcs and orbs expected
    };
    const Case cases[] = {
        {"glow lives: no particles, still twists", 2, 0.0f, 99, false, false, false, 0},
        {"no glow: arc and orb", 2, 0.0f, 0, false, false, false, 1},
        {"right of the rig", 3, -3.0f, 0, false, false, false, 1},
        {"autoplay (no glow)", 1, 1.0f, 0, false, true, false, 0},
        {"hyper drift", 0, 0.0f, 0, false, false, true, 1},
        {"pace car: nothing", 2, 0.0f, 0, true, false, false, 0},
    };
    // One rig goes through all the cases, so each pass sets every field the hit depends on and
    // undoes afterwards what could leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car& car = Player();
        car.m_IsPaceCar = c.paceCar;
        car.m_HyperDrift = c.hyper;
        car.m_Lateral = LateralRecord{0, 0.0f, c.lateral};
        car.m_LateralDrawn = car.m_Lateral;  // the arc stretches from the drawn position
        // Nonzero means a glow is alive on that column, and then the hit adds no arc or orb.
        car.m_PressGlow[c.column] = c.glow;
        car.m_HitTwist.m_Velocity = 0.0f;
        car.m_Bounce.m_Velocity = 0.0f;
        car.SpawnHitEffects(c.column, 44100, false, c.noGlow, true);
        const std::vector<Spawned> spawns = Spawns();
        if (c.paceCar) {
            EXPECT_TRUE(spawns.empty());
            EXPECT_EQ(car.m_HitTwist.m_Velocity, 0.0f);
            EXPECT_EQ(car.m_Bounce.m_Velocity, 0.0f);
            // The flag is cleared before skipping the rest, because the clean-up at the end of the
            // loop is not reached.
            car.m_IsPaceCar = false;
            continue;
        }
        // Columns 0 to 3 lie at column x 2.666 - 4, so column 3 is at 3.998. With the rig at -3
        // the distance is -6.998, and -(-6.998) x 0.314 gives a twist of about 2.2. The sign
        // changes with the side of the rig on which the hit lands.
        const float expected = -(c.lateral - (static_cast<float>(c.column) * 2.666f - 4.0f)) * kTau * 0.05f;
        EXPECT_NEAR(car.m_HitTwist.m_Velocity, expected, 1e-5f);
        EXPECT_FLOAT_EQ(car.m_Bounce.m_Velocity, -0.5f);
        // Arcs and orbs come in pairs, so one expected number serves for both.
        EXPECT_EQ(CountKind(spawns, "LightningArc"), c.arcs);
        EXPECT_EQ(CountKind(spawns, "LightningOrb"), c.arcs);
        for (const Spawned& s : spawns) {
            EXPECT_EQ(s.mask, 1);
            ASSERT_TRUE(s.coloured);
            // While hyper drifting, the particles take one fixed colour in place of the colour of
            // the note's column.
            if (c.hyper) {
                EXPECT_FLOAT_EQ(s.colour[0], 150.0f / 255.0f);
                EXPECT_FLOAT_EQ(s.colour[1], 180.0f / 255.0f);
                EXPECT_FLOAT_EQ(s.colour[2], 225.0f / 255.0f);
                EXPECT_FLOAT_EQ(s.colour[3], 1.0f);
            } else {
                const sf::Color note = m_Game->NoteColorForType(c.column);
                EXPECT_FLOAT_EQ(s.colour[0], note.r / 255.0f);
            }
            if (s.kind == "LightningArc") {
                // Stretched from the rig to the column.
                EXPECT_NEAR(s.start.scale.x, c.lateral - (static_cast<float>(c.column) * 2.666f - 4.0f), 1e-5f);
                EXPECT_EQ(s.follow, car.m_Transform);
                // The new arc is entered as the column's glow, which is what keeps a further hit
                // from adding another while it lives.
                EXPECT_NE(car.m_PressGlow[c.column], 0);
            }
        }
        // Removes the entry this hit may have made.
        car.m_PressGlow[c.column] = 0;
        car.m_HyperDrift = false;
    }
}

// Columns 5 and 7 roll one way, 6 and 8 the other. A turn is added unless the rig already has a
// full turn left in that direction: from 1 the spin goes to 1 + a turn, but from a full turn it
// stays where it is.
TEST_F(RigEffectsTest, LineHitsRollAtMostOneTurnEachWayAndSwirl) {
    struct Case {
        int column;
        float before, after;
    };
    const Case cases[] = {{5, 0.0f, kTau}, {5, kTau, kTau}, {7, 1.0f, 1.0f + kTau}, {6, 0.0f, -kTau},
                          {6, -kTau, -kTau}, {8, -1.0f, -1.0f - kTau}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Car& car = Player();
        car.m_Spin = c.before;
        car.SpawnHitEffects(c.column, 0, false, true, true);
        EXPECT_FLOAT_EQ(car.m_Spin, c.after);
        const std::vector<Spawned> spawns = Spawns();
        // The glow is switched off in the call, so the swirl is the one particle to expect.
        ASSERT_EQ(spawns.size(), 1u);
        EXPECT_EQ(spawns[0].kind, "ZigZagSwirl");
        // The swirl hangs on the shared transform, not on the one that arcs and jump circles
        // follow.
        EXPECT_EQ(spawns[0].follow, car.m_SharedTransform);
    }
}

TEST_F(RigEffectsTest, JumpNotesStartAJumpAndOnlyAJudgedPlayerHitShowsTheChevron) {
    Car& player = Player();
    player.SpawnHitEffects(4, 123456, false, true, true);
    EXPECT_EQ(player.m_JumpStart, 123456);  // no song: track time is song time
    std::vector<Spawned> spawns = Spawns();
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0].kind, "JumpCircle");
    EXPECT_EQ(spawns[0].follow, player.m_Transform);
    EXPECT_EQ(spawns[1].kind, "JumpChevron");
    EXPECT_EQ(spawns[1].follow, m_Game->m_ViewTransforms[0]);
    // About -36 degrees around the x axis, a tenth of a turn.
    const math::Quat tilt = math::AxisAngle(math::Vec3(1.0f, 0.0f, 0.0f), -0.62831855f);
    EXPECT_NEAR(spawns[1].start.rotation.x, tilt.x, 1e-6f);
    EXPECT_NEAR(spawns[1].start.rotation.w, tilt.w, 1e-6f);
    EXPECT_EQ(spawns[1].mask, 1);

    // The last argument is what changes here: the press is not judged, and the chevron is dropped.
    player.SpawnHitEffects(4, 200000, false, false, false);
    spawns = Spawns();
    ASSERT_EQ(spawns.size(), 1u) << "an unjudged press: the circle only";

    // A rig made on its own, not one of the game's player rigs. Its circle carries every bit of
    // the pass mask, whereas the first player's chevron carried bit 0 alone.
    Car rival;
    rival.SpawnHitEffects(4, 300000, false, false, true);
    spawns = Spawns();
    ASSERT_EQ(spawns.size(), 1u) << "a computer rig: the circle only";
    EXPECT_EQ(spawns[0].mask, 0xFF);
    // The jump itself starts for a computer rig just as for a player.
    EXPECT_EQ(rival.m_JumpStart, 300000);
}

// ---- Jump and pose ----

TEST_F(RigEffectsTest, JumpHeightOverTheJump) {
    Car& car = Player();
    struct Case {
        int64_t hold;  // 0: a tap jump
        int64_t d;     // track samples after the start
        float height;
    };
    // The height follows a half sine over the jump. A tap lasts 11025 samples and peaks at 1; a
    // hold of 22050 peaks at 2. A quarter of the way through that hold gives 2 x sin(45 degrees),
    // about 1.414. Before the start and after the end the height is 0.
    const Case cases[] = {{0, 0, 0.0f},          {0, 5512, 1.0f},          {0, 11025, 0.0f},
                          {0, 11026, 0.0f},      {0, 30000, 0.0f},         {0, -100, 0.0f},
                          {22050, 11025, 2.0f},  {22050, 22050, 0.0f},     {22050, 22051, 0.0f},
                          {22050, 5512, 1.41419f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hold " << c.hold << " d " << c.d);
        // Set anew in each case, because asking for the height can itself change the start.
        car.m_JumpStart = 100000;
        car.m_ColumnSlots[4].active = false;
        if (c.hold != 0) {
            SongNote held;
            held.m_HoldLength = c.hold;
            // A note held in slot 4 stretches the jump to the length of the hold; with the slot
            // inactive the jump is a tap.
            car.m_ColumnSlots[4].Hold(held);
        }
        int64_t length = 0;
        EXPECT_NEAR(car.JumpHeight(100000 + c.d, &length), c.height, 2e-3f);
        // The length is reported even where the height is 0, before the start or after the end.
        EXPECT_EQ(length, c.hold != 0 ? c.hold : 11025);
    }
    // A start more than a second ahead (after a seek back) is dropped.
    car.m_ColumnSlots[4].active = false;
    // One sample more than a second ahead is enough. The start is then moved to 100 s before the
    // song, so the dropped jump cannot come up later as the song reaches its old start.
    car.m_JumpStart = 100000 + 44101;
    EXPECT_EQ(car.JumpHeight(100000), 0.0f);
    EXPECT_EQ(car.m_JumpStart, -4410000);
    car.m_JumpStart = 100000 + 44100;
    car.JumpHeight(100000);
    EXPECT_EQ(car.m_JumpStart, 100000 + 44100) << "exactly a second ahead stays";
}

TEST_F(RigEffectsTest, SpinDecaysWithoutCrossingAndTheDrawnTurnFollows) {
    Car& car = Player();
    struct SpinCase {
        float before, k, after;
    };
    // The step is 0.4 x k, scaled down by the spin once that is below 1, and it stops at 0. From
    // 0.5 with k 1 the step is 0.2, leaving 0.3. From 0.01 with k 10 it would be 0.04, more than
    // is left, so the spin ends at 0 instead of changing sign.
    const SpinCase spins[] = {{kTau, 1.0f, kTau - 0.4f}, {0.5f, 1.0f, 0.3f}, {-0.5f, 2.0f, -0.1f},
                              {0.1f, 1.0f, 0.06f},       {0.01f, 10.0f, 0.0f}, {-0.01f, 10.0f, 0.0f}};
    for (const SpinCase& c : spins) {
        car.m_Spin = c.before;
        car.DecaySpin(c.k);
        EXPECT_NEAR(car.m_Spin, c.after, 1e-5f) << c.before << " k " << c.k;
    }
    struct TurnCase {
        bool hyper;
        float trackTurn, drawn, k, after;
    };
    // In hyper drift the drawn turn heads for 100 times the track turn, otherwise for 0. The speed
    // v is 0.2 x k in the first case and 0.025 x k in the second, and gaps below 1 slow it in
    // proportion. From 0.5 with k 2 the step is 0.05 x 0.5 = 0.025, which gives 0.475.
    const TurnCase turns[] = {
        {true, 0.05f, 0.0f, 1.0f, 0.2f},    // gap 5, v 0.2: capped at v
        {true, 0.001f, 0.0f, 1.0f, 0.02f},  // gap 0.1: v x gap
        {false, 0.05f, 1.0f, 1.0f, 0.975f}, // toward 0, v 0.025: capped
        {false, 0.0f, 0.5f, 2.0f, 0.475f},  // v 0.05 x gap
        {false, 0.0f, 0.01f, 1.0f, 0.00975f},
    };
    for (const TurnCase& c : turns) {
        car.m_HyperDrift = c.hyper;
        car.m_TrackTurn = c.trackTurn;
        car.m_TrackTurnDrawn = c.drawn;
        car.FollowTrackTurn(c.k);
        EXPECT_NEAR(car.m_TrackTurnDrawn, c.after, 1e-6f) << c.hyper << " " << c.drawn;
    }
}

// ---- Look ----

TEST_F(RigEffectsTest, HeatTintsAndThrowsSparksAtOneATickWhateverTheFrameRate) {
    Car& car = Player();
    // Hot enough to tint the body, but not yet to throw sparks; the cases below use 31 for that.
    car.m_Heat = 25.0f;
    RigTint tint = car.BodyTint(0);
    EXPECT_TRUE(tint.m_Enabled);
    EXPECT_FLOAT_EQ(tint.m_Color[0], 1.0f);
    EXPECT_FLOAT_EQ(tint.m_Color[1], 0.0f);
    EXPECT_FLOAT_EQ(tint.m_Color[3], 0.5f);
    car.m_HeatEffectTime = 0;
    for (int64_t b = 0; b <= 44100; b += 1470) car.SpawnFlameSparks(b);
    EXPECT_EQ(CountKind(Spawns(), "FlameSpark"), 0);
    // The effect clock moves on even when no spark is thrown. Otherwise a rig that heats up later
    // would throw all the sparks of the time before at once.
    EXPECT_EQ(car.m_HeatEffectTime, 44100);

    struct Case {
        float heat;
        int surface;
        double fps;
    };
    // Surfaces 3, 6 and 7 throw sparks without any heat. The frame rates lie below, at and above
    // 60.
    const Case cases[] = {{31.0f, 0, 30.0}, {31.0f, 0, 144.0}, {0.0f, 3, 60.0}, {0.0f, 6, 144.0}, {0.0f, 7, 30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heat << " surface " << c.surface << " at " << c.fps);
        car.m_Heat = c.heat;
        car.m_Surface = c.surface;
        car.m_HeatEffectTime = 0;
        const int frames = static_cast<int>(c.fps);
        // Multiplying before dividing puts the last frame exactly on 44100. At 144 frames a second
        // the frames are about 306 samples apart, so many of them fall between two ticks and must
        // add nothing.
        for (int i = 1; i <= frames; ++i) car.SpawnFlameSparks(44100LL * i / frames);
        const std::vector<Spawned> spawns = Spawns();
        // 44100 / 735 is 60, one spark for each tick of the second.
        EXPECT_EQ(CountKind(spawns, "FlameSpark"), 60);
        EXPECT_FLOAT_EQ(spawns[0].colour[0], 1.0f);
        EXPECT_FLOAT_EQ(spawns[0].colour[2], 0.0f);
        if (c.surface != 0) EXPECT_FLOAT_EQ(car.BodyTint(0).m_Color[3], 1.0f);
    }
    // Hyper drifting past the lock-out: the hyper colour.
    car.m_HyperDrift = true;
    // The lock-out covers 1000 to 2000 inclusive, so 2001 is the first sample with the hyper
    // colour. Surface 7 is still set from the last case, and its tint shows until then.
    car.m_HyperStart = 1000;
    car.m_HyperLockout = 1000;
    EXPECT_FLOAT_EQ(car.BodyTint(2000).m_Color[0], 1.0f) << "still in the lock-out";
    tint = car.BodyTint(2001);
    EXPECT_FLOAT_EQ(tint.m_Color[0], 150.0f / 255.0f);
    EXPECT_FLOAT_EQ(tint.m_Color[3], 1.0f);
}

// While the boost is held, the amount is the time since its start over 22050 samples, held at 1.
// After release it falls from 1 over 44100 samples, so 22050 after the end gives 0.5.
TEST_F(RigEffectsTest, BoostFlameGrowsInHalfASecondAndShrinksInOne) {
    Car& car = Player();
    car.m_BoostHeld = true;
    car.m_BoostStart = 100000;
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(100000), 0.0f);
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(111025), 0.5f);
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(122050), 1.0f);
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(500000), 1.0f);
    // From here on the amount is measured from the end of the boost and no longer from its start.
    car.m_BoostHeld = false;
    car.m_BoostEnd = 200000;
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(200000), 1.0f);
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(222050), 0.5f);
    EXPECT_FLOAT_EQ(car.BoostFlameAmount(244100), 0.0f);
}

TEST_F(RigEffectsTest, ShieldBubbleOpacityAndNone) {
    Car& car = Player();
    RigAppearance look;
    car.m_RigAppearance = &look;
    Song song(nullptr);
    t_CurrentSong = &song;
    car.m_MaxShield = 10.0f;
    car.m_Shield = 0.0f;
    // An empty shield gives 0, which is still a bubble, though an invisible one. A negative result
    // is the sign that there is no bubble to draw.
    EXPECT_FLOAT_EQ(car.ShieldBubbleOpacity(0), 0.0f);
    car.m_Shield = 10.0f;
    const float w = car.ShieldBubbleOpacity(0);
    // A full shield is checked against a range from 0 to 0.1 rather than one exact value.
    EXPECT_GE(w, 0.0f);
    EXPECT_LE(w, 0.1f);
    // With no maximum there is no share to work out, so the result has to be the negative one even
    // though the shield itself is still 10.
    car.m_MaxShield = 0.0f;
    EXPECT_LT(car.ShieldBubbleOpacity(0), 0.0f);
    car.m_MaxShield = 10.0f;
    car.m_RigAppearance = nullptr;
    EXPECT_LT(car.ShieldBubbleOpacity(0), 0.0f) << "no appearance: no bubble";
    t_CurrentSong = nullptr;
    EXPECT_LT(car.ShieldBubbleOpacity(0), 0.0f) << "no song";
}

// The arc needs the mission's flag, a running boost and some charge, all at once. The rig keeps
// the particle's number, and a nonzero number stands for an arc that is alive.
TEST_F(RigEffectsTest, StaticArcLivesWhileBoostingWithChargeOnAStaticMission) {
    MissionNode mission;
    mission.m_StaticElectricity = true;
    t_CurrentMission = &mission;
    Car& car = Player();
    car.m_Boosting = true;
    car.m_StaticCharge = 5.0f;
    car.UpdateStaticArc(0, 0);
    std::vector<Spawned> spawns = Spawns();
    ASSERT_EQ(CountKind(spawns, "LightningArc"), 1);
    EXPECT_FLOAT_EQ(spawns[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(spawns[0].colour[1], 1.0f);
    EXPECT_FLOAT_EQ(spawns[0].colour[2], 0.0f);
    // Lateral 0 is not above 0: toward the left edge.
    EXPECT_NEAR(spawns[0].start.scale.x, 0.0f - (-2.666f - 4.0f), 1e-5f);
    // Kept aside because the rig forgets the number when the arc ends, and the particle must still
    // be found afterwards.
    const int64_t arc = car.m_RenderParticle;
    ASSERT_NE(arc, 0);
    // Further frames must reuse the living arc; spawning on each of them would pile up arcs.
    for (int frame = 0; frame < 3; ++frame) car.UpdateStaticArc(0, 0);
    EXPECT_TRUE(Spawns().empty()) << "one arc lives";
    EXPECT_EQ(car.m_RenderParticle, arc);
    car.m_StaticCharge = 0.0f;
    car.UpdateStaticArc(0, 0);
    EXPECT_EQ(car.m_RenderParticle, 0);
    // The particle is marked as done, not removed on the spot, so it can still be looked up by its
    // number.
    Particle* killed = FindParticle(arc);
    ASSERT_NE(killed, nullptr);
    EXPECT_TRUE(killed->m_Done.load());
    // Not on such a mission: nothing.
    car.m_StaticCharge = 5.0f;
    // Charge and boost are both back in place, so the mission's flag is the one condition missing.
    mission.m_StaticElectricity = false;
    car.UpdateStaticArc(0, 0);
    EXPECT_TRUE(Spawns().empty());
}

TEST_F(RigEffectsTest, ARigWithoutAppearanceIsLoggedOnce) {
    Car& car = Player();
    testsupport::LogCapture log;
    EXPECT_FALSE(car.HasAppearanceToDraw());
    // The second call gives the same answer but adds no line. The check is made when drawing, so a
    // line per frame would flood the log.
    EXPECT_FALSE(car.HasAppearanceToDraw());
    EXPECT_EQ(testsupport::CountOf(log.Text(), "has no appearance"), 1);
    RigAppearance look;
    std::vector<RigPart> parts(5);
    look.m_Parts = &parts;
    car.m_RigAppearance = &look;
    EXPECT_TRUE(car.HasAppearanceToDraw());
}

// ---- Ribbons ----

TEST_F(RigEffectsTest, TrailFollowsTheLastSecondOfLateralPositions) {
    Car& other = Player(1);
    // Slot i holds i x 0.1, so a lateral position read back from the ribbon tells which slot it
    // came from.
    for (int i = 0; i < 60; ++i) other.m_LateralHistory[i] = static_cast<float>(i) * 0.1f;
    // Slot 0 is the newest. Older positions are found by counting down, and below 0 the count goes
    // on at 59.
    other.m_LateralHistoryIndex = 0;
    EXPECT_FALSE(other.FillTrail(441000, 0.009f)) << "alpha below 0.01";
    ASSERT_TRUE(other.FillTrail(441000, 0.5f));
    // Model 0 is the trail and model 1 the weapon sweep.
    const ZigZagModel& model = *other.m_ZigZagModels[0];
    // 50 steps along the ribbon with two points each, one per edge. Points 2i and 2i + 1 belong to
    // step i.
    ASSERT_EQ(model.m_Data.size(), 100u);
    EXPECT_EQ(model.m_DrawType, 5);
    for (int i = 0; i < 50; ++i) {
        const float c = static_cast<float>(i) / 50.0f;
        const ZigZagModelData& a = model.m_Data[static_cast<size_t>(2 * i)];
        const ZigZagModelData& b = model.m_Data[static_cast<size_t>(2 * i + 1)];
        EXPECT_FLOAT_EQ(a.alpha, 1.0f - c);
        EXPECT_FLOAT_EQ(a.v, c);
        EXPECT_EQ(a.u, 0.0f);
        EXPECT_EQ(b.u, 1.0f);
        // The song sample at which this step lies, up to one second back. Step 25 has c = 0.5 and
        // lies 22050 samples back, at 418950.
        EXPECT_FLOAT_EQ(a.frame, 441000.0f - std::trunc(c * 44100.0f));
        // Two units wide around the lateral position c x 60 steps back.
        const int slot = ((0 - static_cast<int>(c * 60.0f)) % 60 + 60) % 60;
        Transform at;
        math::Vec3 side(1.0f, 0.0f, 0.0f);
        // Gives the track's position at that sample and turns the unit x vector into the track's
        // sideways direction there.
        m_Game->m_Track->TransformAtParam(m_Game->m_Track->SampleToParam(static_cast<int64_t>(a.frame)), at, &side);
        const math::Vec3 middle = (math::Vec3(a.x, a.y, a.z) + math::Vec3(b.x, b.y, b.z)) * 0.5f;
        // The middle of the two edges, measured sideways from the track, is the rig's lateral
        // position at that time.
        EXPECT_NEAR(glm::dot(middle - at.position, side), other.m_LateralHistory[slot], 1e-3f) << i;
        EXPECT_NEAR(glm::length(math::Vec3(a.x, a.y, a.z) - math::Vec3(b.x, b.y, b.z)), 2.0f, 1e-3f);
    }
    // Index 0 wraps to 59 one step back.
    const ZigZagModelData& a1 = model.m_Data[2];
    const ZigZagModelData& b1 = model.m_Data[3];
    Transform at;
    math::Vec3 side(1.0f, 0.0f, 0.0f);
    m_Game->m_Track->TransformAtParam(m_Game->m_Track->SampleToParam(static_cast<int64_t>(a1.frame)), at, &side);
    const math::Vec3 middle = (math::Vec3(a1.x, a1.y, a1.z) + math::Vec3(b1.x, b1.y, b1.z)) * 0.5f;
    // Step 1 has c = 0.02, and 0.02 x 60 is 1.2, cut to one step back. From slot 0 that is slot
    // 59, which holds 5.9.
    EXPECT_NEAR(glm::dot(middle - at.position, side), 5.9f, 1e-3f);

    Car& pace = Player(0);
    pace.m_IsPaceCar = true;
    EXPECT_FALSE(pace.FillTrail(441000, 1.0f));
    // For a pace car the fill stops before it creates a model.
    EXPECT_EQ(pace.m_ZigZagModels[0], nullptr);
}

TEST_F(RigEffectsTest, WeaponSweepIsSixUnitsWideAndFadesOverTwoSeconds) {
    Car& car = Player();
    car.m_LastWeaponTime = 100000;
    // The result is the fade of the whole sweep: 1 at the shot, 0.5 after 44100 samples and 0
    // after 88200. A negative value tells the caller not to draw.
    EXPECT_FLOAT_EQ(car.FillWeaponSweep(100000), 1.0f);
    const ZigZagModel& model = *car.m_ZigZagModels[1];
    ASSERT_EQ(model.m_Data.size(), 100u);
    for (int i = 0; i < 50; i += 7) {
        const ZigZagModelData& a = model.m_Data[static_cast<size_t>(2 * i)];
        const ZigZagModelData& b = model.m_Data[static_cast<size_t>(2 * i + 1)];
        EXPECT_NEAR(glm::length(math::Vec3(a.x, a.y, a.z) - math::Vec3(b.x, b.y, b.z)), 6.0f, 1e-3f);
        // The fade along the ribbon is stored in the points and is separate from the fade over
        // time that is returned.
        EXPECT_FLOAT_EQ(a.alpha, 1.0f - static_cast<float>(i) / 50.0f);
    }
    EXPECT_NEAR(car.FillWeaponSweep(100000 + 44100), 0.5f, 1e-6f);
    EXPECT_NEAR(car.FillWeaponSweep(100000 + 88200), 0.0f, 1e-6f);
    EXPECT_LT(car.FillWeaponSweep(100000 + 88201), 0.0f) << "not drawn";
}

TEST_F(RigEffectsTest, AttackSphereGrowsToItsMaximumInHalfASecond) {
    Car owner;
    BoostAttack attack(&owner);
    attack.m_StartTime = 44100;
    EXPECT_FLOAT_EQ(attack.DrawScale(44100), 0.0f);
    // Halfway through the 22050 samples of growth the scale is half of the maximum of 5.
    EXPECT_FLOAT_EQ(attack.DrawScale(44100 + 11025), 2.5f);
    EXPECT_FLOAT_EQ(attack.DrawScale(44100 + 22050), 5.0f);
}

// ---- Paint ----

TEST_F(RigEffectsTest, RigPartColoursFromPaintAndTint) {
    RigCustomization paint;
    // Bits 0 and 2 are set, so parts 0 and 2 are painted and part 1 is not.
    paint.m_ColorMask = 0b0101;
    paint.m_Colors[0][0] = 255;
    paint.m_Colors[2][2] = 255;
    RigTint none;
    // Left at its defaults, in which the tint is off.
    RigTint red;
    red.m_Enabled = true;
    red.m_Color[0] = 1.0f;
    red.m_Color[1] = 0.0f;
    red.m_Color[2] = 0.0f;
    red.m_Color[3] = 0.5f;
    float c[4] = {};
    EXPECT_TRUE(RigPartColor(0, none, &paint, c));
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    // The paint has no opacity of its own: without a tint a painted part is fully opaque.
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_FALSE(RigPartColor(1, none, &paint, c)) << "not in the mask";
    EXPECT_FALSE(RigPartColor(4, none, &paint, c)) << "extras are never painted";
    // With neither paint nor tint there is no colour to give, and the result is false.
    EXPECT_FALSE(RigPartColor(0, none, nullptr, c));
    // Painted blue toward red by half.
    ASSERT_TRUE(RigPartColor(2, red, &paint, c));
    // The tint's fourth value is both the share of the mix and the opacity mixed in. Blue (0, 0,
    // 1) moves halfway to red (1, 0, 0), giving 0.5 in both channels, and the opacity goes halfway
    // from 1 to 0.5, which is 0.75.
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);
    // Unpainted: the tint itself.
    ASSERT_TRUE(RigPartColor(4, red, &paint, c));
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
}

}  // namespace
