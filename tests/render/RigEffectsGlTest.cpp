// A rig drawn on the test render thread with a fixture appearance (the first
// rig's parts, from the laid-out run folder): its body and flames light pixels,
// so does a rival in each of its looks, a jump lands once, sparks
// keep their rate at any frame rate, the static arc lives and dies with its
// conditions, and the attack sphere rides with its owner.
#include <GL/glew.h>

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "RenderTestSupport.h"
#include "campaign/MissionNode.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "race/rivals/BoostAttack.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RigAppearance.h"
#include "support/LogCapture.h"
#include "ui/LoadingScreen.h"
#include "ui/RigPart.h"

namespace {

std::mutex g_GlSpawnMutex;
std::vector<std::string> g_GlSpawns;

void RecordGlSpawn(const NewParticle& particle) {
    std::lock_guard<std::mutex> lock(g_GlSpawnMutex);
    g_GlSpawns.push_back(particle.m_Kind);
}

class RigEffectsGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        // The rig models are generated into the run folder.
        ASSERT_TRUE(std::filesystem::is_directory(rendertest::RunFolder() / "Objects" / "Car"))
            << rendertest::RunFolder() << " is not laid out (scripts/test does)";
        game().m_AssetFolder = rendertest::RunFolder().string() + "/";
        gl().Run([this] {
            game().BuildShaderPrograms();
            const char* suffixes[5] = {"-body", "-stripes", "-wings", "-accents", "-extras"};
            m_Parts.resize(5);
            for (int p = 0; p < 5; ++p) {
                m_Parts[p].m_Model = std::make_unique<Model>(4);
                m_Parts[p].m_Model->Load(std::string("Objects\\Car\\ruzezi") + suffixes[p] + ".obj", 1, nullptr, false);
            }
            game().m_ThrusterFlameModel = std::make_unique<Model>(4);
            game().m_ThrusterFlameModel->Load("Objects\\Car\\carThrusterFlame.obj", 1, nullptr, false);
            game().m_BoostFlameModel = std::make_unique<Model>(4);
            game().m_BoostFlameModel->Load("Objects\\Car\\carBoostFlame", 20, nullptr, false);
            game().m_FlatTorusModel = std::make_unique<Model>(4);
            game().m_FlatTorusModel->Load("Objects\\flattorus.obj", 1, nullptr, false);
            // Behind and above the rig, which stands at (0, 1, 0) without a song.
            ViewTransform& view = game().m_ViewTransform;
            view.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 320.0f / 200.0f, 0.1f, 1000.0f);
            view.m_ViewMatrix = glm::lookAt(glm::vec3(0.0f, 4.0f, -9.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                                            glm::vec3(0.0f, 1.0f, 0.0f));
        });
        m_Look.m_Parts = &m_Parts;
        {
            std::lock_guard<std::mutex> lock(g_GlSpawnMutex);
            g_GlSpawns.clear();
        }
        race::g_ParticleAddHook.store(&RecordGlSpawn);
    }
    void TearDown() override {
        race::g_ParticleAddHook.store(nullptr);
        if (m_Harness && m_Harness->Ok())
            gl().Run([this] {
                m_Rig.reset();
                m_Parts.clear();
                ClearParticles();
                glDeleteProgram(game().m_FlatColorShader.m_Program);
            });
        GraphicsGlTest::TearDown();
    }
    int Spawned(const std::string& kind) {
        std::lock_guard<std::mutex> lock(g_GlSpawnMutex);
        int n = 0;
        for (const std::string& k : g_GlSpawns) n += k == kind ? 1 : 0;
        return n;
    }
    Car& Rig() {
        if (!m_Rig) {
            m_Rig = std::make_unique<Car>();
            m_Rig->m_PlayerIndex = 0;
            m_Rig->m_RigAppearance = &m_Look;
        }
        return *m_Rig;
    }
    // Frames from t0 to t1 every dt samples.
    void DrawFrames(int64_t t0, int64_t t1, int64_t dt) {
        gl().Run([&] {
            for (int64_t t = t0; t <= t1; t += dt) Rig().DrawRig(t, t, dt);
        });
    }

    std::vector<RigPart> m_Parts;
    RigAppearance m_Look;
    std::unique_ptr<Car> m_Rig;
};

TEST_F(RigEffectsGlTest, TheBodyAndFlamesShowAndARigWithoutAppearanceKeepsItsFlames) {
    testsupport::LogCapture log;
    gl().Clear();
    Rig().m_BoostHeld = true;
    Rig().m_BoostStart = 0;
    DrawFrames(22050, 22050, 735);
    const Lit withBody = LitPixels();
    EXPECT_GT(withBody.count, 200);
    // Centred: the rig stands in the middle of the view.
    EXPECT_LT(withBody.left, kWidth / 2);
    EXPECT_GT(withBody.right, kWidth / 2);

    gl().Clear();
    Rig().m_RigAppearance = nullptr;
    Rig().m_MaxShield = 10.0f;  // no appearance: no bubble either
    DrawFrames(22050, 22050 + 735 * 3, 735);
    const Lit flamesOnly = LitPixels();
    EXPECT_GT(flamesOnly.count, 0) << "the thruster and boost flames";
    EXPECT_LT(flamesOnly.count, withBody.count);

    // The pace car wears the Game's pace-car appearance, half see-through.
    game().m_PaceCarAppearance.m_Parts = &m_Parts;
    Rig().m_IsPaceCar = true;
    gl().Clear();
    DrawFrames(22050, 22050, 735);
    EXPECT_EQ(Rig().m_RigAppearance, &game().m_PaceCarAppearance);
    EXPECT_GT(LitPixels().count, 0);
    const std::string text = log.Text();
    EXPECT_EQ(testsupport::CountOf(text, "has no appearance"), 1);
    EXPECT_EQ(text.find("OPENGL ERROR"), std::string::npos) << text;
}

