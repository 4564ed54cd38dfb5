/*
 * Runs the game's shader programs, post-processing, player viewports, queued GL deletions and lane
 * lines on a live GL context, and compares pixels and GL state read back with worked-out values.
 * The fixture builds all programs once per test, and GL calls are made inside gl().Run. Small
 * helpers fill textures or cover the viewport with one triangle, so that a single pixel can stand
 * for the whole picture. Tests that need the ScreenStuff targets create and release them
 * themselves; TearDown releases what an early exit left behind.
 */
#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "../graphics/GraphicsGlFixture.h"
#include "RenderTestSupport.h"
#include "core/Game.h"
#include "graphics/Shader.h"
#include "graphics/ZigZagModel.h"
#include "library/SongData.h"
#include "render/NoteModels.h"
#include "render/RaceFrame.h"
#include "render/RenderThread.h"
#include "render/ScreenStuff.h"
#include "song/Song.h"
#include "support/TestSupport.h"
#include "support/LogCapture.h"

using testsupport::Rgba;

namespace {

// Adds the linked content objects and the built shader programs to the base fixture, and shortcuts
// for the post-processing targets.
class RenderGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked again
        // here before the GL work.
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().Run([this] { game().BuildShaderPrograms(); });
    }
    void TearDown() override {
        // This runs after a skipped SetUp as well, when there may be no working harness to run GL
        // calls on.
        if (m_Harness && m_Harness->Ok())
            gl().Run([this] {
                // A framebuffer name other than 0 means the targets still exist: ReleaseTargets
                // sets it back to 0. This has to happen before the base TearDown.
                if (game().m_ScreenStuff.m_Framebuffer) game().m_ScreenStuff.ReleaseTargets();
                glDeleteProgram(game().m_FlatColorShader.m_Program);
            });
        GraphicsGlTest::TearDown();
    }
    ScreenStuff& stuff() { return game().m_ScreenStuff; }

    // Fills a texture's left half with one colour and its right half with another.
    static void FillHalves(GLuint texture, int width, int height, const float left[4], const float right[4]) {
        // The texture is attached to a short-lived framebuffer and cleared, which needs no shader
        // or vertices. Deleting that framebuffer leaves the texture and its contents alone.
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        // glClear keeps to the scissor box, so each clear colours one half only.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width / 2, height);
        glClearColor(left[0], left[1], left[2], left[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        // The right half takes the rest of an odd width: 321 gives 160 columns on the left and 161
        // on the right, with no column left unfilled.
        glScissor(width / 2, 0, width - width / 2, height);
        glClearColor(right[0], right[1], right[2], right[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the scissor box would cut later draws and clears down to the right half.
        glDisable(GL_SCISSOR_TEST);
        // The window's framebuffer is bound afterwards, not the one that was bound before the
        // call.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
    }
};

// Draws one triangle covering the viewport with `program` into the harness
// targets: `v` holds three vertices of float attributes with the given component
// counts, at locations 0, 1, ...; `uniforms` sets what else the program needs.
template <size_t N>
void DrawFullViewport(GLuint program, const float (&v)[N], std::initializer_list<GLint> components,
                      const std::function<void()>& uniforms = {}) {
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STATIC_DRAW);
    // The array holds exactly three vertices, so a third of its bytes is one vertex: 36 floats
    // give 48 bytes for the model layout, 21 floats give 28 for the strip layout. The component
    // counts must add up to the same size.
    const GLsizei stride = static_cast<GLsizei>(sizeof(v) / 3);
    GLuint location = 0;
    size_t offset = 0;
    for (GLint count : components) {
        glEnableVertexAttribArray(location);
        // Attributes lie one after another in the vertex. For counts 3, 4, 2, 3 the byte offsets
        // are 0, 12, 28 and 36.
        glVertexAttribPointer(location++, count, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        offset += static_cast<size_t>(count) * sizeof(float);
    }
    glUseProgram(program);
    const glm::mat4 identity(1.0f);
    // A program without one of these uniforms gives location -1, which GL ignores, so the same
    // list serves every program drawn here.
    for (const char* name : {"model", "view", "projection", "playerMatrixInverse"})
        glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, &identity[0][0]);
    // Called with the program in use, as glUniform needs, and after the matrices, so a caller can
    // also replace those.
    if (uniforms) uniforms();
    // Without blending, the targets hold the program's own output and not a mix with the clear
    // colour. Without culling, the winding of the triangle does not matter.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_BLEND);
    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
}

// The model layout: position, colour, uv, normal.
void DrawModelQuad(GLuint program, const float colour[4]) {
    // The corners (-1,-1), (3,-1) and (-1,3) make a triangle whose long side passes through (1,1),
    // so it covers the whole viewport with no inner edge. Equal colours at all three corners keep
    // the colour constant across it.
    const float v[] = {-1, -1, 0, colour[0], colour[1], colour[2], colour[3], 0, 0, 0, 0, 1,
                       3,  -1, 0, colour[0], colour[1], colour[2], colour[3], 0, 0, 0, 0, 1,
                       -1, 3,  0, colour[0], colour[1], colour[2], colour[3], 0, 0, 0, 0, 1};
    DrawFullViewport(program, v, {3, 4, 2, 3});
}

// The strip layout: position, uv, frame, alpha.
void DrawStripQuad(GLuint program, float frame) {
    // All three corners carry the same frame, so the whole triangle lies at one moment of the
    // song.
    const float v[] = {-1, -1, 0, 0, 0, frame, 1, 3, -1, 0, 0, 0, frame, 1, -1, 3, 0, 0, 0, frame, 1};
    DrawFullViewport(program, v, {3, 2, 1, 1}, [program] {
        // The song time the strip is compared with; the caller's frame is worked out from the same
        // 100000.
        glUniform1f(glGetUniformLocation(program, "songtimeFrames"), 100000.0f);
        glUniform1f(glGetUniformLocation(program, "suddenFrames"), 1000000.0f);
        glUniform1f(glGetUniformLocation(program, "hyperEndFrame"), 0.0f);
        // A plain red makes the red channel the answer: 255 where the strip shows, 0 where it does
        // not.
        glUniform1i(glGetUniformLocation(program, "useColor"), 1);
        glUniform4f(glGetUniformLocation(program, "color"), 1.0f, 0.0f, 0.0f, 1.0f);
    });
}

GLint Linked(GLuint program) {
    // If the query fails, for instance on program 0, GL leaves this at 0 and the program counts as
    // not linked.
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
}

}  // namespace

TEST_F(RenderGlTest, EveryProgramCompilesAndLinksWithItsAttributeLocations) {
    testsupport::LogCapture capture;
    gl().Run([this] {
        Game& g = game();
        Shader* shaders[] = {g.m_StandardShader.get(), g.m_WaterShader.get(),     g.m_ParticleShader.get(),
                             g.m_FullBrightShader.get(), g.m_SkyboxShader.get(),  g.m_HoldShader.get(),
                             g.m_HealthBarShader.get(),  g.m_SFMLModelShader.get(), g.m_ZigZagShader.get(),
                             g.m_TrackLinesShader.get(), g.m_ScreenShader.get(),  g.m_BlurShader.get(),
                             g.m_CompositeShader.get(),  g.m_MotionBlurShader.get(), g.m_VisualizerShader.get()};
        for (Shader* shader : shaders) {
            // A failed ASSERT leaves only the lambda; the log checks after Run are still made.
            ASSERT_NE(shader->m_ShaderProgram, 0u) << shader->m_Name;
            EXPECT_EQ(Linked(shader->m_ShaderProgram), GL_TRUE) << shader->m_Name;
        }
        ASSERT_NE(g.m_FlatColorShader.m_Program, 0u);
        EXPECT_EQ(Linked(g.m_FlatColorShader.m_Program), GL_TRUE);
        // A location of -1 would mean that the linked program has no such active uniform.
        EXPECT_NE(g.m_FlatColorShader.m_DrawColorLocation, -1);

        struct Attribute {
            Shader* shader;
            const char* name;
            GLint location;
        };
        // Vertex arrays feed attributes by number, so a moved location would draw with the wrong
        // data and raise no GL error. The numbers differ by layout: texCoord is 2 in the standard
        // program but 1 in the track lines program.
        const Attribute attributes[] = {
            {g.m_StandardShader.get(), "position", 0},     {g.m_StandardShader.get(), "color", 1},
            {g.m_StandardShader.get(), "texCoord", 2},     {g.m_StandardShader.get(), "normal", 3},
            {g.m_ParticleShader.get(), "position", 0},     {g.m_ParticleShader.get(), "instanceColumn0", 4},
            {g.m_ParticleShader.get(), "instanceColumn3", 7}, {g.m_TrackLinesShader.get(), "position", 0},
            {g.m_TrackLinesShader.get(), "texCoord", 1},   {g.m_TrackLinesShader.get(), "frame", 2},
            {g.m_TrackLinesShader.get(), "alpha", 3},      {g.m_SkyboxShader.get(), "texCoord", 2},
        };
        for (const Attribute& a : attributes)
            EXPECT_EQ(glGetAttribLocation(a.shader->m_ShaderProgram, a.name), a.location) << a.shader->m_Name << " " << a.name;
        GLint count = 0;
        glUseProgram(g.m_VisualizerShader->m_ShaderProgram);
        glGetUniformfv(g.m_VisualizerShader->m_ShaderProgram,
                       glGetUniformLocation(g.m_VisualizerShader->m_ShaderProgram, "numVisualizationValues"),
                       reinterpret_cast<GLfloat*>(&count));
        glUseProgram(0);
        // Nothing in this test sets the uniform, so the 512 has to be in the program already.
        EXPECT_EQ(reinterpret_cast<GLfloat&>(count), 512.0f);
    });
    const std::string log = capture.Text();
    EXPECT_EQ(log.find("shader error"), std::string::npos) << log;
    EXPECT_EQ(log.find("shader::init ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

TEST_F(RenderGlTest, AMissingShaderFileLeavesThatProgramEmptyAndTheRestBuild) {
    testsupport::TempDir empty;
    testsupport::LogCapture capture;
    gl().Run([&] {
        Game& g = game();
        GraphicsBase::ReleaseMatching(nullptr);
        // With the asset folder pointing at an empty directory, a program that needs a file from
        // it cannot be built. The composite and SFML model programs must still come out, so one
        // failure may not end the whole build.
        g.m_AssetFolder = empty.Str() + "\\";
        g.BuildShaderPrograms();
        EXPECT_EQ(g.m_StandardShader->m_ShaderProgram, 0u);
        EXPECT_EQ(g.m_TrackLinesShader->m_ShaderProgram, 0u);
        EXPECT_NE(g.m_CompositeShader->m_ShaderProgram, 0u);
        EXPECT_NE(g.m_SFMLModelShader->m_ShaderProgram, 0u);
        glDeleteProgram(g.m_FlatColorShader.m_Program);
    });
    EXPECT_EQ(testsupport::CountOf(capture.Text(), "ERROR: Shader::InitFromFiles() failed to open\n"), 5);
}

TEST_F(RenderGlTest, FragmentProgramsGiveTheirDocumentedPixels) {
    gl().Run([this] {
        Game& g = game();
        const GLuint fullBright = g.m_FullBrightShader->m_ShaderProgram;
        struct Case {
            const char* what;
            float colour[4];
            float contrast;
            Rgba scene;
            Rgba bright;
        };
        // A channel of 0.9 is stored as 230 and reaches only the scene target; 1.0 reaches both.
        // Contrast 0 pulls every channel to one half, stored as 128, and alpha too, although the
        // input alpha is 1.
        const Case cases[] = {
            {"brightness 0.9 has no bloom", {0.9f, 0.9f, 0.9f, 1.0f}, 1.0f, {230, 230, 230, 255}, {0, 0, 0, 0}},
            {"brightness 1.0 blooms whole", {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, {255, 255, 255, 255}, {255, 255, 255, 255}},
            {"contrast 0 is grey", {0.2f, 0.7f, 0.1f, 1.0f}, 0.0f, {128, 128, 128, 128}, {0, 0, 0, 0}},
        };
        for (const Case& c : cases) {
            // Clearing to zero keeps the last case's pixels from passing for this one's.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(fullBright);
            // Uniform values stay with the program, so they survive the glUseProgram inside the
            // draw helper.
            glUniform1f(glGetUniformLocation(fullBright, "contrast"), c.contrast);
            glUniform1f(glGetUniformLocation(fullBright, "edgyDarkness"), 0.0f);
            DrawModelQuad(fullBright, c.colour);
            glFinish();
            Rgba scene, bright;
            // glReadPixels reads one attachment at a time: the scene is in attachment 0, the bloom
            // input in attachment 1.
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &scene);
            glReadBuffer(GL_COLOR_ATTACHMENT1);
            glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &bright);
            EXPECT_TRUE(rendertest::Near(scene, c.scene)) << c.what << " scene " << int(scene.r) << "," << int(scene.a);
            EXPECT_TRUE(rendertest::Near(bright, c.bright)) << c.what << " bright " << int(bright.r) << "," << int(bright.a);
        }

        // A strip fragment one second behind the song time is gone; a sample later it shows.
        const GLuint strip = g.m_ZigZagShader->m_ShaderProgram;
        // The frames are 100000 - 44100 = 55900, which is hidden, and 55901, which shows. Floats
        // hold whole numbers of this size exactly, so one sample does make a difference.
        for (float behind : {44100.0f, 44099.0f}) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            DrawStripQuad(strip, 100000.0f - behind);
            Rgba scene;
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &scene);
            EXPECT_EQ(scene.r, behind == 44100.0f ? 0 : 255) << behind;
        }
        glUseProgram(0);
    });
}

TEST_F(RenderGlTest, PostProcessingOnTheWindow) {
    gl().Run([this] {
        Game& g = game();
        const int w = gl().Width(), h = gl().Height();
        stuff().CreateTargets(w, h);
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f}, orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        struct Case {
            const char* what;
            bool bloom;
            float aberration;
            int x;
            Rgba expected;
        };
        // The columns are chosen around the edge at w / 2, where a shift of a single pixel could
        // change the colour. Orange's green of 0.5 reads back as 128.
        const Case cases[] = {
            {"bloom off copies the left half", false, 1.0f, 2, {0, 0, 255, 255}},
            {"bloom off copies the right half", false, 1.0f, w - 3, {255, 128, 0, 255}},
            {"no shift at the centre column", true, 1.0f, w / 2 + 1, {255, 128, 0, 255}},
            {"no shift anywhere with aberration 0", true, 0.0f, w / 2 - 1, {0, 0, 255, 255}},
            {"no shift anywhere with aberration 0 (right)", true, 0.0f, w / 2, {255, 128, 0, 255}},
        };
        for (const Case& c : cases) {
            // Every case starts from freshly filled textures, whatever the one before did to them.
            FillHalves(stuff().m_TextureColorbuffer[0], w, h, blue, orange);
            // A black bright texture gives the bloom nothing to add, so with bloom on the expected
            // colours are still those of the scene.
            FillHalves(stuff().m_TextureColorbuffer[1], w, h, black, black);
            g.m_Bloom = c.bloom;
            // Bound first, because GL sets a uniform on the program in use.
            g.m_CompositeShader->Bind();
            g.m_CompositeShader->SetFloat("aberrationPc", c.aberration);
            stuff().BloomAndComposite();
            glFinish();
            const Rgba got = rendertest::ReadWindow(c.x, h / 2);
            EXPECT_TRUE(rendertest::Near(got, c.expected)) << c.what << ": " << int(got.r) << "," << int(got.g) << ","
                                                            << int(got.b);
        }
        // With aberration the split shows near the edge between the halves.
        g.m_Bloom = true;
        g.m_CompositeShader->Bind();
        // Far stronger than the cases above, so that a column only three pixels left of the edge
        // gets a visible shift. Without one it would read plain blue.
        g.m_CompositeShader->SetFloat("aberrationPc", 2000.0f);
        FillHalves(stuff().m_TextureColorbuffer[0], w, h, blue, orange);
        stuff().BloomAndComposite();
        glFinish();
        const Rgba fringe = rendertest::ReadWindow(w / 2 - 3, h / 2);
        EXPECT_FALSE(rendertest::Near(fringe, {0, 0, 255, 255})) << "no fringe";
        stuff().ReleaseTargets();
    });
}

