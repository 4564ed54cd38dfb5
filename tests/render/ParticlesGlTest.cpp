// Instanced particle drawing: every instance of a model entry in one draw,
// read back from the harness targets, again after the GPU objects are rebuilt.
#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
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
                glDeleteProgram(game().m_FlatColorProgram);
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
            glDeleteProgram(game().m_FlatColorProgram);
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
