// Instanced particle drawing: every instance of a model entry in one draw,
// read back from the harness targets, again after the GPU objects are rebuilt.
#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "platform/Time.h"
#include "RenderTestSupport.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/ParticleKinds.h"
#include "render/ParticleModel.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

class ParticlesGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().Run([this] { game().BuildShaderPrograms(); });
        ClearParticleInfos();
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok())
            gl().Run([this] {
                m_Particle.reset();
                ClearParticleInfos();
                glDeleteProgram(game().m_FlatColorShader.m_Program);
            });
        GraphicsGlTest::TearDown();
    }

    // A kind of one entry: a small square drawn `count` times.
    void MakeKind(int count) {
        auto info = std::make_unique<ParticleInfo>();
        info->m_Name = "Blob";
        info->m_DepthTest = false;
        auto entry = std::make_unique<ParticleModelInfo>();
        entry->m_Count = count;
        entry->m_States.emplace_back();
        entry->m_DefaultDiffuseColor = math::Vec4(1.0f);
        entry->m_Model = std::make_unique<ParticleModel>();
        const float s = 0.01f;
        const math::Vec2 corners[6] = {{-s, -s}, {s, -s}, {s, s}, {-s, -s}, {s, s}, {-s, s}};
        for (const math::Vec2& c : corners) {
            Model::Data d;
            d.position = math::Vec3(c.x, c.y * 8.0f, 0.0f);
            d.color = math::Vec4(1.0f);
            entry->m_Model->m_Data.push_back(d);
        }
        info->m_Models.push_back(std::move(entry));
        g_ParticleInfoByName[info->m_Name] = info.get();
        g_ParticleInfos.push_back(std::move(info));
        m_Particle = std::make_unique<NewParticle>("Blob", true, Transform{}, Transform{});
        // Spread along the middle row of the view, in clip space.
        std::vector<ParticleInstance>& instances = m_Particle->m_Models[0]->m_Instances;
        for (size_t k = 0; k < instances.size(); ++k)
            instances[k].m_Position = math::Vec3(
                instances.size() == 1 ? 0.0f : -0.9f + 1.8f * static_cast<float>(k) / static_cast<float>(instances.size() - 1),
                0.0f, 0.0f);
    }

    // Separate lit runs along the middle row after one draw.
    int DrawAndCountBlobs() {
        gl().Clear();
        gl().Run([this] {
            ViewTransform& view = game().m_ViewTransform;
            view.m_ProjectionMatrix = math::Mat4(1.0f);
            view.m_ViewMatrix = math::Mat4(1.0f);
            m_Particle->Draw(m_Particle->m_SpawnMs, 0.0f);
            glFinish();
        });
        const std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        const int y = gl().Height() / 2;
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < gl().Width(); ++x) {
            const bool lit = pixels[static_cast<size_t>(y) * gl().Width() + x].r > 128;
            if (lit && !inside) ++runs;
            inside = lit;
        }
        return runs;
    }

    std::unique_ptr<NewParticle> m_Particle;
};

}  // namespace

