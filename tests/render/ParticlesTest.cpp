// The particle registry's passes, particles.json and the effects' keyframes,
// without GL: the passes draw test particles, the effects are stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "contentgen/DemoNoteAssets.h"
#include "platform/Random.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/ParticleKinds.h"
#include "render/ParticleModel.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A particle that counts its draws; it may add another when deleted.
class CountingParticle : public Particle {
public:
    // The draw counter is borrowed: the test owns the int and the particle writes to it only in
    // Draw. TearDown runs after the test body's locals are gone, so a particle still listed then
    // may be deleted but must not be drawn.
    explicit CountingParticle(int* draws, bool addOnDelete = false) : m_Draws(draws), m_AddOnDelete(addOnDelete) {}
    ~CountingParticle() override {
        // Runs while the registry is removing this particle, so AddParticle is called from inside
        // that removal. The replacement is built with the default addOnDelete of false, which ends
        // the chain after one particle. The registry hands back the pointer, and its id is kept
        // rather than the pointer.
        if (m_AddOnDelete) s_Added = AddParticle(new CountingParticle(m_Draws))->m_Id;
    }
    void Draw(int64_t, float) override { ++*m_Draws; }
    // Static because the particle that sets it is being destroyed and could not be asked
    // afterwards.
    static int64_t s_Added;

private:
    int* m_Draws;
    bool m_AddOnDelete;
};
int64_t CountingParticle::s_Added = 0;

// Asks by id, not by pointer, so it can be used after the particle has been deleted.
bool Listed(int64_t id) { return FindParticle(id) != nullptr; }

// The particle list and the loaded kinds are global, so both are emptied before and after each
// test; otherwise a kind or particle of one test could be found by the next. TearDown runs before
// the members are destroyed, so the particles go while m_Game is still alive.
class ParticleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        fs::create_directories(m_Dir.Path() / "Objects" / "Particles");
        fs::create_directories(m_Dir.Path() / "Songs");
        // One triangle whose three corners share a single texture coordinate. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before a test
        // loads it.
        std::ofstream(m_Dir.Path() / "Objects" / "Particles" / "tri.obj")
            << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
        ClearParticles();
        ClearParticleInfos();
    }
    void TearDown() override {
        ClearParticles();
        ClearParticleInfos();
    }
    // A kind of one triangle model with the given extra model keys and states.
    static std::string Kind(const std::string& name, const std::string& modelKeys, const std::string& states,
                            const std::string& kindKeys = "") {
        // The extra keys are spliced in as raw text, so each must bring its own leading comma.
        // modelKeys comes after the "model" key, which lets a test name another path with a second
        // "model" key: the later one counts. The doubled backslashes stay doubled in the raw
        // string and are JSON's escape for a single one.
        return R"({"name": ")" + name + R"(")" + kindKeys + R"(, "models": [{"model": "Objects\\Particles\\tri.obj")" +
               modelKeys + R"(, "states": )" + states + "}]}";
    }
    static std::string File(const std::vector<std::string>& kinds) {
        std::string text = R"({"particles": [)";
        // Puts the comma before each kind but the first, so two kinds X and Y give {"particles":
        // [X, Y]} and an empty list gives a valid empty array.
        for (size_t i = 0; i < kinds.size(); ++i) text += (i ? ", " : "") + kinds[i];
        return text + "]}";
    }

    ScopedGame m_Game;
    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(ParticleFixture, RegistryIdsLookupsAndKills) {
    EXPECT_EQ(FindParticle(0), nullptr);
    KillParticle(0);  // nothing, no lock taken
    int draws = 0;
    // The registry owns the particle from here on, so the test does not delete it. The id is read
    // from the particle once it has been added.
    Particle* a = AddParticle(new CountingParticle(&draws));
    Particle* b = AddParticle(new CountingParticle(&draws));
    EXPECT_GT(b->m_Id, a->m_Id);
    EXPECT_EQ(FindParticle(a->m_Id), a);
    // Copied now because the pass below deletes the particle, after which a must not be touched.
    const int64_t id = a->m_Id;
    KillParticle(id);
    EXPECT_EQ(FindParticle(id), a);  // still there until the next pass
    // Both particles are drawn once here, the killed one just before it is removed, which makes
    // the count 2.
    DrawParticles(true, 0.0f, 0, 0xFF);
    EXPECT_FALSE(Listed(id));
    EXPECT_EQ(draws, 2);  // a killed particle is still drawn in the pass that removes it
    KillParticle(id);     // gone: silent
}

