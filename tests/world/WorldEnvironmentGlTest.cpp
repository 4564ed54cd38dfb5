// The environment in the game's shaders and the world parameters of a frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editors/WorldEditor.h"
#include "graphics/GraphicsGlFixture.h"
#include "graphics/Shader.h"
#include "render/RenderTestSupport.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

namespace {

// Runs the world editor's environment code against real shader programs and reads the results back
// as uniforms. Each test starts from a fresh WorldEditor and one registered skybox type, whose two
// water fade colours differ so that swapping them would show. ApplyEnvironment takes the stored
// environment, the beat 0 colour override and the last evaluated brightness and writes shader
// uniforms, so it runs inside gl().Run. EvaluateWorldParameters is the step before it in a frame:
// it turns timelines and game settings into the current values and is checked on the editor's
// fields alone.
class EnvironmentGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip raised in the base SetUp only returns from that call, so it has to be checked
        // again here before the harness is used.
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().Run([this] { game().BuildShaderPrograms(); });
        game().m_WorldEditor = std::make_unique<WorldEditor>();
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        auto sky = std::make_shared<WorldObjectType>();
        sky->Name = "test sky";
        sky->IsSkybox = true;
        sky->WaterTopFadeColor = glm::vec4(0.2f, 0.4f, 0.6f, 0.8f);
        sky->WaterBottomFadeColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
        g_SetPieceTypes.push_back(sky);
        // Borrowed from the registry, which keeps the type alive until TearDown unloads the set
        // pieces.
        m_Sky = sky.get();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there may be no working harness to clean
        // up.
        if (m_Harness && m_Harness->Ok()) {
            // The editor goes first because its skybox object refers to a type that the next line
            // drops.
            game().m_WorldEditor.reset();
            UnloadSetPieces(false, "");
            std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
            // Unloading set pieces leaves the environments in place, so they are cleared
            // separately to keep them out of later tests.
            g_Environments.clear();
        }
        GraphicsGlTest::TearDown();
    }
    WorldEditor& world() { return *game().m_WorldEditor; }

    glm::vec3 Uniform3(Shader& shader, const std::string& name) {
        // If the program has no active uniform of this name, GL leaves the value untouched and the
        // -1 shows up in the comparison.
        glm::vec3 value(-1.0f);
        gl().Run([&] {
            glGetUniformfv(shader.m_ShaderProgram, glGetUniformLocation(shader.m_ShaderProgram, name.c_str()), &value.x);
        });
        return value;
    }
    int WaterFlag() {
        // Neither 0 nor 1, so a flag that could not be read fails both expectations.
        int value = -1;
        Shader& lines = *game().m_TrackLinesShader;
        gl().Run([&] {
            glGetUniformiv(lines.m_ShaderProgram, glGetUniformLocation(lines.m_ShaderProgram, "hasWaterLevel"), &value);
        });
        return value;
    }

    WorldObjectType* m_Sky = nullptr;
};

// Covers the fog formula, the light uniforms and the case without an environment. The override is
// scaled by the fog's luminance, mixed in by its alpha, and the result multiplied by the
// brightness. For "half way", blue has luminance 0.5, so white becomes (0.5, 0.5, 0.5), and mixing
// it half into (0, 0, 1) gives (0.25, 0.25, 0.75).
TEST_F(EnvironmentGlTest, ApplyingTheEnvironment) {
    struct Case {
        const char* what;
        glm::vec3 fog0;
        glm::vec4 override0;  // the World Color Override key at beat 0 (none when alpha < 0)
        float brightness;     // the last evaluated World Brightness
        glm::vec3 expected;
    };
    const std::vector<Case> cases = {
        {"no override: only the brightness", {0.2f, 0.4f, 0.6f}, {0, 0, 0, -1}, 0.5f, {0.1f, 0.2f, 0.3f}},
        {"an override of alpha 0 changes nothing", {0.2f, 0.4f, 0.6f}, {1, 1, 1, 0}, 1.0f, {0.2f, 0.4f, 0.6f}},
        // Luminance of red is 1/3, of blue 1/2: green weighs 1 and blue 3.
        {"alpha 1 over red", {1, 0, 0}, {0.3f, 0.6f, 0.9f, 1}, 1.0f, {0.1f, 0.2f, 0.3f}},
        {"alpha 1 over blue", {0, 0, 1}, {1, 0.5f, 0, 1}, 2.0f, {1.0f, 0.5f, 0.0f}},
        {"half way", {0, 0, 1}, {1, 1, 1, 0.5f}, 1.0f, {0.25f, 0.25f, 0.75f}},
    };
    for (const Case& c : cases) {
        auto environment = std::make_shared<WorldEditor::Environment>();
        environment->Name = "fixture";
        environment->LightColor = glm::vec3(0.5f, 0.25f, 1.0f);
        // Deliberately not of unit length: its length is 5, so the shader must receive (0, 0.6,
        // 0.8).
        environment->LightDirection = glm::vec3(0.0f, 3.0f, 4.0f);
        for (auto& fog : environment->FogColors) fog = c.fog0;
        world().m_Environment.store(environment);
        // The editor is shared by all cases, so the previous case's keys must go before this one's
        // are set.
        world().m_WorldReplaceColor.m_Timeline.m_Nodes.clear();
        if (c.override0.a >= 0.0f) world().m_WorldReplaceColor.m_Timeline.SetValue(Position(0.0f), c.override0, 0);
        // A key after beat 0 does not count.
        world().m_WorldReplaceColor.m_Timeline.SetValue(Position(4.0f), glm::vec4(0, 1, 0, 1), 0);
        // Set directly, since ApplyEnvironment uses the stored brightness and does not evaluate
        // the timeline itself.
        world().m_CurrentBrightness = c.brightness;
        gl().Run([this] { world().ApplyEnvironment(); });
        const glm::vec3 fog = Uniform3(*game().m_StandardShader, "FogColors[2]");
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(fog[i], c.expected[i], 1e-5f) << c.what;
        const glm::vec3 direction = Uniform3(*game().m_StandardShader, "LightDirection");
        EXPECT_NEAR(glm::length(direction - glm::vec3(0.0f, 0.6f, 0.8f)), 0.0f, 1e-5f) << c.what;
        EXPECT_EQ(Uniform3(*game().m_WaterShader, "LightColor"), glm::vec3(0.5f, 0.25f, 1.0f)) << c.what;
    }

    // No environment: the fog stays, the skybox still comes from the menu's choice.
    world().m_Environment.store(nullptr);
    world().m_SkyboxType.store(m_Sky);
    world().m_ShowWater = true;
    // Uniforms keep their values in the program between calls, so this still holds the last case's
    // fog.
    const glm::vec3 before = Uniform3(*game().m_StandardShader, "FogColors[2]");
    gl().Run([this] { world().ApplyEnvironment(); });
    EXPECT_EQ(Uniform3(*game().m_StandardShader, "FogColors[2]"), before);
    ASSERT_TRUE(world().m_SkyboxObject);
    EXPECT_EQ(world().m_SkyboxObject->m_Type, m_Sky);
    EXPECT_EQ(WaterFlag(), 1);
    world().m_ShowWater = false;
    gl().Run([this] { world().ApplyEnvironment(); });
    EXPECT_EQ(WaterFlag(), 0);
}