TEST_F(RenderGlTest, TargetsAreCompleteAtEvenAndOddSizes) {
    testsupport::LogCapture capture;
    gl().Run([this] {
        struct Size {
            int w, h, visW, visH;
        };
        // The visualizer texture is half the window size, rounded down: 1919 by 1079 gives 959 by
        // 539. The main colour textures keep the full size.
        for (const Size& s : {Size{1920, 1080, 960, 540}, Size{1919, 1079, 959, 539}}) {
            stuff().CreateTargets(s.w, s.h);
            for (GLuint fbo : {stuff().m_Framebuffer, stuff().pingpongFBO[0], stuff().pingpongFBO[1], stuff().m_VisFramebuffer,
                               stuff().m_TerminalFramebuffer[2]}) {
                // The status query answers for the bound framebuffer, so each is bound in turn.
                glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << s.w;
            }
            GLint visW = 0, visH = 0, mainW = 0;
            glBindTexture(GL_TEXTURE_2D, stuff().m_VisTexture);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &visW);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &visH);
            glBindTexture(GL_TEXTURE_2D, stuff().m_TextureColorbuffer[2]);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &mainW);
            EXPECT_EQ(visW, s.visW);
            EXPECT_EQ(visH, s.visH);
            EXPECT_EQ(mainW, s.w);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            stuff().ReleaseTargets();
        }
    });
    // CreateTargets must not have reported an incomplete framebuffer of its own either.
    EXPECT_EQ(capture.Text().find("ERROR::FRAMEBUFFER"), std::string::npos);
}

