/*
 * Builds the off-screen framebuffers a frame is drawn into, clears them, and turns their contents
 * into the picture on the window. CreateTargets has to run before the other passes, which use the
 * GL names it stores. Within a frame ClearScreen comes first and BloomAndComposite last, with the
 * motion-blur pass between them while the main framebuffer is bound. m_SceneOnWindow links these
 * steps: once a screen has chosen to draw straight onto the window, the scene target and the
 * composite both follow that choice. The cube maps are rendered apart from this path, through
 * framebuffers of their own.
 */
#include "render/ScreenStuff.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"

namespace {

// Each vertex is x, y in clip space followed by u, v. The two triangles cover the whole viewport,
// and the corner (-1, -1) takes texel corner (0, 0), so the picture is neither flipped nor scaled.
const float quadVertices[] = {
    -1.0f, 1.0f, 0.0f, 1.0f,  -1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f,
    -1.0f, 1.0f, 0.0f, 1.0f,  1.0f,  -1.0f, 1.0f, 0.0f, 1.0f, 1.0f,  1.0f, 1.0f,
};

// Used for both the face storage and the viewport in RenderCubeMap; the two have to agree or the
// faces would be filled only in part or cut off.
constexpr int kCubeMapSize = 512;

// Allocates storage without filling it and leaves the texture bound. The min filter has to be set
// because GL's default reads mipmaps, which these textures lack, and sampling would then fail.
// Without clampToEdge the wrap mode stays at GL's default, repeat, so a sample past one edge reads
// the opposite one.
void DefineColourTexture(GLuint texture, GLenum format, int width, int height, bool clampToEdge) {
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, texture));
    GL_CHECK(glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, NULL));
    GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    if (clampToEdge) {
        GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    }
}

// Tests whichever framebuffer is bound at the moment, so call it before binding another.
bool FramebufferComplete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

// GL ignores the name 0 when deleting, so once the names are zeroed a second release deletes
// nothing.
void DeleteTextures(GLuint* names, int count) {
    GL_CHECK(glDeleteTextures(count, names));
    std::fill(names, names + count, 0u);
}
void DeleteFramebuffers(GLuint* names, int count) {
    GL_CHECK(glDeleteFramebuffers(count, names));
    std::fill(names, names + count, 0u);
}
void DeleteRenderbuffers(GLuint* names, int count) {
    GL_CHECK(glDeleteRenderbuffers(count, names));
    std::fill(names, names + count, 0u);
}

// Draws with the shader, textures, viewport and framebuffer the caller has bound. The vertex array
// is unbound afterwards so that later attribute calls cannot change the quad.
void DrawQuad(GLuint vao) {
    GL_CHECK(glBindVertexArray(vao));
    GL_CHECK(glDrawArrays(GL_TRIANGLES, 0, 6));
    GL_CHECK(glBindVertexArray(0));
}

}  // namespace

