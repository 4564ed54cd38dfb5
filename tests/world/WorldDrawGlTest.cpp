// Drawing world objects and the skybox, recorded call by call: the depth and
// winding state, alpha, gamma, colour and model matrix of every draw, while the
// calls still reach the real GL context.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editors/WorldEditor.h"
#include "graphics/GraphicsGlFixture.h"
#include "graphics/Shader.h"
#include "render/RaceFrame.h"
#include "render/RenderTestSupport.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

namespace {

// One draw call with the state it was made in.
struct RecordedDraw {
    GLenum depthFunc = 0;
    GLboolean depthMask = GL_TRUE;
    GLenum frontFace = 0;
    // These three stay at -1, which no test expects, when the program in use at the draw belongs
    // to none of the recorder's shaders. Such a draw then fails the comparisons instead of passing
    // by chance.
    float alpha = -1.0f;
    float gamma = -1.0f;
    glm::vec4 colour{-1.0f};
    glm::mat4 model{0.0f};
    // glm matrices are indexed by column, so the fourth column holds the translation: model[3][0]
    // is the world X and model[3][1] the world Y of the object's origin.
    float X() const { return model[3][0]; }
    float Y() const { return model[3][1]; }
    // A mirror image in the water negates the Y axis. A rotation that tips that axis over would do
    // the same, so this only tells a reflection apart for upright objects, as the tests here pose
    // them.
    bool Mirrored() const { return model[1][1] < 0.0f; }
};

// The GL state the recorder follows. Only the render thread of the harness
// draws, so one set of globals serves.
struct Recorder {
    // Gates only the recording of draws. State and uniforms are followed even while this is false,
    // so the first armed draw already knows what was set before it.
    bool armed = false;
    // The starting values are GL's own initial state. The recorder never asks the context, so it
    // is right only if the context still has this state when the recorder is reset.
    GLenum depthFunc = GL_LESS;
    GLboolean depthMask = GL_TRUE;
    GLenum frontFace = GL_CCW;
    GLuint program = 0;
    // Uniform values belong to a program, and the same location number can mean different uniforms
    // in two programs, so each map is keyed by program and location together.
    std::map<std::pair<GLuint, GLint>, float> floats;
    std::map<std::pair<GLuint, GLint>, glm::vec4> vec4s;
    std::map<std::pair<GLuint, GLint>, glm::mat4> matrices;
    // Borrowed from the game. Replacing the recorder empties the list, so it has to be filled
    // again after each reset.
    std::vector<Shader*> shaders;
    std::vector<RecordedDraw> draws;

    // Copies the followed state into a new entry. The uniforms are found by matching the current
    // program to a known shader and looking up that shader's locations.
    void OnDraw() {
        if (!armed) return;
        RecordedDraw draw;
        draw.depthFunc = depthFunc;
        draw.depthMask = depthMask;
        draw.frontFace = frontFace;
        for (Shader* shader : shaders) {
            if (!shader || shader->m_ShaderProgram != program) continue;
            const GLuint p = program;
            // A uniform that was never set is missing from the map and reads as zero, which is
            // also what GL gives it after linking.
            draw.alpha = floats[{p, shader->m_AlphaLocation}];
            draw.gamma = floats[{p, shader->m_GammaLocation}];
            draw.colour = vec4s[{p, shader->m_ReplaceColorLocation}];
            draw.model = matrices[{p, shader->m_ModelMatrixLocation}];
        }
        draws.push_back(draw);
    }
};
Recorder g_Recorder;

// Finds the next definition of the symbol after this program's own. Calling the function by its
// plain name would reach the wrapper again and recurse without end.
template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The program's own entry points through GLEW, wrapped while a test runs.
PFNGLUSEPROGRAMPROC s_UseProgram = nullptr;
PFNGLUNIFORM1FPROC s_Uniform1f = nullptr;
PFNGLUNIFORM4FVPROC s_Uniform4fv = nullptr;
PFNGLUNIFORMMATRIX4FVPROC s_UniformMatrix4fv = nullptr;

// The uniform calls name only a location and act on the program in use, so this must be noted for
// them to be filed under the right key.
void GLAPIENTRY RecordUseProgram(GLuint program) {
    g_Recorder.program = program;
    s_UseProgram(program);
}
void GLAPIENTRY RecordUniform1f(GLint location, GLfloat value) {
    g_Recorder.floats[{g_Recorder.program, location}] = value;
    s_Uniform1f(location, value);
}
void GLAPIENTRY RecordUniform4fv(GLint location, GLsizei count, const GLfloat* value) {
    // With a count of zero there may be nothing to read behind the pointer. For an array of
    // vectors only the first one is kept.
    if (count > 0) g_Recorder.vec4s[{g_Recorder.program, location}] = glm::vec4(value[0], value[1], value[2], value[3]);
    s_Uniform4fv(location, count, value);
}
void GLAPIENTRY RecordUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
    if (count > 0) {
        glm::mat4 m;
        // The sixteen floats are read column by column, which is glm's own layout: value[12] to
        // value[14] become m[3][0] to m[3][2], the translation. The recorded copy assumes that
        // transpose is GL_FALSE.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m[c][r] = value[c * 4 + r];
        g_Recorder.matrices[{g_Recorder.program, location}] = m;
    }
    s_UniformMatrix4fv(location, count, transpose, value);
}

}  // namespace

