// The render thread's GL state and the game's shader programs.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>

#include <array>

#include "core/Game.h"
#include "core/Logger.h"
#include "graphics/GlCheck.h"
#include "graphics/SFMLModelShader.h"
#include "graphics/Shader.h"
#include "render/RenderGlSetup.h"
#include "render/BuiltinShaders.h"

namespace {

// The visualiser's levels; silent until the visualiser fills them.
std::array<float, kVisualizationValueCount> g_VisualizationLevels{};

// Shared by the standard, water and skybox programs, so a change to this shader's outputs has to
// suit three fragment shaders.
const char* const kStandardVertexFile = "Objects\\Shaders\\StandardVertexShader.glsl";

}  // namespace

// Must run on the thread that will draw, because a GL context is current per thread. The window
// size is read once and used twice: published for the drawing code and passed to the GL setup. The
// programs come last, since compiling them needs both a current context and loaded GL entry
// points.
void Game::InitGraphics() {
    if (m_VerticalSync) m_Window->setVerticalSyncEnabled(true);
    const sf::Vector2u size = m_Window->getSize();
    // Relaxed order is enough: each size is a number on its own, and no other data is published
    // through it.
    m_windowWidth.store(static_cast<int>(size.x), std::memory_order_relaxed);
    m_windowHeight.store(static_cast<int>(size.y), std::memory_order_relaxed);
    if (!m_Window->setActive(true)) Logger::Get() << "ERROR: could not make the window's GL context current\n";

    if (!InitRenderThreadGl(static_cast<int>(size.x), static_cast<int>(size.y))) Logger::Get() << "ERROR glew not ok\n";
    BuildShaderPrograms();
}

// Programs come from two sources: InitFromFiles reads shader files, so those paths must resolve at
// run time, while Init takes source text built into the program. The flat colour program at the
// end is made with direct GL calls, because its struct keeps the raw program name and uniform
// locations.
void Game::BuildShaderPrograms() {
    m_StandardShader->InitFromFiles("standard shader", kStandardVertexFile,
                                    "Objects\\Shaders\\StandardFragmentShader.glsl");
    m_WaterShader->InitFromFiles("water shader", kStandardVertexFile, "Objects\\Shaders\\WaterFragmentShader.glsl");
    m_ParticleShader->InitFromFiles("particle shader", "Objects\\Shaders\\ParticleVertexShader.glsl",
                                    "Objects\\Shaders\\ParticleFragmentShader.glsl");
    m_FullBrightShader->Init("full bright shader", kModelVertexShader, kFullBrightFragmentShader);
    m_SkyboxShader->InitFromFiles("skybox shader", kStandardVertexFile, "Objects\\Shaders\\SkyboxFragmentShader.glsl");
    m_HoldShader->Init("hold shader", kModelVertexShader, kHoldFragmentShader);
    m_HealthBarShader->Init("health bar shader", kHealthBarVertexShader, kHealthBarFragmentShader);
    m_SFMLModelShader->Init("sfml model shader", kSFMLModelVertexShader, kSFMLModelFragmentShader);
    m_SFMLFlatShader->Init("sfml flat shader", kSFMLModelVertexShader, kSFMLFlatFragmentShader);
    m_SFMLOneColourShader->Init("sfml one colour shader", kSFMLOneColourVertexShader, kSFMLOneColourFragmentShader);
    m_SFMLTintedShader->Init("sfml tinted shader", kSFMLOneColourVertexShader, kSFMLTintedFragmentShader);
    m_ZigZagShader->Init("zig zag shader", kStripVertexShader, kStripFragmentShader);
    m_TrackLinesShader->InitFromFiles("track lines shader", "Objects\\Shaders\\TrackLinesVertexShader.glsl",
                                      "Objects\\Shaders\\TrackLinesFragmentShader.glsl");
    m_ScreenShader->Init("screen shader", kQuadVertexShader, kCopyFragmentShader);
    m_BlurShader->Init("blur shader", kQuadVertexShader, kBlurFragmentShader);
    m_CompositeShader->Init("composite shader", kQuadVertexShader, kCompositeFragmentShader);
    m_MotionBlurShader->Init("motion blur shader", kQuadVertexShader, kMotionBlurFragmentShader);
    // Held in a local so that the pointer from c_str() stays valid for the whole Init call.
    const std::string visualizer = VisualizerFragmentShader();
    m_VisualizerShader->Init("visualizer shader", kQuadVertexShader, visualizer.c_str());

    // Uniform values are stored in the program that is in use, so it has to be bound before they
    // are set. The value count is set once here, while DrawWaveformBackground uploads the waveform
    // again for each draw.
    if (m_VisualizerShader->Bind()) {
        m_VisualizerShader->SetFloat("numVisualizationValues", static_cast<float>(kVisualizationValueCount));
        m_VisualizerShader->SetFloatArray("waveform", kVisualizationValueCount, g_VisualizationLevels.data());
    }
    Shader::Unbind();

    GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    // A null length array tells GL to read the source up to its terminating zero.
    glShaderSource(vertex, 1, &kFlatColorVertexShader, nullptr);
    glCompileShader(vertex);
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fragment, 1, &kFlatColorFragmentShader, nullptr);
    glCompileShader(fragment);
    m_FlatColorShader.m_Program = glCreateProgram();
    glAttachShader(m_FlatColorShader.m_Program, vertex);
    glAttachShader(m_FlatColorShader.m_Program, fragment);
    glLinkProgram(m_FlatColorShader.m_Program);
    // Deleting an attached shader just marks it; GL frees it when the program lets go of it. The
    // program therefore keeps working and no shader names are left to track.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    // Locations exist only after linking, and a relink would require asking again. A name that is
    // not an active uniform gives -1, which glUniform calls silently ignore.
    m_FlatColorShader.m_WorldTransformLocation = glGetUniformLocation(m_FlatColorShader.m_Program, "worldTransform");
    m_FlatColorShader.m_ModelTransformLocation = glGetUniformLocation(m_FlatColorShader.m_Program, "modelTransform");
    m_FlatColorShader.m_DrawColorLocation = glGetUniformLocation(m_FlatColorShader.m_Program, "drawColor");
    // White becomes the program's stored colour, so a draw that sets no colour of its own comes
    // out white.
    glUseProgram(m_FlatColorShader.m_Program);
    glUniform4f(m_FlatColorShader.m_DrawColorLocation, 1.0f, 1.0f, 1.0f, 1.0f);
    glUseProgram(0);
}