// Overwrites the stored GL names without deleting what they stood for, so ReleaseTargets has to
// come before a rebuild. The Game's screen, blur and composite shaders must exist by now.
void ScreenStuff::CreateTargets(int width, int height) {
    Game& game = *Game::Get();
    m_Width = width;
    m_Height = height;
    ++m_TargetsMade;
    // The monitor room and the scanlines image, once per Game; their GPU copies
    // follow the registry's release and recreate events from then on.
    if (!m_TerminalAssetsLoaded) {
        m_TerminalAssetsLoaded = true;
        m_TerminalScreenModel.Load("Objects\\screen.obj", 1, nullptr, false);
        m_TerminalScreenUpperLeftModel.Load("Objects\\screenUpperLeft.obj", 1, nullptr, false);
        m_TerminalScreenLowerLeftModel.Load("Objects\\screenLowerLeft.obj", 1, nullptr, false);
        m_TerminalSurroundModel.Load("Objects\\screensurround.obj", 1, nullptr, false);
        m_TerminalRoomModel.Load("Objects\\ruzezisroom.obj", 1, nullptr, false);
        m_ScanlinesBitmap.SetSource("Images\\scanlines.png", false);
        m_ScanlinesBitmap.m_DefaultScreenMode = 3;
    }

    GL_CHECK(glGenVertexArrays(1, &quadVAO));
    GL_CHECK(glGenBuffers(1, &quadVBO));
    GL_CHECK(glBindVertexArray(quadVAO));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, quadVBO));
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, sizeof(quadVertices), &quadVertices, GL_STATIC_DRAW));
    GL_CHECK(glEnableVertexAttribArray(0));
    // The stride is 16 bytes: position in the first two floats, texture coordinates from byte 8.
    GL_CHECK(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), (void*)0));
    GL_CHECK(glEnableVertexAttribArray(1));
    GL_CHECK(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), (void*)(2 * sizeof(float))));
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));

    GL_CHECK(glGenFramebuffers(1, &m_Framebuffer));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer));
    GL_CHECK(glGenTextures(3, m_TextureColorbuffer));
    // Attachment 0 takes the scene colour and attachment 1 the bright parts that bloom blurs.
    for (int i = 0; i < 2; ++i) {
        DefineColourTexture(m_TextureColorbuffer[i], GL_RGB, width, height, false);
        GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, m_TextureColorbuffer[i], 0));
    }
    // The motion-blur buffer has an alpha channel because ClearScreen sets its alpha to 0, which
    // marks pixels nothing has drawn to. It is clamped so that samples beyond the edge repeat the
    // border colour.
    DefineColourTexture(m_TextureColorbuffer[2], GL_RGBA, width, height, true);
    GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, m_TextureColorbuffer[2], 0));
    GL_CHECK(glGenRenderbuffers(1, &m_RBO));
    GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, m_RBO));
    GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height));
    GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_RBO));
    // The draw buffers belong to the bound framebuffer, and GL's default is attachment 0 alone.
    // Attachment 2 is left out so that ordinary scene drawing does not write to it.
    const GLenum pair[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    GL_CHECK(glDrawBuffers(2, pair));
    if (!FramebufferComplete()) Logger::Get() << "ERROR::FRAMEBUFFER:: Framebuffer is not complete!\n";
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));

    GL_CHECK(glGenFramebuffers(2, pingpongFBO));
    GL_CHECK(glGenTextures(2, pingpongBuffer));
    // Each blur texture has its own framebuffer, so one can be read while the other is written.
    // They need no depth buffer, as only full-screen quads go into them.
    for (int i = 0; i < 2; ++i) {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, pingpongFBO[i]));
        DefineColourTexture(pingpongBuffer[i], GL_RGB, width, height, true);
        GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pingpongBuffer[i], 0));
        if (!FramebufferComplete()) Logger::Get() << "ERROR::FRAMEBUFFER:: blur Framebuffer is not complete!\n";
    }

    GL_CHECK(glGenFramebuffers(1, &m_VisFramebuffer));
    GL_CHECK(glGenTextures(1, &m_VisTexture));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_VisFramebuffer));
    // Integer division rounds down: a width of 1365 gives 682.
    DefineColourTexture(m_VisTexture, GL_RGB, width / 2, height / 2, false);
    GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_VisTexture, 0));
    if (!FramebufferComplete()) Logger::Get() << "ERROR::FRAMEBUFFER:: vis Framebuffer is not complete!\n";

    // A sampler's unit is kept in its shader program, so setting it once per build is enough.
    // BloomAndComposite has to bind the scene to unit 0 and the blurred texture to unit 1 to
    // match.
    if (game.m_ScreenShader->Bind()) game.m_ScreenShader->SetInt("screenTexture", 0);
    if (game.m_BlurShader->Bind()) game.m_BlurShader->SetInt("image", 0);
    if (game.m_CompositeShader->Bind()) {
        game.m_CompositeShader->SetInt("scene", 0);
        game.m_CompositeShader->SetInt("bloomBlur", 1);
    }
    Shader::Unbind();

    for (int i = 0; i < 2; ++i) {
        GL_CHECK(glGenFramebuffers(1, &m_CubeMapFramebuffer[i]));
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_CubeMapFramebuffer[i]));
        GL_CHECK(glGenTextures(1, &m_CubeMapTextureID[i]));
        GL_CHECK(glBindTexture(GL_TEXTURE_CUBE_MAP, m_CubeMapTextureID[i]));
        // All six faces need storage of the same size and format, or GL treats the cube map as
        // incomplete. The face constants are consecutive, so adding the index to the first one
        // reaches them all.
        for (GLenum face = 0; face < 6; ++face)
            GL_CHECK(glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, kCubeMapSize, kCubeMapSize, 0, GL_RGB, GL_UNSIGNED_BYTE, NULL));
        GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GL_CHECK(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE));
    }
    GL_CHECK(glBindTexture(GL_TEXTURE_CUBE_MAP, 0));

    // The terminal targets take the Game's window size, not the width and height passed in.
    const int terminalWidth = game.m_windowWidth.load(std::memory_order_relaxed);
    const int terminalHeight = game.m_windowHeight.load(std::memory_order_relaxed);
    for (int i = 0; i < 3; ++i) {
        GL_CHECK(glGenFramebuffers(1, &m_TerminalFramebuffer[i]));
        GL_CHECK(glGenTextures(1, &m_TerminalTexture[i]));
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_TerminalFramebuffer[i]));
        DefineColourTexture(m_TerminalTexture[i], GL_RGB, terminalWidth, terminalHeight, false);
        GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_TerminalTexture[i], 0));
        GL_CHECK(glGenRenderbuffers(1, &m_TerminalRBO[i]));
        GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, m_TerminalRBO[i]));
        GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, terminalWidth, terminalHeight));
        GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_TerminalRBO[i]));
    }
    if (!FramebufferComplete()) Logger::Get() << "ERROR::FRAMEBUFFER:: dialog screen Framebuffer is not complete!\n";
    GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, 0));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));

    GL_CHECK(glViewport(0, 0, width, height));
    // Has to stay at the end: applying the environment renders the cube maps, which needs the
    // framebuffers and textures made above.
    if (game.m_WorldEditor) game.m_WorldEditor->ApplyEnvironment();
}