// The fixed-function entry points are the library's own symbols: these stand
// in front of them for the whole test program and pass every call on.
extern "C" {
void glDepthFunc(GLenum func) {
    // The static is resolved on the first call and kept, so the symbol lookup happens once per
    // entry point.
    static auto real = Real<void (*)(GLenum)>("glDepthFunc");
    g_Recorder.depthFunc = func;
    real(func);
}
void glDepthMask(GLboolean flag) {
    static auto real = Real<void (*)(GLboolean)>("glDepthMask");
    g_Recorder.depthMask = flag;
    real(flag);
}
void glFrontFace(GLenum mode) {
    static auto real = Real<void (*)(GLenum)>("glFrontFace");
    g_Recorder.frontFace = mode;
    real(mode);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    // Recorded before the call goes on, from the state the draw is about to use. Only glDrawArrays
    // is counted; a draw through another entry point would leave no record.
    g_Recorder.OnDraw();
    real(mode, first, count);
}
}

namespace {

// Fixture that puts the recorder between the game and GL. SetUp builds the shaders and installs
// the hooks, Type and Object make the scene, DrawPasses arms the recorder around the drawing, and
// TearDown undoes it all in an order that respects ownership.
class WorldDrawGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before anything uses the context.
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().Run([this] {
            game().BuildShaderPrograms();
            // The originals are saved before being replaced; the other way round the wrappers
            // would end up calling themselves. The programs are built beforehand, so calls made
            // while building them pass unrecorded.
            s_UseProgram = __glewUseProgram;
            s_Uniform1f = __glewUniform1f;
            s_Uniform4fv = __glewUniform4fv;
            s_UniformMatrix4fv = __glewUniformMatrix4fv;
            __glewUseProgram = &RecordUseProgram;
            __glewUniform1f = &RecordUniform1f;
            __glewUniform4fv = &RecordUniform4fv;
            __glewUniformMatrix4fv = &RecordUniformMatrix4fv;
        });
        // Drops whatever an earlier test recorded. The shader list goes with it, which is why it
        // is assigned after this line.
        g_Recorder = Recorder{};
        g_Recorder.shaders = {game().m_StandardShader.get(), game().m_FullBrightShader.get(),
                              game().m_SkyboxShader.get()};
        game().m_WorldEditor = std::make_unique<WorldEditor>();
        // A squared distance: 1e8 is a range of 10000 units, far beyond the ordinary objects of
        // these tests but well short of the large one placed at z = 1e6.
        game().m_DrawDistanceSq = 1e8f;
        game().m_FadeDistanceSq = 0.0f;
        world().m_ShowWater = true;
        // With the water at 0 and the eye at a height of 10, the camera starts above the surface,
        // and a reflected height is simply the negated one.
        world().m_CurrentWaterLevel = 0.0f;
        // Zero normals keep everything on the camera's side.
        m_View.eye = math::Vec3(0.0f, 10.0f, -50.0f);
        // The eye is held both in the view passed to Draw and in the game's view transform; the
        // two are kept equal here.
        game().m_ViewTransform.m_EyePosition = m_View.eye;
    }
    void TearDown() override {
        // After a skip the hooks were never installed, and restoring them would write null or
        // stale pointers into GLEW.
        if (m_Harness && m_Harness->Ok()) {
            gl().Run([] {
                __glewUseProgram = s_UseProgram;
                __glewUniform1f = s_Uniform1f;
                __glewUniform4fv = s_Uniform4fv;
                __glewUniformMatrix4fv = s_UniformMatrix4fv;
            });
            g_Recorder.armed = false;
            // Objects, blockers and the editor go before the set pieces are unloaded, because they
            // were built from types and models that the set-piece lists own.
            m_Objects.clear();
            g_WaterBlockerTop.reset();
            g_WaterBlockerBottom.reset();
            game().m_WorldEditor.reset();
            UnloadSetPieces(false, "");
            std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
            g_Environments.clear();
        }
        GraphicsGlTest::TearDown();
    }
    WorldEditor& world() { return *game().m_WorldEditor; }

    // A type of one triangle around its origin, of radius `radius`.
    WorldObjectType* Type(const std::string& name, float radius = 1.0f) {
        // Held for the whole function, since it appends to the shared model and type lists at the
        // end.
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        auto type = std::make_shared<WorldObjectType>();
        type->Name = name;
        auto model = std::make_unique<Model>(4);
        for (int v = 0; v < 3; ++v) {
            Model::Data vertex;
            // The corners are (0,0,0), (1,0,0) and (0,1,0) for every type. `radius` changes only
            // the bounding sphere, so a type can count as huge while its triangle stays small.
            vertex.position = math::Vec3(v == 1 ? 1.0f : 0.0f, v == 2 ? 1.0f : 0.0f, 0.0f);
            vertex.normal = math::Vec3(0.0f, 0.0f, -1.0f);
            vertex.color = math::Vec4(1.0f);
            model->m_Data.push_back(vertex);
        }
        SetPieceModel entry;
        // The raw pointers are taken while `model` still owns the model. Moving the owner into the
        // list below leaves the model at the same address, so they stay valid for as long as the
        // list keeps it.
        entry.model = model.get();
        entry.name = name;
        type->m_SetPieceModels.push_back(std::move(entry));
        type->m_Models.push_back(model.get());
        type->m_BoundingSphere = Model::Sphere{math::Vec3(0.0f), radius};
        g_SetPieceModels.push_back({std::move(model), type.get()});
        g_SetPieceTypes.push_back(type);
        // The list holds a shared owner of the type, so the bare pointer stays good until the set
        // pieces are unloaded.
        return type.get();
    }
    std::shared_ptr<WorldObject> Object(WorldObjectType* type, math::Vec3 at) {
        Transform pose;
        pose.position = at;
        auto object = CreateWorldObject(type, pose, false);
        // Keeps the object alive until TearDown even if the test drops the returned pointer.
        m_Objects.push_back(object);
        return object;
    }
    // Draws in one pass (or both, reflection first) and returns what was drawn.
    std::vector<RecordedDraw> DrawPasses(const std::vector<std::shared_ptr<WorldObject>>& objects, float beat,
                                         std::vector<bool> passes = {true, false}) {
        g_Recorder.draws.clear();
        bool restored = true;
        // The results are read right after this call, so it must not return before the drawing has
        // finished.
        gl().Run([&] {
            g_Recorder.armed = true;
            for (bool reflection : passes)
                for (const auto& object : objects) {
                    object->Draw(beat, &m_View, reflection);
                    // Checked after each object rather than once at the end, as a later object
                    // could otherwise put right the state that an earlier one left changed.
                    restored = restored && g_Recorder.depthFunc == GL_LESS && g_Recorder.depthMask == GL_TRUE &&
                               g_Recorder.frontFace == GL_CCW;
                }
            g_Recorder.armed = false;
        });
        EXPECT_TRUE(restored) << "depth function, depth writes and winding are restored after each object";
        return g_Recorder.draws;
    }

    PlayerView m_View;
    std::vector<std::shared_ptr<WorldObject>> m_Objects;
};