// The brightness and water timelines hold different values at beats 0 and 8, so evaluating at beat
// 8 shows which beat was really used. Less flashing must give 0.5 and 3 instead of 1.5 and 7.
TEST_F(EnvironmentGlTest, EvaluatingTheWorldParameters) {
    world().m_WorldBrightness.m_Timeline.SetValue(Position(0.0f), 0.5f, 0);
    world().m_WorldBrightness.m_Timeline.SetValue(Position(8.0f), 1.5f, 0);
    world().m_WaterLevel.m_Timeline.SetValue(Position(0.0f), 3.0f, 0);
    world().m_WaterLevel.m_Timeline.SetValue(Position(8.0f), 7.0f, 0);
    world().m_WorldReplaceColor.m_Timeline.SetValue(Position(0.0f), glm::vec4(0.0f, 0.0f, 1.0f, 0.5f), 0);
    world().m_WaterReplaceColor.m_Timeline.SetValue(Position(0.0f), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f), 0);
    struct Case {
        const char* what;
        bool lessFlashing, flat, sky;
        float brightness, water;
        glm::vec4 top, bottom;
    };
    const glm::vec4 c(0.0f, 0.0f, 1.0f, 0.5f);
    // With a skybox each blocker lies midway between the override and a fade colour: the top one
    // between (0, 0, 1, 0.5) and (1, 0, 0, 1), which is (0.5, 0, 0.5, 0.75).
    const std::vector<Case> cases = {
        {"beat 8", false, false, false, 1.5f, 7.0f, c, c},
        {"less flashing keeps beat 0", true, false, false, 0.5f, 3.0f, c, c},
        {"flat track: water at -20", false, true, false, 1.5f, -20.0f, c, c},
        // The top blocker takes the bottom fade colour and the bottom one the top.
        {"with a skybox", false, false, true, 1.5f, 7.0f, {0.5f, 0.0f, 0.5f, 0.75f}, {0.1f, 0.2f, 0.8f, 0.65f}},
    };
    for (const Case& k : cases) {
        game().m_LessFlashing = k.lessFlashing;
        game().m_FlatTrackEnabled = k.flat;
        // Assigned in every case, so that a skybox from one case cannot carry over into another.
        world().m_SkyboxObject = k.sky ? CreateWorldObject(m_Sky, Transform{}, false) : nullptr;
        world().EvaluateWorldParameters(8.0f);
        EXPECT_FLOAT_EQ(world().m_CurrentBrightness, k.brightness) << k.what;
        EXPECT_FLOAT_EQ(world().m_CurrentWaterLevel.Load(), k.water) << k.what;
        // The same in all cases, because the only key is at beat 0 and its value holds from there
        // on.
        EXPECT_EQ(world().m_CurrentWaterColor, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f)) << k.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(world().m_TopBlockerColor[i], k.top[i], 1e-6f) << k.what;
            EXPECT_NEAR(world().m_BottomBlockerColor[i], k.bottom[i], 1e-6f) << k.what;
        }
    }
    // These switches live on the game, not on the editor that SetUp renews, so they are put back
    // by hand.
    game().m_LessFlashing = false;
    game().m_FlatTrackEnabled = false;
}

}  // namespace