TEST_F(ParticleFixture, PassesMatchWorldLayerAndMask) {
    int draws = 0;
    // Three particles, each kept out of the first passes by one property: flat by its layer,
    // masked by a mask that shares no bit with a pass, second by a mask for the other view.
    auto* flat = new CountingParticle(&draws);
    flat->m_InWorld = false;
    flat->m_Layer = 2;  // no pass draws layer 2
    auto* masked = new CountingParticle(&draws);
    masked->m_PassMask = 0;
    auto* second = new CountingParticle(&draws);
    second->m_PassMask = 2;
    for (Particle* p : {static_cast<Particle*>(flat), static_cast<Particle*>(masked), static_cast<Particle*>(second)}) {
        // A lifetime of 0 and a start one second back make each particle expired already. If a
        // pass wrongly matched one, it would be removed and the Listed checks would show it.
        p->m_Lifetime = 0.0f;  // long expired, were it ever matched
        p->m_StartMs -= 1000;
        AddParticle(p);
    }
    // The ids are taken before the passes, since some of these particles are deleted by them.
    const int64_t flatId = flat->m_Id, maskedId = masked->m_Id, secondId = second->m_Id;
    // With pass mask 1, masked gives 0 & 1 = 0 and second gives 2 & 1 = 0, so neither matches. The
    // two flat passes take layers 0 and 1, which misses flat on layer 2. Expiry is judged only in
    // a matching pass, so all three stay listed.
    DrawParticles(true, 0.0f, 0, 1);
    DrawParticles(false, 0.0f, 0, 1);
    DrawParticles(false, 0.0f, 1, 1);
    EXPECT_TRUE(Listed(flatId));
    EXPECT_TRUE(Listed(maskedId));
    EXPECT_TRUE(Listed(secondId));  // player 2's particle, seen only in its view
    // Mask 2 matches second (2 & 2 = 2), whose lifetime has run out, while masked still gives 0.
    DrawParticles(true, 0.0f, 0, 2);
    EXPECT_FALSE(Listed(secondId));  // expired there, not drawn
    // Expired particles are removed without a draw, unlike killed ones, which get a last draw in a
    // pass that matches them.
    EXPECT_EQ(draws, 0);
    KillParticle(maskedId);
    DrawParticles(false, 0.0f, 1, 1);
    EXPECT_FALSE(Listed(maskedId));  // killed: removed by any pass
}

TEST_F(ParticleFixture, DriftMovesInWholePixels) {
    // Drift is a fraction of the layout width (x) and window height (y) per second, so both are
    // fixed to make the expected pixels computable.
    m_Game->m_LayoutWidth = 1000;
    m_Game->m_windowHeight = 600;
    int draws = 0;
    auto* p = new CountingParticle(&draws);
    p->m_InWorld = false;
    p->m_Rect[0] = 10.0f;
    p->m_Rect[1] = 20.0f;
    p->m_Drift[0] = 0.0013f;
    p->m_Drift[1] = 0.15f;
    // Starting half a second back gives the drift some age to work on without a wait in the test.
    p->m_StartMs -= 500;
    AddParticle(p);
    DrawParticles(false, 0.0f, 0, 1);
    ASSERT_EQ(draws, 1);
    // The clock runs on between the line that sets the start and the draw, so the age is not
    // exactly 0.5 s. It is taken from the remaining time the pass stored, hence the assert above
    // that the draw took place.
    const float age = p->m_Lifetime - p->m_Remaining;
    // The offset is truncated before it is added to the start. At an age of 0.51 s, x moves by
    // 1000 * 0.0013 * 0.51 = 0.663, cut to 0, and stays at 10; y moves by 600 * 0.15 * 0.51 =
    // 45.9, cut to 45, and lands on 65.
    EXPECT_FLOAT_EQ(p->m_DrawnRect[0], 10.0f + std::trunc(1000.0f * 0.0013f * age));
    EXPECT_FLOAT_EQ(p->m_DrawnRect[1], 20.0f + std::trunc(600.0f * 0.15f * age));
    EXPECT_EQ(p->m_DrawnRect[0], std::trunc(p->m_DrawnRect[0]));
}