TEST_F(WorldDrawGlTest, OneObjectInEachCase) {
    WorldObjectType* plain = Type("plain");
    WorldObjectType* large = Type("large", 2500.0f);
    // At z = 1e6 its squared distance is about 1e12 against a limit of 1e8, so it is drawn only
    // because large objects are exempt from the distance check.
    large->Large = true;
    WorldObjectType* sky = Type("sky piece");
    sky->IsSkybox = true;
    world().m_CurrentWorldColor = glm::vec4(0.9f, 0.1f, 0.2f, 1.0f);

    struct Case {
        const char* what;
        WorldObjectType* type;
        math::Vec3 at;
        std::function<void()> setUp;
        // Draws expected in the reflection pass, then in the normal pass.
        int reflected;
        int direct;
        // Looked at only when a reflection is expected; the direct draw is always compared with an
        // alpha of 1.
        float reflectedAlpha;
        float gamma;
        glm::vec4 colour;
    };
    const glm::vec4 none(0.0f);
    // All of these use a water level of 0. A plain object has a radius of 1, so at y = -10 it
    // spans -11 to -9 and is wholly under water, while at y = 0.5 it spans -0.5 to 1.5 and cuts
    // the surface.
    const std::vector<Case> cases = {
        {"above the water: both passes", plain, {1, 10, 0}, [] {}, 1, 1, 0.3f, 1.0f, none},
        {"wholly under the water, camera above: neither pass", plain, {2, -10, 0}, [] {}, 0, 0, 0.0f, 1.0f, none},
        {"straddling the water: both passes", plain, {3, 0.5f, 0}, [] {}, 1, 1, 0.3f, 1.0f, none},
        {"no water: nothing hidden by it, no fainter reflection", plain, {4, -10, 0},
         [this] { world().m_ShowWater = false; }, 1, 1, 1.0f, 1.0f, none},
        {"large: never culled, its reflection at a tenth", large, {5, -10, 1e6f}, [] {}, 1, 1, 0.1f, 1.0f, none},
        {"high contrast: gamma times 0.4", plain, {6, 10, 0}, [this] { game().m_HighContrast = true; }, 1, 1, 0.3f,
         0.4f, none},
        {"a sky piece of alpha 0 takes the world colour", sky, {7, 10, 0}, [] {}, 1, 1, 0.3f, 1.0f,
         glm::vec4(0.9f, 0.1f, 0.2f, 1.0f)},
    };
    for (const Case& c : cases) {
        // The water and contrast settings outlast a case, so both go back to their defaults before
        // the case applies its own change.
        world().m_ShowWater = true;
        game().m_HighContrast = false;
        c.setUp();
        auto object = Object(c.type, c.at);
        const std::vector<RecordedDraw> draws = DrawPasses({object}, 0.0f);
        // Fatal, because the loop below tells the passes apart by position in the list and needs
        // the right total.
        ASSERT_EQ(static_cast<int>(draws.size()), c.reflected + c.direct) << c.what;
        for (size_t i = 0; i < draws.size(); ++i) {
            const RecordedDraw& d = draws[i];
            // DrawPasses runs the whole reflection pass first, so the first `reflected` entries
            // belong to it.
            const bool reflection = static_cast<int>(i) < c.reflected;
            EXPECT_EQ(d.depthFunc, reflection ? GLenum(GL_GREATER) : GLenum(GL_LESS)) << c.what;
            EXPECT_EQ(d.depthMask, reflection ? GL_FALSE : GL_TRUE) << c.what;
            // Mirroring one axis reverses the order of a triangle's corners on screen, so the
            // front winding must flip as well for the same side to count as the front.
            EXPECT_EQ(d.frontFace, reflection ? GLenum(GL_CW) : GLenum(GL_CCW)) << c.what;
            EXPECT_EQ(d.Mirrored(), reflection) << c.what;
            EXPECT_NEAR(d.X(), c.at.x, 1e-4f) << c.what;
            EXPECT_NEAR(d.Y(), reflection ? -c.at.y : c.at.y, 1e-3f) << c.what;
            EXPECT_NEAR(d.alpha, reflection ? c.reflectedAlpha : 1.0f, 1e-4f) << c.what;
            EXPECT_NEAR(d.gamma, c.gamma, 1e-4f) << c.what;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(d.colour[k], c.colour[k], 1e-4f) << c.what;
        }
    }
}

