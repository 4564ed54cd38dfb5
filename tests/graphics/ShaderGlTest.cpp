/*
 * Exercises the shader life cycle and the deferred deletion of GL objects against a real GL
 * context. Lambdas passed to gl().Run do the GL work on the render thread, while the test thread
 * writes shader files, destroys objects and reads back logs and screen messages. Shaders are
 * built, released, recreated and broken on purpose, and a failure is judged by three things: the
 * program is 0, the log names the right stage, and the screen queue holds the matching texts.
 * Tests of deletion let some frames pass before asking GL whether a name still exists.
 */
#include <filesystem>

#include "GraphicsGlFixture.h"
#include "core/MessageChannel.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

const char* kPlainVertex = R"(#version 330 core
layout (location = 0) in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";

// Uses all six samplers so each keeps its unit.
const char* kSamplerFragment = R"(#version 330 core
uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;
uniform sampler2D emissiveTexture;
uniform samplerCube cubemapTexture;
uniform sampler2D reflectiveTexture;
out vec4 colour;
void main() {
    vec2 uv = vec2(0.5);
    colour = texture(diffuseTexture, uv) + texture(specularTexture, uv) + texture(normalTexture, uv)
           + texture(emissiveTexture, uv) + texture(cubemapTexture, vec3(1.0)) + texture(reflectiveTexture, uv);
}
)";

const char* kBrokenVertex = R"(#version 330 core
void main() { gl_Position = vec4(undeclared, 1.0); }
)";

// The vertex stage writes its output as another type than the fragment stage
// reads it: each stage compiles, the pair fails to link.
const char* kMismatchedVertex = R"(#version 330 core
layout (location = 0) in vec3 position;
out vec2 shared;
void main() { shared = position.xy; gl_Position = vec4(position, 1.0); }
)";
const char* kUnlinkableFragment = R"(#version 330 core
in vec3 shared;
out vec4 colour;
void main() { colour = vec4(shared, 1.0); }
)";

// Empties the queue and returns the texts in the order they come out. Tests also call it just to
// discard earlier messages, so that index 0 afterwards belongs to the step under test.
std::vector<std::string> ScreenMessages(Game& game) {
    std::vector<std::string> texts;
    std::unique_ptr<ScreenMessage> message;
    while (game.m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
    return texts;
}

GLint UniformInt(GLuint program, const char* name) {
    // A name that is not an active uniform has location -1. The query then fails and leaves value
    // alone, so the result stays -1, which matches no texture unit.
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}

}  // namespace

TEST_F(GraphicsGlTest, GlCheckLogsAHundredErrorsPerSite) {
    testsupport::LogCapture capture;
    gl().Run([] {
        // 0x1234 is no texture target, so each call raises GL_INVALID_ENUM, which is 1280. The
        // spaces inside the parentheses matter: the macro logs the call as written here, and the
        // expected strings below repeat that spelling.
        for (int i = 0; i < 101; ++i) GL_CHECK(glBindTexture( 0x1234, 0 ));
        GL_CHECK(glEnable( 0x1234 ));
    });
    std::string log = capture.Text();
    // The first site fails 101 times but logs 100, and the glEnable site has its own count and
    // adds 1, which makes 101 in total.
    EXPECT_EQ(testsupport::CountOf(log, "OPENGL ERROR: 1280 file: "), 101);
    EXPECT_EQ(testsupport::CountOf(log, " code: glBindTexture( 0x1234, 0 );\n"), 100);
    EXPECT_EQ(testsupport::CountOf(log, " code: glEnable( 0x1234 );\n"), 1);
    EXPECT_NE(log.find("ShaderGlTest.cpp line: "), std::string::npos);
}