TEST_F(RenderGlTest, RebuildsLeaveNoEarlierNameAlive) {
    gl().Run([this] {
        for (int build = 0; build < 5; ++build) {
            // A new width for each build, 320 to 324, as when a window is resized.
            stuff().CreateTargets(320 + build, 200);
            // A reference to the live record, which ReleaseTargets changes. The names must
            // therefore be copied out before the release, or there would be nothing left to ask GL
            // about.
            const ScreenStuff& live = stuff();
            // The GL names of this build (the record itself holds models, so no copy).
            struct Names {
                GLuint m_TextureColorbuffer[3], pingpongBuffer[2], m_VisTexture, m_CubeMapTextureID[2],
                    m_TerminalTexture[3], m_Framebuffer, pingpongFBO[2], m_VisFramebuffer, m_CubeMapFramebuffer[2],
                    m_TerminalFramebuffer[3], m_RBO, m_TerminalRBO[3], quadVBO, quadVAO;
            } names{};
            std::copy(std::begin(live.m_TerminalFramebuffer), std::end(live.m_TerminalFramebuffer),
                      names.m_TerminalFramebuffer);
            std::copy(std::begin(live.m_TerminalRBO), std::end(live.m_TerminalRBO), names.m_TerminalRBO);
            names.m_RBO = live.m_RBO;
            names.quadVBO = live.quadVBO;
            names.quadVAO = live.quadVAO;
            std::copy(std::begin(live.m_TextureColorbuffer), std::end(live.m_TextureColorbuffer), names.m_TextureColorbuffer);
            std::copy(std::begin(live.pingpongBuffer), std::end(live.pingpongBuffer), names.pingpongBuffer);
            names.m_VisTexture = live.m_VisTexture;
            std::copy(std::begin(live.m_CubeMapTextureID), std::end(live.m_CubeMapTextureID), names.m_CubeMapTextureID);
            std::copy(std::begin(live.m_TerminalTexture), std::end(live.m_TerminalTexture), names.m_TerminalTexture);
            names.m_Framebuffer = live.m_Framebuffer;
            std::copy(std::begin(live.pingpongFBO), std::end(live.pingpongFBO), names.pingpongFBO);
            names.m_VisFramebuffer = live.m_VisFramebuffer;
            std::copy(std::begin(live.m_CubeMapFramebuffer), std::end(live.m_CubeMapFramebuffer), names.m_CubeMapFramebuffer);
            stuff().ReleaseTargets();
            std::vector<GLuint> textures = {names.m_TextureColorbuffer[0], names.m_TextureColorbuffer[1],
                                            names.m_TextureColorbuffer[2], names.pingpongBuffer[0],
                                            names.pingpongBuffer[1],       names.m_VisTexture,
                                            names.m_CubeMapTextureID[0],  names.m_CubeMapTextureID[1]};
            for (GLuint t : names.m_TerminalTexture) textures.push_back(t);
            // GL itself is asked whether the old name still belongs to an object; one texture
            // missed by the release would show up here with its build.
            for (GLuint t : textures) EXPECT_FALSE(glIsTexture(t)) << "texture " << t << " build " << build;
            std::vector<GLuint> framebuffers = {names.m_Framebuffer, names.pingpongFBO[0], names.pingpongFBO[1],
                                                names.m_VisFramebuffer, names.m_CubeMapFramebuffer[0],
                                                names.m_CubeMapFramebuffer[1]};
            for (GLuint f : names.m_TerminalFramebuffer) framebuffers.push_back(f);
            for (GLuint f : framebuffers) EXPECT_FALSE(glIsFramebuffer(f)) << "framebuffer " << f;
            EXPECT_FALSE(glIsRenderbuffer(names.m_RBO));
            for (GLuint r : names.m_TerminalRBO) EXPECT_FALSE(glIsRenderbuffer(r));
            EXPECT_FALSE(glIsBuffer(names.quadVBO));
            EXPECT_FALSE(glIsVertexArray(names.quadVAO));
            // TearDown goes by this zero to tell that there is nothing left to release.
            EXPECT_EQ(stuff().m_Framebuffer, 0u);
        }
    });
}