TEST_F(WorldDrawGlTest, MaterialColoursPauseAndLessFlashing) {
    WorldObjectType* plain = Type("keyed");
    WorldObjectType* sky = Type("sky piece");
    sky->IsSkybox = true;
    auto object = Object(plain, {1, 10, 0});
    auto skyObject = Object(sky, {2, 10, 0});
    // Both objects get the same keys, green at beat 0 and blue at beat 4, and a position key 30
    // units further along z at beat 4. Any difference between them then comes from one being a sky
    // piece.
    for (const auto& o : {object, skyObject}) {
        auto& colour = o->m_Materials[0]->m_ColorTimeline.m_Timeline;
        colour.SetValue(Position(0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), 0);
        colour.SetValue(Position(4.0f), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 0);
        o->m_PositionTimeline.m_Timeline.SetValue(Position(4.0f), o->m_Transform.position + math::Vec3(0, 0, 30), 1);
    }
    struct Case {
        const char* what;
        bool lessFlashing;
        bool paused;
        float blue;      // the colour's blue at beat 4
        float objectZ;   // where the free object stands at beat 4
        float skyZ;      // and the sky piece
    };
    const std::vector<Case> cases = {
        {"playing", false, false, 1.0f, 30.0f, 30.0f},
        {"less flashing: colours stay at beat 0", true, false, 0.0f, 30.0f, 30.0f},
        {"paused: free objects stand, sky pieces follow", false, true, 1.0f, 0.0f, 30.0f},
    };
    for (const Case& c : cases) {
        // The paused free object is expected where it stands, not where its timeline puts it. A z
        // of 30 left over from an earlier case would show up there, so each case starts from 0.
        for (const auto& o : {object, skyObject}) o->m_Transform.position.z = 0.0f;
        game().m_LessFlashing = c.lessFlashing;
        game().m_Paused = c.paused;
        // With one pass and two objects, entry 0 is the free object and entry 1 the sky piece.
        const std::vector<RecordedDraw> draws = DrawPasses({object, skyObject}, 4.0f, {false});
        ASSERT_EQ(draws.size(), 2u) << c.what;
        EXPECT_NEAR(draws[0].colour.b, c.blue, 1e-4f) << c.what;
        EXPECT_NEAR(draws[1].colour.b, c.blue, 1e-4f) << c.what;
        EXPECT_NEAR(draws[0].model[3][2], c.objectZ, 1e-3f) << c.what;
        EXPECT_NEAR(draws[1].model[3][2], c.skyZ, 1e-3f) << c.what;
    }
    game().m_Paused = false;
}