TEST_F(ParticleFixture, ParticleAddedWhileRemovingIsDrawnFromTheNextPass) {
    int draws = 0;
    auto* first = new CountingParticle(&draws, true);
    AddParticle(first);
    KillParticle(first->m_Id);
    // The killed particle is drawn once and then deleted, and its destructor adds the replacement
    // in the middle of the pass. The count of 1 shows that the replacement is not drawn in the
    // same pass.
    DrawParticles(true, 0.0f, 0, 1);
    EXPECT_EQ(draws, 1);
    ASSERT_TRUE(Listed(CountingParticle::s_Added));
    DrawParticles(true, 0.0f, 0, 1);
    EXPECT_EQ(draws, 2);
    // Clearing deletes without drawing.
    ClearParticles();
    // The replacement was made without addOnDelete, so clearing it adds nothing new.
    EXPECT_FALSE(Listed(CountingParticle::s_Added));
}

TEST_F(ParticleFixture, ParticlesJsonKeysDefaultsAndShapes) {
    // Mixes well-formed values with malformed ones on purpose: a number among the category names,
    // a color of three numbers, range rows of two and a rotation speed of two. Each fault may cost
    // only its own key, so the checks below cover the good neighbors as well.
    const std::string two = R"({"name": "Two", "duration": 2, "followBeats": true, "depthMask": false,
        "depthTest": false, "inWorld": false, "reduceFlashing": true, "assetCategories": ["race", 7],
        "models": [
          {"model": "Objects\\Particles\\tri.obj", "count": 3, "diffuseColor": [0.5, 0.5, 0.5, 1],
           "emissiveColor": [1, 0, 0], "faceForward": true,
           "states": [{"time": 0, "setTranslationVelocityRange": [[-1, 0, 0], [1, 0, 0]],
                       "setTranslationRange": [[0, 0], [1, 1]], "setTranslationAcceleration": -0.5,
                       "setRotationSpeedEulerPc": [0, 2], "uvRandomOffset": [0, 0.0005, 0, 0]},
                      {"time": 0.2, "alpha": 0.5, "alphaAdd": 0.1, "uniformScale": 2, "uvOffset": [0.25, 0],
                       "uvScale": [2, 2], "uvRandomOffset": [0, 0.5, 0, 0]},
                      {"time": 1}]},
          {"model": "Objects\\Particles\\tri.obj", "count": 0, "states": [{}]}]})";
    // The first Two has a single empty state and the second has all the keys, so the lookup below
    // can tell which one it was given, and the first still serves to check the defaults.
    LoadParticlesJsonText(File({Kind("Two", "", "[{}]"), two}));
    ASSERT_EQ(g_ParticleInfos.size(), 2u);
    const ParticleInfo* info = FindParticleInfo("Two");
    ASSERT_EQ(info, g_ParticleInfos[1].get());  // the later of two equal names
    EXPECT_FLOAT_EQ(info->m_Duration, 2.0f);
    EXPECT_TRUE(info->m_FollowBeats);
    EXPECT_FALSE(info->m_DepthMask);
    EXPECT_FALSE(info->m_DepthTest);
    EXPECT_FALSE(info->m_InWorld);
    EXPECT_TRUE(info->m_ReduceFlashing);
    ASSERT_EQ(info->m_Models.size(), 2u);
    const ParticleModelInfo& first = *info->m_Models[0];
    EXPECT_EQ(first.m_Count, 3);
    EXPECT_TRUE(first.m_FaceForward);
    EXPECT_EQ(first.m_DefaultDiffuseColor, math::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(first.m_DefaultEmissiveColor, math::Vec4(1.0f, 1.0f, 1.0f, 0.0f));  // 3 numbers: default
    ASSERT_EQ(first.m_States.size(), 3u);
    // A segment runs to the next state's time: 0.2 - 0 = 0.2, then 1 - 0.2 = 0.8. The last state
    // has no successor and gets 0.
    EXPECT_FLOAT_EQ(first.m_States[0].m_SegmentLength, 0.2f);
    EXPECT_FLOAT_EQ(first.m_States[1].m_SegmentLength, 0.8f);
    EXPECT_FLOAT_EQ(first.m_States[2].m_SegmentLength, 0.0f);
    const ParticleState& s0 = first.m_States[0];
    EXPECT_EQ(s0.m_VelocityLow, math::Vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(s0.m_HasPositionRange);  // inner arrays of 2: ignored whole
    EXPECT_FLOAT_EQ(s0.m_Acceleration, -0.5f);
    EXPECT_TRUE(s0.m_HasRotationSpeed);  // an array sets the flag...
    EXPECT_EQ(s0.m_RotationSpeed, math::Vec3(0.0f));  // ...3 numbers set the speed
    // A random offset as small as 0.0005 counts as none, while the 0.5 in the next state sets the
    // flag.
    EXPECT_FALSE(s0.m_HasUvRandomOffset);
    const ParticleState& s1 = first.m_States[1];
    EXPECT_TRUE(s1.m_HasUvRandomOffset);
    EXPECT_EQ(s1.m_UvOffset, math::Vec2(0.25f, 0.0f));
    EXPECT_EQ(s1.m_UvScale, math::Vec2(2.0f));
    EXPECT_FLOAT_EQ(s1.m_AlphaAdd, 0.1f);
    // A count of 0 is a legal value: the entry stays in the list and is not replaced by the
    // default of 1.
    EXPECT_EQ(info->m_Models[1]->m_Count, 0);
    // An empty state object still makes a state, with full alpha and unscaled size and texture
    // coordinates.
    const ParticleState& plain = g_ParticleInfos[0]->m_Models[0]->m_States[0];
    EXPECT_FLOAT_EQ(plain.m_Alpha, 1.0f);
    EXPECT_FLOAT_EQ(plain.m_UniformScale, 1.0f);
    EXPECT_EQ(plain.m_UvScale, math::Vec2(1.0f));
}

TEST_F(ParticleFixture, ParticlesJsonRefusalsAndMendedFaults) {
    struct Case {
        std::string what, kind, logLine;
        // How many model entries must be left in the kind; count is compared only when there is
        // one.
        size_t models;
        int count;
    };
    // Two kinds of outcome: the first four faults cost the kind its model entry, the last three
    // are mended and keep it. A count is pulled into range, so -5 becomes 0 and 2000000000 becomes
    // 10000; falling times leave the count at its default of 1.
    const std::vector<Case> cases = {
        {"a model that loads nothing", Kind("A", R"(, "model": "Objects\\Particles\\none.obj")", "[{}]"),
         "\t\tParticleModel didn't load!  trashing this one", 0, 0},
        {"a path out of the data folder", Kind("A", R"(, "model": "..\\tri.obj")", "[{}]"),
         "\t\tParticleModel didn't load!  trashing this one", 0, 0},
        {"too many frames", Kind("A", R"(, "frames": 2000)", "[{}]"), "more than 1000", 0, 0},
        {"no states", Kind("A", "", "[]"), "has no states, left out", 0, 0},
        {"a negative count", Kind("A", R"(, "count": -5)", "[{}]"), "count -5 of A read as 0", 1, 0},
        {"a huge count", Kind("A", R"(, "count": 2000000000)", "[{}]"), "read as 10000", 1, 10000},
        {"falling state times", Kind("A", "", R"([{"time": 1}, {"time": 0.5}])"), "fall in time", 1, 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case, opened before the load, so a message from an earlier case
        // cannot satisfy this one.
        testsupport::LogCapture capture;
        // Each case names its kind A, so the last one must go first or the lookup could return it.
        ClearParticleInfos();
        LoadParticlesJsonText(File({c.kind}));
        const ParticleInfo* info = FindParticleInfo("A");
        // The kind is registered even when its only model was thrown out; callers can meet a kind
        // with no models.
        ASSERT_NE(info, nullptr) << c.what;
        ASSERT_EQ(info->m_Models.size(), c.models) << c.what;
        if (c.models) {
            EXPECT_EQ(info->m_Models[0]->m_Count, c.count) << c.what;
        }
        EXPECT_NE(capture.Text().find(c.logLine), std::string::npos) << c.what;
    }
    // A kind keeps its other entries when one is trashed.
    ClearParticleInfos();
    LoadParticlesJsonText(R"({"particles": [{"name": "B", "models": [
        {"model": "Objects\\Particles\\none.obj", "states": [{}]},
        {"model": "Objects\\Particles\\tri.obj", "states": [{}]}]}]})");
    ASSERT_NE(FindParticleInfo("B"), nullptr);
    // The entry after the trashed one is still loaded.
    EXPECT_EQ(FindParticleInfo("B")->m_Models.size(), 1u);
}