TEST_F(ParticlesGlTest, EveryInstanceDrawsInOneCallAgainAfterVideoChanges) {
    testsupport::LogCapture capture;
    for (int count : {1, 7, 32}) {
        if (m_Particle) gl().Run([this] { m_Particle.reset(); });
        ClearParticleInfos();
        MakeKind(count);
        EXPECT_EQ(DrawAndCountBlobs(), count) << count;
    }
    // A video change releases the GPU objects (the programs are built again);
    // the next draw makes the model's buffers again.
    for (int change = 0; change < 2; ++change) {
        gl().Run([this] {
            GraphicsBase::ReleaseMatching(nullptr);
            glDeleteProgram(game().m_FlatColorShader.m_Program);
            game().BuildShaderPrograms();
        });
        EXPECT_EQ(g_ParticleInfos[0]->m_Models[0]->m_Model->m_ShaderDataVBO, 0u);
        EXPECT_EQ(DrawAndCountBlobs(), 32) << "after change " << change;
        EXPECT_NE(g_ParticleInfos[0]->m_Models[0]->m_Model->m_ShaderDataVBO, 0u);
    }
    const std::string log = capture.Text();
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

// A state's UV offset moves the texture: a picture of a red and a green texel
// shows red at the entry's own texture point and green half a picture over.
TEST_F(ParticlesGlTest, AUvStateMovesTheTexture) {
    testsupport::TempDir dir;
    sf::Image halves;
    halves.create(2, 1);
    halves.setPixel(0, 0, sf::Color(255, 0, 0));
    halves.setPixel(1, 0, sf::Color(0, 255, 0));
    const std::string path = (dir.Path() / "halves.png").string();
    ASSERT_TRUE(halves.saveToFile(path));
    testsupport::Rgba seen[2];
    for (int shifted = 0; shifted < 2; ++shifted) {
        if (m_Particle) gl().Run([this] { m_Particle.reset(); });
        ClearParticleInfos();
        MakeKind(1);
        ParticleModelInfo& entry = *g_ParticleInfos[0]->m_Models[0];
        for (Model::Data& d : entry.m_Model->m_Data) d.uv = math::Vec2(0.25f, 0.5f);
        entry.m_Model->m_DiffuseBitmap.SetSource(path.c_str(), true);
        entry.m_DefaultEmissiveColor = math::Vec4(0.0f);  // no glow over the picture
        entry.m_States[0].m_UvOffset = math::Vec2(shifted ? 0.5f : 0.0f, 0.0f);
        DrawAndCountBlobs();
        seen[shifted] = gl().Pixel(0, gl().Width() / 2, gl().Height() / 2);
    }
    EXPECT_GT(seen[0].r, 150);
    EXPECT_LT(seen[0].g, 60);
    EXPECT_GT(seen[1].g, 150);
    EXPECT_LT(seen[1].r, 60);
}

namespace {

// Paints a square of one colour when drawn: another kind of particle, between
// which and the batched ones the order must hold.
class SquareParticle : public Particle {
public:
    explicit SquareParticle(int x) : m_X(x) {}
    void Draw(int64_t, float) override {
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_X, 0, 24, 4096);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    int m_X;
};

}  // namespace

// A pass sends the instances of particles drawn in a row with one mesh as one
// call; the picture must be the one of each particle drawn on its own, in list
// order: overlapping blends, two meshes taking turns, alphas and colours per
// particle, a kind without depth writes, and another kind of particle between.
TEST_F(ParticlesGlTest, APassDrawsWhatEachParticleDrawsOnItsOwn) {
    platform::FakeClock clock(5'000'000);
    platform::ScopedClockSource clockGuard(&clock);
    auto addKind = [](const std::string& name, int count, math::Vec4 emissive, bool depthMask) {
        auto info = std::make_unique<ParticleInfo>();
        info->m_Name = name;
        info->m_DepthTest = false;
        info->m_DepthMask = depthMask;
        info->m_Duration = 10.0f;
        auto entry = std::make_unique<ParticleModelInfo>();
        entry->m_Count = count;
        ParticleState start, end;
        start.m_SegmentLength = 10.0f;
        end.m_Time = 10.0f;
        end.m_Alpha = 0.0f;
        entry->m_States = {start, end};
        entry->m_DefaultDiffuseColor = math::Vec4(0.6f, 0.6f, 0.6f, 0.7f);
        entry->m_DefaultEmissiveColor = emissive;
        entry->m_Model = std::make_unique<ParticleModel>();
        const float s = 0.05f;
        const math::Vec2 corners[6] = {{-s, -s}, {s, -s}, {s, s}, {-s, -s}, {s, s}, {-s, s}};
        for (const math::Vec2& c : corners) {
            Model::Data d;
            d.position = math::Vec3(c.x, c.y * 4.0f, 0.0f);
            d.color = math::Vec4(1.0f);
            entry->m_Model->m_Data.push_back(d);
        }
        info->m_Models.push_back(std::move(entry));
        g_ParticleInfoByName[info->m_Name] = info.get();
        g_ParticleInfos.push_back(std::move(info));
    };
    addKind("Warm", 5, math::Vec4(0.5f, 0.2f, 0.0f, 1.0f), true);
    addKind("Cold", 3, math::Vec4(0.0f, 0.3f, 0.4f, 1.0f), false);
    // Each particle a little right of the last, its instances in a row, so
    // neighbours overlap and blend.
    const char* kinds[] = {"Warm", "Warm", "Cold", "Warm", "Cold", "Cold", "Warm", "Warm"};
    gl().Run([&] {
        ClearParticles();
        int index = 0;
        for (const char* kind : kinds) {
            if (index == 5) AddParticle(new SquareParticle(gl().Width() / 2));
            Transform pose;
            pose.position = math::Vec3(-0.8f + 0.17f * static_cast<float>(index), 0.1f * static_cast<float>(index % 3), 0.0f);
            auto* particle = new NewParticle(kind, true, pose, Transform{});
            particle->m_Alpha = 0.4f + 0.075f * static_cast<float>(index);
            if (index == 3) particle->SetColor(0.9f, 0.0f, 0.9f, 1.0f);
            std::vector<ParticleInstance>& instances = particle->m_Models[0]->m_Instances;
            for (size_t k = 0; k < instances.size(); ++k)
                instances[k].m_Position = math::Vec3(0.04f * static_cast<float>(k), 0.0f, 0.0f);
            AddParticle(particle);
            ++index;
        }
        ViewTransform& view = game().m_ViewTransform;
        view.m_ProjectionMatrix = math::Mat4(1.0f);
        view.m_ViewMatrix = math::Mat4(1.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    });
    clock.AdvanceMs(2500);  // a quarter of the fade: alphas between the states
    testsupport::LogCapture capture;
    gl().Clear();
    gl().Run([] {
        DrawParticles(true, 0.0f, 0, 1);
        glFinish();
    });
    const std::vector<testsupport::Rgba> batched = gl().ReadAll(0);
    gl().Clear();
    gl().Run([this] {
        const int64_t now = game().GetClockMilliseconds();
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        for (Particle* particle : g_Particles) particle->Draw(now, 0.0f);
        glFinish();
    });
    const std::vector<testsupport::Rgba> single = gl().ReadAll(0);
    gl().Run([] {
        ClearParticles();
        glDisable(GL_BLEND);
    });
    ASSERT_EQ(batched.size(), single.size());
    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < batched.size(); ++i) {
        const testsupport::Rgba& a = batched[i];
        const testsupport::Rgba& b = single[i];
        lit += a.r + a.g + a.b > 0;
        differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
    }
    EXPECT_GT(lit, 2000u);
    EXPECT_EQ(differing, 0u);
    const std::string log = capture.Text();
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}