TEST_F(WorldDrawGlTest, PrioritiesDrawOpaqueFreeThenOnTrackThenWithoutDepth) {
    WorldObjectType* opaque = Type("opaque");
    WorldObjectType* glass = Type("glass");
    glass->WriteToDepthBuffer = false;
    // The type and its model entry each carry this flag. They are set alike so that the glass is
    // without depth writes whichever of them is consulted.
    glass->m_SetPieceModels[0].WriteToDepthBuffer = false;
    WorldObjectType* road = Type("road");
    auto onTrack = Object(road, {2, 10, 0});
    onTrack->onTrack = true;
    // Gives the on-track object one placed copy at its own position, so its draw is still
    // recognised by X = 2. The placement points into the type's model entries, which must stay put
    // while it exists.
    TrackPlacement copy;
    copy.model = road->m_Models[0];
    copy.entry = &road->m_SetPieceModels[0];
    copy.position = math::Vec3(2, 10, 0);
    copy.sphere = Model::Sphere{copy.position, 1.0f};
    onTrack->m_Placements.push_back(copy);
    std::vector<std::shared_ptr<WorldObject>> objects = {Object(glass, {3, 10, 0}), onTrack,
                                                         Object(opaque, {1, 10, 0}), Object(glass, {3, 10, 0})};
    SortWorldObjectsForDrawing(objects);
    const std::vector<RecordedDraw> draws = DrawPasses(objects, 0.0f, {false});
    // The X position serves as a name: 1 is opaque, 2 the road, 3 the glass. They go in as 3, 2,
    // 1, 3 and must come out as 1, 2, 3, 3.
    std::vector<float> order;
    std::vector<bool> depthWrites;
    for (const RecordedDraw& d : draws) {
        order.push_back(d.X());
        depthWrites.push_back(d.depthMask == GL_TRUE);
    }
    EXPECT_EQ(order, (std::vector<float>{1, 2, 3, 3}));
    EXPECT_EQ(depthWrites, (std::vector<bool>{true, true, false, false}));
}