TEST_F(ParticleFixture, ParticlesFileMissingBrokenOrNotAnArray) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        const char* logLine;
    };
    // A root that is an array has no "particles" key to look up, and it ends in the same message
    // as a value of the wrong type.
    for (const Case& c : {Case{"missing", nullptr, "failed to load particles"},
                          Case{"not JSON", "{\"particles\": [", "particles.json is not JSON"},
                          Case{"not an array", R"({"particles": {}})", "\tparticles isn't array"},
                          Case{"root not an object", "[1, 2]", "\tparticles isn't array"}}) {
        // Removing a file that is not there is no error for fs::remove, so the first round passes
        // here too. It also keeps one case's text from being read by the next.
        fs::remove(m_Dir.Path() / "Songs" / "particles.json");
        if (c.text) std::ofstream(m_Dir.Path() / "Songs" / "particles.json") << c.text;
        testsupport::LogCapture capture;
        LoadParticlesJson();
        const std::string log = capture.Text();
        EXPECT_TRUE(g_ParticleInfos.empty()) << c.what;
        // This line is logged even when the file turns out to be missing or broken.
        EXPECT_NE(log.find("digging up particles"), std::string::npos) << c.what;
        EXPECT_NE(log.find(c.logLine), std::string::npos) << c.what << "\n" << log;
    }
    std::ofstream(m_Dir.Path() / "Songs" / "particles.json") << File({Kind("Good", "", "[{}]")});
    testsupport::LogCapture capture;
    LoadParticlesJson();
    const std::string log = capture.Text();
    EXPECT_NE(FindParticleInfo("Good"), nullptr);
    // The search is case-sensitive, so the kind's own name, Good, cannot stand in for this success
    // line.
    EXPECT_NE(log.find("\tgood"), std::string::npos);
    EXPECT_NE(log.find("\tloading particle info Good"), std::string::npos);
}