TEST_F(GraphicsGlTest, BuiltInAndFileProgramsLinkWithSamplerUnits) {
    EXPECT_NE(game().m_SFMLModelShader->m_ShaderProgram, 0u);
    EXPECT_NE(game().m_HealthBarShader->m_ShaderProgram, 0u);
    EXPECT_NE(game().m_SFMLModelShader->transformLocation, -1);

    std::filesystem::create_directories("Objects/Shaders");
    testsupport::WriteFile("Objects/Shaders/TestVertex.glsl", kPlainVertex);
    testsupport::WriteFile("Objects/Shaders/TestFragment.glsl", kSamplerFragment);
    Shader shader;
    gl().Run([&] {
        // The paths use backslashes although the files were written with forward slashes, so this
        // also covers the separator conversion.
        shader.InitFromFiles("samplers", "Objects\\Shaders\\TestVertex.glsl", "Objects\\Shaders\\TestFragment.glsl");
        // A fatal assertion inside a lambda leaves only the lambda; the rest of the test still
        // runs.
        ASSERT_NE(shader.m_ShaderProgram, 0u);
        const char* names[] = {"diffuseTexture", "specularTexture", "normalTexture",
                               "emissiveTexture", "cubemapTexture", "reflectiveTexture"};
        for (int unit = 0; unit < 6; ++unit) EXPECT_EQ(UniformInt(shader.m_ShaderProgram, names[unit]), unit);
    });

    // Recreating after a release reads the files again.
    std::string changed = kSamplerFragment;
    // The lengths 16 and 31 are those of the searched strings, semicolon included. If the fragment
    // source is reworded, find returns npos and replace throws.
    changed.replace(changed.find("out vec4 colour;"), 16, "uniform float alpha;\nout vec4 colour;");
    // The new uniform has to affect the output colour, since a linker may drop an unused one and
    // its location would then stay -1.
    changed.replace(changed.find("texture(reflectiveTexture, uv);"), 31, "texture(reflectiveTexture, uv) * alpha;");
    testsupport::WriteFile("Objects/Shaders/TestFragment.glsl", changed);
    gl().Run([&] {
        // The changed file is already on disk, but the shader still runs the program built from
        // the old text, which has no alpha uniform.
        EXPECT_EQ(shader.m_AlphaLocation, -1);
        shader.ReleaseGpu();
        EXPECT_EQ(shader.m_ShaderProgram, 0u);
        shader.Recreate();
        EXPECT_NE(shader.m_ShaderProgram, 0u);
        EXPECT_NE(shader.m_AlphaLocation, -1);
    });

    // A built-in shader compiles its stored texts again.
    gl().Run([&] {
        Shader& bar = *game().m_HealthBarShader;
        bar.ReleaseGpu();
        bar.Recreate();
        EXPECT_NE(bar.m_ShaderProgram, 0u);
        EXPECT_EQ(bar.m_Name, "health bar shader");
    });
}

TEST_F(GraphicsGlTest, AShaderFileThatFailsInTheRecreatePassReportsAfterIt) {
    // A video-settings change recreates every object in one registry pass; a
    // shader file broken meanwhile posts its screen message once the pass is over
    // (building the message's text inside it would wait on the registry lock).
    GetScreenChannel().enabled = true;
    std::filesystem::create_directories("Objects/Shaders");
    testsupport::WriteFile("Objects/Shaders/PassVertex.glsl", kPlainVertex);
    testsupport::WriteFile("Objects/Shaders/PassFragment.glsl", kSamplerFragment);
    Shader shader;
    gl().Run([&] {
        shader.InitFromFiles("pass", "Objects\\Shaders\\PassVertex.glsl", "Objects\\Shaders\\PassFragment.glsl");
        ASSERT_NE(shader.m_ShaderProgram, 0u);
        // With its program released, the shader has to be built again in the pass below, and by
        // then its vertex file is broken.
        shader.ReleaseGpu();
    });
    testsupport::WriteFile("Objects/Shaders/PassVertex.glsl", kBrokenVertex);
    // Drops what is queued so far, so that the texts read after the pass come from the pass.
    ScreenMessages(game());
    gl().Run([] { GraphicsBase::RecreateAll(); });
    EXPECT_EQ(shader.m_ShaderProgram, 0u);
    std::vector<std::string> shown = ScreenMessages(game());
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "vertex shader error: ");
    EXPECT_EQ(shown[1], "pass");
}

TEST_F(GraphicsGlTest, MissingFileKeepsTheProgram) {
    Shader shader;
    testsupport::LogCapture capture;
    gl().Run([&] {
        shader.Init("kept", kPlainVertex, kSamplerFragment);
        GLuint program = shader.m_ShaderProgram;
        ASSERT_NE(program, 0u);
        // Neither file exists. The shader must keep both its running program and its stored
        // source, as a failed load may not leave it half replaced.
        shader.InitFromFiles("kept", "Objects\\Shaders\\Missing.glsl", "Objects\\Shaders\\Missing2.glsl");
        EXPECT_EQ(shader.m_ShaderProgram, program);
        EXPECT_EQ(shader.m_VertexShaderSource, kPlainVertex);
    });
    EXPECT_NE(capture.Text().find("ERROR: Shader::InitFromFiles() failed to open\n"), std::string::npos);
}

TEST_F(GraphicsGlTest, VertexCompileErrorReportsOnceAndLeavesNoProgram) {
    GetScreenChannel().enabled = true;
    ScreenMessages(game());
    Shader shader;
    testsupport::LogCapture capture;
    gl().Run([&] { shader.Init("broken", kBrokenVertex, kSamplerFragment); });
    std::string log = capture.Text();
    EXPECT_EQ(shader.m_ShaderProgram, 0u);
    EXPECT_EQ(testsupport::CountOf(log, "vertex shader::init ERROR:\n"), 1);
    // A vertex error ends the build before the fragment stage gets a word in the log, and the
    // closing success line is missing too.
    EXPECT_EQ(log.find("fragment shader"), std::string::npos);
    EXPECT_EQ(log.find("shader::init done"), std::string::npos);
    std::vector<std::string> shown = ScreenMessages(game());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "vertex shader error: ");
    EXPECT_EQ(shown[1], "broken");
    // The third text is the compiler's own message. Its wording depends on the driver, so it is
    // only required not to be empty.
    EXPECT_FALSE(shown[2].empty());
    // Without a program, binding makes program 0 current, which is no error.
    gl().Run([&] { EXPECT_TRUE(shader.Bind()); });
}