TEST_F(RenderGlTest, MotionBlurGoesOffWhenItsDrawBuffersAreRefused) {
    gl().Run([this] {
        Game& g = game();
        stuff().CreateTargets(gl().Width(), gl().Height());
        g.m_NumPlayers = 1;
        g.m_MotionBlur = true;
        // The control case: with the game's own framebuffer bound, its colour attachments are
        // accepted and the setting stays on.
        stuff().BindFramebuffer();
        stuff().ApplyMotionBlur(0.5f);
        EXPECT_TRUE(g.m_MotionBlur);
        // The window's own framebuffer has no colour attachments to draw into.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // GL refuses colour attachments as draw buffers on the window's framebuffer. The effect
        // has to switch itself off then.
        stuff().ApplyMotionBlur(0.5f);
        EXPECT_FALSE(g.m_MotionBlur);
        glUseProgram(0);
        stuff().ReleaseTargets();
    });
}

TEST_F(RenderGlTest, PlayerViewportsSplitTheWindowOnlyForTwoPlayers) {
    gl().Run([this] {
        Game& g = game();
        const int w = gl().Width(), h = gl().Height();
        struct Case {
            int players, player;
            GLint viewport[4];
            int layoutWidth;
            bool split;
        };
        // Player 0 gets the left half and player 1 the right. The single-player case comes last,
        // so it also shows that the split is undone, and it has the full window even for player 1.
        // Its layout is 1.6 times the height, so 320 for a height of 200.
        const Case cases[] = {
            {2, 1, {w / 2, 0, w / 2, h}, w / 2, true},
            {2, 0, {0, 0, w / 2, h}, w / 2, true},
            {1, 1, {0, 0, w, h}, static_cast<int>(h * 1.6f), false},
        };
        // The expected rectangles are worked out from the harness size, so the window size globals
        // are given the same numbers.
        g_WindowWidth = w;
        g_WindowHeight = h;
        for (const Case& c : cases) {
            g.m_NumPlayers = c.players;
            g.SetPlayerViewport(c.player);
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], c.viewport[i]) << c.players << " " << c.player;
            EXPECT_EQ(g.m_LayoutWidth.load(), c.layoutWidth);
            EXPECT_EQ(g.m_HalfWidthViewport.load(), c.split);
        }
        g.m_NumPlayers = 1;
    });
}