TEST_F(ParticleFixture, EffectKeyframesMotionAndMendedFaults) {
    LoadParticlesJsonText(File({
        Kind("Fade", "", R"([{"time": 0, "alpha": 1}, {"time": 0.5, "alpha": 0.2}])", R"(, "duration": 1)"),
        Kind("Loop", "", R"([{"time": 0}, {"time": 1, "alpha": 0.5}])", R"(, "duration": 2)"),
        Kind("NoLength", "", R"([{"time": 0}, {"time": 1, "alpha": 0.5}])", R"(, "duration": 0)"),
        Kind("Equal", "", R"([{"time": 0}, {"time": 0.5, "alpha": 0.5}, {"time": 0.5, "alpha": 0.25}, {"time": 1}])"),
        Kind("Spread", R"(, "count": 3)",
             R"([{"setTranslationVelocityRange": [[-1, 0, 0], [1, 0, 0]], "setTranslationAcceleration": -0.5}])"),
    }));
    // A non-looping kind holds the last segment's end from 0.5 s on.
    NewParticle fade("Fade", false, Transform{}, Transform{});
    // The effects in this test live on the stack and are not given to AddParticle, so the registry
    // neither draws nor deletes them. Update takes the effect's time and the frame's length in
    // seconds.
    NewParticleModel& f = *fade.m_Models[0];
    f.Update(0.25f, 0.0f);
    // 0.25 s is halfway through the 0.5 s segment from alpha 1 to 0.2: 1 - 0.8 * 0.5 = 0.6.
    EXPECT_NEAR(f.m_Alpha, 0.6f, 1e-5f);
    for (float t : {0.6f, 0.9f}) {
        f.Update(t, 0.0f);
        EXPECT_FLOAT_EQ(f.m_Alpha, 0.2f) << t;
    }
    // A looping kind of duration 2 starts its states again.
    NewParticle loop("Loop", true, Transform{}, Transform{});
    NewParticleModel& l = *loop.m_Models[0];
    l.Update(0.5f, 0.0f);
    l.Update(1.5f, 0.0f);
    EXPECT_EQ(l.m_StateIndex, 1);
    // 2.25 s wraps to 0.25 s, which lies in the first state's segment again, although the state
    // index had already moved on to 1.
    l.Update(2.25f, 0.0f);
    EXPECT_EQ(l.m_StateIndex, 0);
    // Mended: a loop of duration 0 does not wrap (no value that is not a number).
    testsupport::LogCapture capture;
    // Wrapping a time by a duration of 0 would give no usable number. The time runs on instead, so
    // the second update lands at 0.75 of the one-second segment: 1 - 0.5 * 0.75 = 0.625.
    NewParticle none("NoLength", true, Transform{}, Transform{});
    none.m_Models[0]->Update(0.5f, 0.0f);
    none.m_Models[0]->Update(0.75f, 0.0f);
    EXPECT_TRUE(std::isfinite(none.m_Models[0]->m_Alpha));
    EXPECT_FLOAT_EQ(none.m_Models[0]->m_Alpha, 0.625f);
    // One message in all, although the effect is updated twice.
    EXPECT_EQ(testsupport::CountOf(capture.Text(), "loops with duration"), 1);
    // Mended: two states at one time hold the later one at once.
    NewParticle equal("Equal", false, Transform{}, Transform{});
    NewParticleModel& e = *equal.m_Models[0];
    // The two states at 0.5 s leave a segment of length 0 between them, where a blend would divide
    // by zero. The times step from before that point, onto it and past it.
    for (float t : {0.4f, 0.5f, 0.55f, 0.6f}) {
        e.Update(t, 0.0f);
        EXPECT_TRUE(std::isfinite(e.m_Alpha)) << t;
    }
    // Three instances moving along x at their own speeds; dt 0 moves nothing;
    // acceleration -0.5 slows them by (1 - 0.5 dt) a frame.
    platform::Srand(7);
    // The velocities are picked while the effect is built, so the seed has to be set before this
    // line. It makes the picks repeatable, and with them the check that the three speeds are not
    // all equal.
    NewParticle spread("Spread", false, Transform{}, Transform{});
    NewParticleModel& s = *spread.m_Models[0];
    ASSERT_EQ(s.m_Instances.size(), 3u);
    std::vector<float> speeds;
    for (const ParticleInstance& i : s.m_Instances) {
        EXPECT_GE(i.m_Velocity.x, -1.0f);
        EXPECT_LE(i.m_Velocity.x, 1.0f);
        EXPECT_EQ(i.m_Velocity.y, 0.0f);
        EXPECT_EQ(i.m_Velocity.z, 0.0f);
        // Update changes the velocity itself, so the starting speeds are kept for the comparison
        // below.
        speeds.push_back(i.m_Velocity.x);
    }
    EXPECT_FALSE(speeds[0] == speeds[1] && speeds[1] == speeds[2]);
    // The time moves on but the frame length is 0, so position depends on dt alone.
    s.Update(0.1f, 0.0f);
    for (const ParticleInstance& i : s.m_Instances) EXPECT_EQ(i.m_Position, math::Vec3(0.0f));
    s.Update(0.2f, 0.1f);
    for (size_t k = 0; k < 3; ++k) {
        // The speed is slowed first and the slowed speed then moves the instance. With dt 0.1 the
        // factor is 1 - 0.5 * 0.1 = 0.95, so a speed of 0.8 becomes 0.76 and the step is 0.076.
        EXPECT_NEAR(s.m_Instances[k].m_Velocity.x, speeds[k] * 0.95f, 1e-6f);
        EXPECT_NEAR(s.m_Instances[k].m_Position.x, speeds[k] * 0.95f * 0.1f, 1e-6f);
        // Column 3 of the instance matrix holds the translation, which must follow the position in
        // the same update.
        EXPECT_NEAR(s.m_InstanceMatrices[k][3].x, s.m_Instances[k].m_Position.x, 1e-6f);
    }
}