TEST_F(WorldDrawGlTest, SkyboxAndItsWaterBlocker) {
    WorldObjectType* sky = Type("sky");
    sky->IsSkybox = true;
    WorldObjectType* top = Type("top blocker");
    top->IsSkyboxWaterBlockerTop = true;
    WorldObjectType* bottom = Type("bottom blocker");
    bottom->IsSkyboxWaterBlockerBottom = true;
    // The two fade colours differ in red, green and blue, so a swapped choice cannot go unnoticed.
    sky->WaterTopFadeColor = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    sky->WaterBottomFadeColor = glm::vec4(0.7f, 0.6f, 0.5f, 1.0f);
    world().m_SkyboxObject = CreateWorldObject(sky, Transform{}, false);
    g_WaterBlockerTop = CreateWorldObject(top, Transform{}, false);
    g_WaterBlockerBottom = CreateWorldObject(bottom, Transform{}, false);
    // This eye has the same height as the one passed to DrawSkybox but a different x and z, so the
    // centring checks show that the passed eye is the one followed.
    game().m_ViewTransform.m_EyePosition = math::Vec3(0.0f, 10.0f, 0.0f);
    const math::Vec3 eye(5.0f, 10.0f, 7.0f);

    struct Case {
        const char* what;
        float waterLevel;
        bool showWater;
        bool withBlockers;
        bool forceTop;
        // 0 none, 1 top, 2 bottom
        int blocker;
    };
    const std::vector<Case> cases = {
        {"water under the eye: the bottom blocker", 0.0f, true, true, false, 2},
        {"water above the eye: the top blocker", 20.0f, true, true, false, 1},
        {"forced: the top blocker", 0.0f, true, false, true, 1},
        {"no blockers asked: the sky alone", 0.0f, true, false, false, 0},
        {"no water: the sky alone", 20.0f, false, true, true, 0},
    };
    for (const Case& c : cases) {
        world().m_ShowWater = c.showWater;
        world().m_CurrentWaterLevel = c.waterLevel;
        world().EvaluateWorldParameters(0.0f);
        // Set a second time so that the level under test is in force at the draw, whatever the
        // evaluation left there. At 20 the water is above the eye's height of 10, at 0 below it.
        world().m_CurrentWaterLevel = c.waterLevel;
        g_Recorder.draws.clear();
        gl().Run([&] {
            g_Recorder.armed = true;
            world().DrawSkybox(c.withBlockers, &eye, c.forceTop);
            g_Recorder.armed = false;
        });
        const std::vector<RecordedDraw>& draws = g_Recorder.draws;
        // The sky is always entry 0 and a blocker, if there is one, entry 1. The assertion guards
        // the access to draws[1] further down.
        ASSERT_EQ(draws.size(), c.blocker ? 2u : 1u) << c.what;
        for (const RecordedDraw& d : draws) {
            EXPECT_NEAR(d.X(), eye.x, 1e-4f) << c.what << ": centred on the camera";
            EXPECT_NEAR(d.model[3][2], eye.z, 1e-4f) << c.what;
        }
        if (c.blocker == 0) continue;
        // The top blocker wears the sky's bottom fade colour, the bottom one its top fade colour.
        const glm::vec4 expected = c.blocker == 1 ? sky->WaterBottomFadeColor : sky->WaterTopFadeColor;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(draws[1].colour[k], expected[k], 1e-4f) << c.what;
    }
}

// The recorded draws are the real ones: the same object drawn into the frame.
TEST_F(WorldDrawGlTest, TheRecordedDrawReachesTheFrame) {
    WorldObjectType* plain = Type("plain");
    auto object = Object(plain, {0, 0, 0});
    // From 3 units away a 60 degree view is about 3.5 units high, so the unit triangle takes up
    // over a quarter of the height. The camera aims at (0.3, 0.3), which lies inside the triangle
    // because the two add up to less than 1.
    game().m_ViewTransform.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1.6f, 0.1f, 100.0f);
    game().m_ViewTransform.m_ViewMatrix =
        glm::lookAt(math::Vec3(0.3f, 0.3f, -3.0f), math::Vec3(0.3f, 0.3f, 0.0f), math::Vec3(0.0f, 1.0f, 0.0f));
    world().m_ShowWater = false;
    gl().Run([] {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Black makes every lit pixel the triangle's own, and the cleared depth lets it pass the
        // GL_LESS test.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The triangle then shows whichever way its corners wind as seen from this camera.
        glDisable(GL_CULL_FACE);
    });
    const std::vector<RecordedDraw> draws = DrawPasses({object}, 0.0f, {false});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_GT(LitPixels().count, 100);
}

}  // namespace