// The looks the start-up assets give rivals: each of the thirteen lights the
// pixels where its rig stands.
TEST_F(RigEffectsGlTest, EveryRivalLookLightsThePixelsWhereTheRigStands) {
    LoadingScreen::LoadBitmapsAndFonts(game());
    // Only the body lights pixels: the flame burns behind every rig.
    game().m_ThrusterFlameModel.reset();
    testsupport::LogCapture log;
    Rig().m_PlayerIndex = -1;
    for (int look = 0; look < 13; ++look) {
        Rig().m_RigAppearance = &game().m_RivalAppearances[look];
        gl().Clear();
        DrawFrames(22050, 22050, 735);
        const Lit lit = LitPixels();
        EXPECT_GT(lit.count, 200) << "look " << look;
        // In the middle of the view, where the camera looks.
        EXPECT_LT(lit.left, kWidth / 2) << "look " << look;
        EXPECT_GT(lit.right, kWidth / 2) << "look " << look;
        EXPECT_LT(lit.top, kHeight / 2) << "look " << look;
        EXPECT_GT(lit.bottom, kHeight / 2) << "look " << look;
    }
    const std::string text = log.Text();
    EXPECT_EQ(text.find("has no appearance"), std::string::npos) << text;
    EXPECT_EQ(text.find("OPENGL ERROR"), std::string::npos) << text;
}

TEST_F(RigEffectsGlTest, AJumpLandsOnceAndSparksKeepTheirRateAtAnyFrameRate) {
    Rig().m_JumpStart = 0;
    DrawFrames(0, 22050, 735);
    EXPECT_EQ(Spawned("JumpLandCircle"), 1);
    EXPECT_FALSE(Rig().m_JumpEffectShown);

    for (int64_t dt : {1470, 306}) {  // 30 and 144 frames a second
        Rig().m_Heat = 31.0f;
        Rig().m_HeatEffectTime = 100000;
        const int before = Spawned("FlameSpark");
        DrawFrames(100000 + dt, 144100, dt);
        EXPECT_NEAR(Spawned("FlameSpark") - before, 60, 1) << dt;
    }
}

TEST_F(RigEffectsGlTest, TheStaticArcLivesWhileBoostingWithChargeAndDiesTheFirstFrameWithout) {
    MissionNode mission;
    mission.m_StaticElectricity = true;
    gl().Run([&] { t_CurrentMission = &mission; });
    Rig().m_Boosting = true;
    Rig().m_StaticCharge = 3.0f;
    DrawFrames(0, 735 * 5, 735);
    EXPECT_EQ(Spawned("LightningArc"), 1);
    const int64_t arc = Rig().m_RenderParticle;
    ASSERT_NE(arc, 0);
    Rig().m_StaticCharge = 0.0f;
    DrawFrames(735 * 6, 735 * 6, 735);
    EXPECT_EQ(Rig().m_RenderParticle, 0);
    gl().Run([&] {
        Particle* particle = FindParticle(arc);
        EXPECT_TRUE(particle == nullptr || particle->m_Done.load());
        t_CurrentMission = nullptr;
    });
}

TEST_F(RigEffectsGlTest, TheAttackSphereRidesWithItsOwnerAndWritesNoPose) {
    Car& owner = Rig();
    owner.m_Transform->position = math::Vec3(3.0f, 1.0f, 5.0f);
    auto attack = std::make_unique<BoostAttack>(&owner);
    Transform own;
    own.position = math::Vec3(-7.0f, 0.0f, 0.0f);
    attack->SetTransform(own, true);
    attack->m_StartTime = 0;
    game().m_TickSample = 11025;
    testsupport::LogCapture log;
    math::Mat4 model(1.0f);
    gl().Run([&] {
        attack->Draw();
        model = game().m_ViewTransform.m_ModelMatrix;
    });
    EXPECT_FLOAT_EQ(attack->GetTransform().position.x, -7.0f) << "the entity's pose is the main thread's";
    EXPECT_NEAR(model[3][0], 3.0f, 1e-4f);
    EXPECT_NEAR(model[3][2], 5.0f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(model[0])), 2.5f, 1e-4f) << "half grown after a quarter second";
    EXPECT_EQ(log.Text().find("OPENGL ERROR"), std::string::npos);
    gl().Run([&] { attack.reset(); });
}

}  // namespace