// m_TerminalAssetsLoaded stays set, so the next CreateTargets rebuilds the targets without loading
// the monitor room again. A texture still attached to an unbound framebuffer lives on until that
// framebuffer is deleted too, so both deletions are needed to free its memory.
void ScreenStuff::ReleaseTargets() {
    m_TerminalRoomCache.Release();
    for (int i = 0; i < 3; ++i) {
        DeleteTextures(&m_TerminalTexture[i], 1);
        DeleteFramebuffers(&m_TerminalFramebuffer[i], 1);
        DeleteRenderbuffers(&m_TerminalRBO[i], 1);
    }
    for (int i = 0; i < 2; ++i) {
        DeleteTextures(&m_CubeMapTextureID[i], 1);
        DeleteFramebuffers(&m_CubeMapFramebuffer[i], 1);
    }
    DeleteTextures(&m_VisTexture, 1);
    DeleteFramebuffers(&m_VisFramebuffer, 1);
    DeleteTextures(pingpongBuffer, 2);
    DeleteFramebuffers(pingpongFBO, 2);
    DeleteRenderbuffers(&m_RBO, 1);
    DeleteTextures(m_TextureColorbuffer, 3);
    DeleteFramebuffers(&m_Framebuffer, 1);
    GL_CHECK(glDeleteBuffers(1, &quadVBO));
    quadVBO = 0;
    GL_CHECK(glDeleteVertexArrays(1, &quadVAO));
    quadVAO = 0;
}

void ScreenStuff::ClearScreen() {
    LoopWatchdog& watchdog = g_RenderThreadWatchdog;
    StateStack step(watchdog, "ClearScreen() glBindFramebuffer");
    m_SceneOnWindow = false;
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer));
    watchdog.SetState("ClearScreen() glEnable");
    // The composite can leave depth testing off, and the scene needs it on.
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    watchdog.SetState("ClearScreen() clear motion blur texture");
    // glClear writes one colour to all active draw buffers, so the motion-blur buffer, which needs
    // a different colour, is cleared on its own.
    const GLenum blurOnly = GL_COLOR_ATTACHMENT2;
    GL_CHECK(glDrawBuffers(1, &blurOnly));
    watchdog.SetState("ClearScreen() draw motion blur color");
    // Stays black if there is no Game, no world editor or no environment. The environment is
    // loaded once into a local, so the test and the read see the same one.
    glm::vec3 blurColor(0.0f);
    if (Game* game = Game::Get(); game && game->m_WorldEditor)
        if (const auto environment = game->m_WorldEditor->m_Environment.load()) blurColor = environment->m_BaseFogColor;
    GL_CHECK(glClearColor(blurColor.r, blurColor.g, blurColor.b, 0.0f));
    GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    watchdog.SetState("ClearScreen() clear main and bloom colors");
    // Has to end with these two draw buffers selected, because the scene is drawn next and writes
    // its colour and bright parts to them.
    const GLenum pair[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    GL_CHECK(glDrawBuffers(2, pair));
    GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void ScreenStuff::BindFramebuffer() { GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer)); }