TEST_F(ParticleFixture, UnknownKindDrawsNothingAndEndsAtItsFirstDraw) {
    testsupport::LogCapture capture;
    // One looping and one not: with no models to show, even the looping one must not stay listed
    // for good.
    auto* a = new NewParticle("NoSuchKind", true, Transform{}, Transform{});
    auto* b = new NewParticle("NoSuchKind", false, Transform{}, Transform{});
    EXPECT_TRUE(a->m_Models.empty());
    const int64_t id = AddParticle(a)->m_Id;
    AddParticle(b);
    DrawParticles(true, 0.0f, 0, 1);
    EXPECT_FALSE(Listed(id));
    // Two particles asked for the unknown name, yet it is reported once, which keeps a kind
    // spawned over and over from filling the log.
    EXPECT_EQ(testsupport::CountOf(capture.Text(), "no particle kind named NoSuchKind"), 1);
}

TEST_F(ParticleFixture, TheDemoFileLoadsEveryKindTheGameAsksFor) {
    // The models have to be on disk before the kinds are loaded, since an entry whose model does
    // not load is thrown out.
    ASSERT_TRUE(contentgen::WriteNoteAssets(m_Dir.Str()));
    fs::copy_file(fs::path(KORVANE_SOURCE_DIR) / "content" / "Songs" / "particles.json",
                  m_Dir.Path() / "Songs" / "particles.json", fs::copy_options::overwrite_existing);
    testsupport::LogCapture capture;
    LoadParticlesJson();
    const std::string log = capture.Text();
    EXPECT_EQ(log.find("didn't load"), std::string::npos) << log;
    // The list below has 19 different names, so this count also shows that the file holds no
    // further kind and no name twice.
    EXPECT_EQ(g_ParticleInfos.size(), 19u);
    for (const char* name :
         {"BarrierImpact", "ImpactSpark", "LightningArc", "LightningOrb", "ZigZagSwirl", "JumpCircle", "JumpChevron",
          "JumpLandCircle", "FlameSpark", "HyperActivate", "HyperBegin", "SpeedLines", "FrictionSparkLeft",
          "FrictionSparkRight", "FrictionSparkBackward", "FrictionSparkForward", "DiveBomb", "ButtonFlash",
          "HoldGlow"}) {
        const ParticleInfo* info = FindParticleInfo(name);
        ASSERT_NE(info, nullptr) << name;
        // A kind outlives the loss of its models, so finding it is not enough.
        EXPECT_FALSE(info->m_Models.empty()) << name;
        EXPECT_NE(log.find(std::string("\tloading particle info ") + name), std::string::npos) << name;
        // The game blends by alpha: an entry with neither a diffuse alpha nor an
        // added alpha draws nothing.
        for (const auto& entry : info->m_Models) {
            // Starts from the entry's own diffuse alpha; one state with an added alpha above 0 is
            // enough to make up for a diffuse alpha of 0.
            bool shows = entry->m_DefaultDiffuseColor.a > 0.0f;
            for (const ParticleState& state : entry->m_States) shows = shows || state.m_AlphaAdd > 0.0f;
            EXPECT_TRUE(shows) << name << " " << entry->m_Model->m_SourcePath;
        }
    }
    EXPECT_EQ(FindParticleInfo("ButtonFlash")->m_Models.size(), 2u);
    EXPECT_TRUE(FindParticleInfo("HoldGlow")->m_Models.size() == 1);
}