// Contexts that share objects share buffers but not vertex arrays. A vertex array name queued
// under an earlier context may belong to a different array in the current one, so the flush must
// drop it and still delete the buffer.
TEST_F(RenderGlTest, DeletionsQueuedInAnEarlierContextSkipTheirVertexArray) {
    gl().Run([] {
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        // glGen only reserves a name; the object exists from its first bind. Without these binds
        // glIsBuffer and glIsVertexArray would be false from the start and the checks would prove
        // nothing.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(vao);
        glBindVertexArray(0);
        QueueGlDelete(vao, vbo);
        // A new render thread took a new context before the flush.
        g_GlContextGeneration.fetch_add(1);
        FlushGlDeletes();
        EXPECT_TRUE(glIsVertexArray(vao)) << "a vertex array of this context was deleted";
        EXPECT_FALSE(glIsBuffer(vbo));
        // The flush left this one alone on purpose, so the test deletes it.
        glDeleteVertexArrays(1, &vao);

        GLuint current = 0;
        glGenVertexArrays(1, &current);
        glBindVertexArray(current);
        glBindVertexArray(0);
        // Queued and flushed within one generation, so this vertex array does have to go.
        QueueGlDelete(current, 0xFFFFFFFFu);
        FlushGlDeletes();
        EXPECT_FALSE(glIsVertexArray(current));
    });
}