void ScreenStuff::DrawSceneOnWindow() {
    m_SceneOnWindow = true;
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
}

// Use this, not BindFramebuffer, to return to the scene after drawing elsewhere in mid-frame; GL
// name 0 is the window.
void ScreenStuff::BindSceneTarget() {
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_SceneOnWindow ? 0u : m_Framebuffer));
}

void ScreenStuff::BindTerminalFramebuffer(int index) {
    // An index outside 0 to 2 changes nothing, so the caller's next draws go to whatever was bound
    // before.
    if (index < 0 || index > 2) return;
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_TerminalFramebuffer[index]));
}

// Editing states 1 to 3 give no blur. Otherwise the first car's scroll speed is mapped to 0.025 up
// to 0.5: a speed of 40 gives 0.4 * 0.475 + 0.025 = 0.215, and speeds above 100 or below 0 are
// held at the ends.
float ScreenStuff::MotionBlurAmount() {
    Game& game = *Game::Get();
    const int editing = game.Editing();
    if (editing == 1 || editing == 2 || editing == 3) return 0.0f;
    const float s = game.m_PlayerCars[0].m_ScrollSpeed;
    return std::clamp(s / 100.0f, 0.0f, 1.0f) * 0.475f + 0.025f;
}

// Does nothing unless motion blur is on and there is exactly one player. The main framebuffer has
// to be bound: its attachments are named below, and the window has none of them, so GL would
// report an error and the setting would be switched off.
void ScreenStuff::ApplyMotionBlur(float blurY) {
    Game& game = *Game::Get();
    if (!RelaxedLoad(game.m_MotionBlur) || RelaxedLoad(game.m_NumPlayers) != 1) return;
    // A driver that refuses the draw buffers here would refuse them every frame:
    // motion blur goes off until the player turns it on again.
    const GLenum pair[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Takes off an error left by an earlier call, so that the check below does not blame
    // glDrawBuffers for it.
    glGetError();
    glDrawBuffers(2, pair);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        static std::atomic<int> reports{0};
        ReportGlError(reports, error, __FILE__, __LINE__, "glDrawBuffers(2, pair);");
        // The pass still goes on this time; the early return takes effect from the next call.
        RelaxedStore(game.m_MotionBlur, false);
    }
    Shader& shader = *game.m_MotionBlurShader;
    shader.Bind();
    shader.SetFloat("blurAmount", MotionBlurAmount());
    shader.SetFloat("blurY", blurY);
    // The quad has to cover the scene whatever depth is stored. With the test off GL writes no
    // depth either, so the scene's depth survives the pass.
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    GL_CHECK(glActiveTexture(GL_TEXTURE0));
    // This texture is still attached to the bound framebuffer, which is why the draw buffers above
    // must leave attachment 2 out: a pass must not write to the texture it samples.
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_TextureColorbuffer[2]));
    game.SetSingleViewport();
    DrawQuad(quadVAO);
    GL_CHECK(glEnable(GL_DEPTH_TEST));
}