TEST_F(GraphicsGlTest, FailedLinkIsReportedAndLeavesNoProgram) {
    GetScreenChannel().enabled = true;
    ScreenMessages(game());
    Shader shader;
    testsupport::LogCapture capture;
    gl().Run([&] { shader.Init("unlinkable", kMismatchedVertex, kUnlinkableFragment); });
    std::string log = capture.Text();
    EXPECT_EQ(shader.m_ShaderProgram, 0u);
    EXPECT_NE(log.find("shader link ERROR:\n"), std::string::npos);
    // Neither stage may report an error: that shows the failure came from linking the pair and not
    // from compiling.
    EXPECT_EQ(log.find("vertex shader::init ERROR"), std::string::npos);
    EXPECT_EQ(log.find("fragment shader::init ERROR"), std::string::npos);
    std::vector<std::string> shown = ScreenMessages(game());
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "shader link error: ");
    EXPECT_EQ(shown[1], "unlinkable");
}

TEST_F(GraphicsGlTest, InitOnAShaderWithAProgramChangesOnlyItsName) {
    Shader shader;
    gl().Run([&] {
        shader.Init("first", kPlainVertex, kSamplerFragment);
        GLuint program = shader.m_ShaderProgram;
        // Both new sources would fail to build, so an unchanged program and source show that Init
        // ignored them and took only the name.
        shader.Init("second", kBrokenVertex, kUnlinkableFragment);
        EXPECT_EQ(shader.m_Name, "second");
        EXPECT_EQ(shader.m_ShaderProgram, program);
        EXPECT_EQ(shader.m_VertexShaderSource, kPlainVertex);
    });
}

TEST_F(GraphicsGlTest, DestroyedShaderHandsItsProgramToTheRenderThread) {
    auto shader = std::make_unique<Shader>();
    GLuint program = 0;
    gl().Run([&] {
        shader->Init("short-lived", kPlainVertex, kSamplerFragment);
        program = shader->m_ShaderProgram;
        EXPECT_TRUE(glIsProgram(program));
    });
    shader.reset();  // on the test thread: only an event
    // The delete is carried out by the render thread in a later frame, so the name may still be
    // valid right after the reset.
    gl().WaitFrames(3);
    gl().Run([&] { EXPECT_FALSE(glIsProgram(program)); });
}

TEST_F(GraphicsGlTest, DeferredDeletionDeletesQueuedNamesOnly) {
    GLuint vao = 0, vbo = 0;
    gl().Run([&] {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        // Generating only reserves a name; the object exists from its first bind. Without these
        // binds glIsVertexArray would be false from the start and the check below would prove
        // nothing.
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    // Only the vertex array is queued; 0xFFFFFFFF stands in the buffer's place. The buffer must
    // survive, so the test deletes it itself.
    QueueGlDelete(vao, 0xFFFFFFFFu);
    gl().WaitFrames(2);
    gl().Run([&] {
        EXPECT_FALSE(glIsVertexArray(vao));
        EXPECT_TRUE(glIsBuffer(vbo));
        glDeleteBuffers(1, &vbo);
    });

    // Models drawn here and destroyed on a loading thread within one frame.
    std::vector<std::unique_ptr<SFMLModel>> models;
    for (int i = 0; i < 30; ++i) models.push_back(std::make_unique<SFMLModel>());
    std::vector<GLuint> names;
    const sf::Vertex triangle[3] = {sf::Vertex({0, 0}), sf::Vertex({1, 0}), sf::Vertex({0, 1})};
    gl().Run([&] {
        for (auto& model : models) {
            model->SetVertices(triangle, 3);
            // Names are stored in pairs, vertex array then buffer, which is why the checking loop
            // steps by 2. They must be copied now, as the models are gone by then.
            names.push_back(static_cast<GLuint>(model->m_VAO));
            names.push_back(static_cast<GLuint>(model->m_VBO));
        }
    });
    std::thread loader([&] { models.clear(); });
    // Joining first makes sure that all 30 destructors have run before the frames are counted.
    loader.join();
    gl().WaitFrames(2);
    gl().Run([&] {
        for (size_t i = 0; i < names.size(); i += 2) {
            EXPECT_FALSE(glIsVertexArray(names[i]));
            EXPECT_FALSE(glIsBuffer(names[i + 1]));
        }
    });
}

TEST_F(GraphicsGlTest, RecreatingEverythingLeavesAShaderNeverBuiltAlone) {
    // It is never given any source. The pass must skip it, because compiling empty text would log
    // an init error, while the game's own shader comes back with a program.
    Shader unbuilt;
    testsupport::LogCapture log;
    game().DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    game().DoRendererEvent(RenderEvent_RecreateAll, nullptr, true);
    EXPECT_EQ(unbuilt.m_ShaderProgram, 0u);
    EXPECT_NE(game().m_SFMLModelShader->m_ShaderProgram, 0u);
    EXPECT_EQ(log.Text().find("shader::init ERROR"), std::string::npos);
}