// The lane lines through the race's own draw, on a straight track laid up the
// window: the rig at the bottom row, 8 s ahead at the top. They show at full
// strength from the rig out to the reveal start (3 s), fade to nothing by the
// reveal stop (7 s) and are gone beyond it; a line far thinner than a pixel
// still lights every row.
TEST_F(RenderGlTest, LaneLinesShowFromTheRigAndFadeOutByTheRevealStop) {
    SongData entry;
    entry.m_GameVersion = 2;
    Song song;
    song.m_SongData = &entry;
    // Ten seconds into the song at 44100 samples a second; the 8 seconds ahead are 352800 samples.
    const int64_t t = 441000;
    const float ahead = 8.0f * 44100.0f;
    const int W = gl().Width(), H = gl().Height();
    // Window pixels, y up. The rig faces +z with its +x on the screen's left, as
    // behind the chase camera, so the strips keep their front faces.
    ViewTransform& view = game().m_ViewTransform;
    // One world unit is one pixel, so the positions below can be read as window columns and rows.
    view.m_ProjectionMatrix = glm::orthoRH_NO(0.0f, float(W), 0.0f, float(H), -1.0f, 1.0f);
    view.m_ViewMatrix = math::Mat4(1.0f);
    view.ResetModelMatrix();
    // Half a turn about the y axis, which puts the rig's +x on the left of the screen.
    const glm::quat facing = glm::angleAxis(3.14159265f, glm::vec3(0.0f, 1.0f, 0.0f));

    struct Case {
        const char* what;
        int line;       // 0 is tinted, 1 takes the lines' picture
        float x;        // the line's middle (a pixel boundary)
        float halfWidth;
    };
    const Case cases[] = {{"outer line", 0, 100.0f, 3.0f}, {"inner line a tenth of a pixel wide", 1, 220.0f, 0.05f}};
    for (const Case& c : cases) {
        auto model = std::make_unique<ZigZagModel>();
        model->m_Shader = game().m_TrackLinesShader.get();
        model->m_DrawType = GL_TRIANGLE_STRIP;
        for (int y = 0; y <= H; y += 5) {
            // Time runs evenly up the window: the bottom row is at 441000, the top at 793800, and
            // the middle at 617400.
            const float frame = static_cast<float>(t) + ahead * static_cast<float>(y) / static_cast<float>(H);
            // As the builder lays them: u = 1 on the rig's +x side, then u = 0.
            model->m_Data.push_back({c.x - c.halfWidth, float(y), 0.0f, 1.0f, 0.0f, frame, 0.75f});
            model->m_Data.push_back({c.x + c.halfWidth, float(y), 0.0f, 0.0f, 0.0f, frame, 0.75f});
        }
        MagicLineEntry& line = game().m_MagicLines[0].emplace_back();
        // The entry takes the model over; the local pointer is not used after this.
        line.model = std::move(model);
        line.line = c.line;
        line.start = t;
        line.end = t + static_cast<int64_t>(ahead);
    }
    gl().Clear();
    gl().Run([&] {
        // The song lives on this test's stack, so the pointer is set just for the draw and cleared
        // in the same Run.
        t_CurrentSong = &song;
        game().m_TrackLinesShader->SetPlayerUniforms(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), facing);
        game().DrawMagicLines(game().m_PlayerCars[0], 0, t, GlNoteBackend());
        t_CurrentSong = nullptr;
    });
    const std::vector<Rgba> pixels = gl().ReadAll(0);
    // The strongest alpha of a row (y up) within 4 pixels of x.
    auto rowAlpha = [&](float x, int y) {
        // Taking the strongest of nine columns allows for the line lighting either side of its
        // middle. The two lines are 120 pixels apart, so neither search reaches the other.
        int best = 0;
        for (int px = static_cast<int>(x) - 4; px <= static_cast<int>(x) + 4; ++px)
            best = std::max<int>(best, pixels[static_cast<size_t>(H - 1 - y) * W + px].a);
        return best;
    };
    // Row y's centre lies (y + 0.5) / H of 8 s ahead: the reveal starts at row
    // 75 and stops at row 175.
    auto expected = [&](int y) {
        // Counted in samples from the rig, not from the start of the song. In a window 200 rows
        // high, row 125 lies 221382 samples ahead, which is 0.505 of the way from 132300 to
        // 308700. The reveal is then 0.495 and the alpha about 95.
        const float frame = ahead * (static_cast<float>(y) + 0.5f) / static_cast<float>(H);
        const float reveal = 1.0f - std::clamp((frame - 132300.0f) / (308700.0f - 132300.0f), 0.0f, 1.0f);
        return 0.75f * reveal * 255.0f;
    };
    for (const Case& c : cases) {
        for (int y = 0; y < H; ++y) {
            const float want = expected(y);
            // An ASSERT, so a misplaced fade reports its first wrong row and not every row after
            // it. The margin is 3 steps of 255.
            ASSERT_NEAR(rowAlpha(c.x, y), want, 3.0f) << c.what << ": row " << y << " of " << H;
        }
        // Full strength is the vertex alpha of 0.75, and 0.75 times 255 is 191.25.
        EXPECT_EQ(rowAlpha(c.x, 0), 191) << c.what << ": not lit just ahead of the rig";
        EXPECT_EQ(rowAlpha(c.x, 180), 0) << c.what << ": still lit past the reveal stop";
    }
    game().m_MagicLines[0].clear();
}