// Takes one of three ways: leave a frame already on the window, blur and add bloom, or copy the
// scene colour. All of them end with the window bound and no shader.
void ScreenStuff::BloomAndComposite() {
    Game& game = *Game::Get();
    game.SetSingleViewport();
    if (m_SceneOnWindow) {
        // The screen drew its frame on the window already: nothing to compose.
        m_SceneOnWindow = false;
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
        GL_CHECK(glDisable(GL_DEPTH_TEST));
    } else if (RelaxedLoad(game.m_Bloom)) {
        Shader& blur = *game.m_BlurShader;
        blur.Bind();
        bool horizontal = true, firstPass = true;
        // Cast before dividing, as integers would turn 1920 / 1080 into 1 instead of about 1.78.
        const float aspect = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed)) /
                             static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
        // Pass 0 blurs the bright buffer horizontally into texture 1, pass 1 blurs that vertically
        // into texture 0, and passes 2 and 3 repeat the pair from there. The count has to stay
        // even: the last pass then writes texture 0, the one the composite reads.
        for (int pass = 0; pass < 4; ++pass) {
            GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, pingpongFBO[horizontal ? 1 : 0]));
            blur.SetInt("horizontal", horizontal ? 1 : 0);
            blur.SetFloat("aspectRatio", aspect);
            GL_CHECK(glBindTexture(GL_TEXTURE_2D, firstPass ? m_TextureColorbuffer[1] : pingpongBuffer[horizontal ? 0 : 1]));
            DrawQuad(quadVAO);
            horizontal = !horizontal;
            firstPass = false;
        }
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        game.m_CompositeShader->Bind();
        GL_CHECK(glActiveTexture(GL_TEXTURE0));
        GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_TextureColorbuffer[0]));
        GL_CHECK(glActiveTexture(GL_TEXTURE1));
        GL_CHECK(glBindTexture(GL_TEXTURE_2D, pingpongBuffer[0]));
        // Unit 0 is made active again because other passes bind their textures without choosing a
        // unit.
        GL_CHECK(glActiveTexture(GL_TEXTURE0));
        DrawQuad(quadVAO);
    } else {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        // The copy needs no depth test; it stays off until ClearScreen turns it on again.
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        game.m_ScreenShader->Bind();
        GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_TextureColorbuffer[0]));
        DrawQuad(quadVAO);
    }
    Shader::Unbind();
}

// Draws the sky into six faces of two maps; the second map differs only in the last argument to
// DrawSkybox. The Game's view, projection and eye position are overwritten and left at the last
// face's values, so they have to be set again before a scene is drawn. Face culling also stays
// off.
void ScreenStuff::RenderCubeMap() {
    Game& game = *Game::Get();
    // The order has to be +X, -X, +Y, -Y, +Z, -Z, because the index is added to GL's first face
    // constant. The up vectors follow GL's cube map layout; the two Y faces use Z, since an up
    // vector parallel to the view direction gives no valid view matrix.
    static const glm::vec3 kDirections[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const glm::vec3 kUps[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    const glm::quat identity = math::IdentityQuat();
    ViewTransform& view = game.m_ViewTransform;
    // The sky is seen from inside.
    GL_CHECK(glDisable(GL_CULL_FACE));
    for (int ci = 0; ci < 2; ++ci) {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_CubeMapFramebuffer[ci]));
        view.m_ModelMatrix = glm::mat4(1.0f);
        {
            // Held only while the matrix is written and released before any drawing, so a thread
            // waiting for m_ViewMutex is not held up by GL work.
            std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
            // A square view of 90 degrees makes the six faces meet edge to edge without gaps or
            // overlap.
            view.m_ProjectionMatrix = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 5000.0f);
        }
        for (int f = 0; f < 6; ++f) {
            GL_CHECK(glViewport(0, 0, kCubeMapSize, kCubeMapSize));
            {
                std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
                view.m_ViewMatrix = glm::lookAt(glm::vec3(0.0f), kDirections[f], kUps[f]);
            }
            const glm::vec3 origin(0.0f);
            game.m_FullBrightShader->SetPlayerUniforms(origin, origin, origin, identity);
            game.m_SkyboxShader->SetPlayerUniforms(origin, origin, origin, identity);
            view.m_EyePosition = origin;
            // One framebuffer serves all six faces by swapping its attachment. It has no depth
            // buffer, so parts of the sky cover one another in the order they are drawn.
            GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f,
                                            m_CubeMapTextureID[ci], 0));
            if (game.m_WorldEditor) {
                game.m_WorldEditor->EvaluateWorldParameters(0.0f);
                game.m_WorldEditor->DrawSkybox(false, nullptr, ci == 1);
            }
        }
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    }
    // The faces changed the viewport to 512 by 512; later drawing expects the window's size.
    GL_CHECK(glViewport(0, 0, game.m_windowWidth.load(std::memory_order_relaxed),
                        game.m_windowHeight.load(std::memory_order_relaxed)));
}