using RequestedCrashDeathTest = ParticleFixture;

// The developer's test crash, asked for with ctrl alt shift F10, comes from the
// next particle draw; without the marker a draw goes on.
TEST_F(RequestedCrashDeathTest, TheMarkerMakesTheNextParticleDrawCrash) {
    // The fixture's alias gives the suite a name ending in DeathTest, which GoogleTest runs ahead
    // of the other suites. The effect needs no kind, as the crash does not depend on a model.
    NewParticle quiet("NoSuchKind", false, Transform{}, Transform{});
    // One below the value that crashes, so the marker must match exactly and not merely be set.
    m_Game->m_RequestedCrashMarker = 57004;
    quiet.Draw(quiet.m_SpawnMs, 0.0f);
    // The block runs in a child process, so the changed signal action and marker do not reach the
    // tests that follow. If Draw returned, _Exit(0) would end the child normally and the expected
    // signal would be missing.
    EXPECT_EXIT(
        {
            // The fault takes the default action: a sanitizer's own
            // handler would take it first and exit with a report instead.
            std::signal(SIGSEGV, SIG_DFL);
            m_Game->m_RequestedCrashMarker = 57005;
            NewParticle particle("NoSuchKind", false, Transform{}, Transform{});
            particle.Draw(particle.m_SpawnMs, 0.0f);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}
