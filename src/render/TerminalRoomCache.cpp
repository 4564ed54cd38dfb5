#include "render/TerminalRoomCache.h"

#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "core/Logger.h"
#include "render/BuiltinShaders.h"

namespace {

// Each output keeps what the room let through of what lies beneath in its alpha
// (cleared to 1), so laying it over the frame is colour + beneath x alpha: what
// blending each room fragment straight into the frame gives.
const char* const kRoomLayerFragmentShader = R"(#version 330 core
in vec2 TexCoords;
layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D sceneLayer;
uniform sampler2D brightLayer;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    color = texelFetch(sceneLayer, texel, 0);
    BrightColor = texelFetch(brightLayer, texel, 0);
}
)";

struct BlendState {
    GLint srcRgb = GL_SRC_ALPHA, dstRgb = GL_ONE_MINUS_SRC_ALPHA, srcAlpha = GL_ONE, dstAlpha = GL_ONE_MINUS_SRC_ALPHA;
    static BlendState Current() {
        BlendState s;
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.srcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.dstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.srcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &s.dstAlpha);
        return s;
    }
    void Apply() const {
        GL_CHECK(glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb),
                                     static_cast<GLenum>(srcAlpha), static_cast<GLenum>(dstAlpha)));
    }
};

}  // namespace

TerminalRoomCache::TerminalRoomCache() = default;

TerminalRoomCache::~TerminalRoomCache() = default;

bool TerminalRoomCache::MakeTarget(int width, int height) {
    Release();
    GL_CHECK(glGenFramebuffers(1, &m_Framebuffer));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer));
    GL_CHECK(glGenTextures(2, m_Colour));
    for (int i = 0; i < 2; ++i) {
        GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_Colour[i]));
        GL_CHECK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, m_Colour[i], 0));
    }
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, 0));
    // The room's own depth test against the screens needs a depth buffer.
    GL_CHECK(glGenRenderbuffers(1, &m_Depth));
    GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, m_Depth));
    GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height));
    GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth));
    const GLenum pair[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    GL_CHECK(glDrawBuffers(2, pair));
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Logger::Get() << "terminal room: its still target is not complete; the room is drawn each frame\n";
        Release();
        return false;
    }
    m_Width = width;
    m_Height = height;
    return true;
}

void TerminalRoomCache::Release() {
    if (m_Framebuffer) GL_CHECK(glDeleteFramebuffers(1, &m_Framebuffer));
    if (m_Colour[0]) GL_CHECK(glDeleteTextures(2, m_Colour));
    if (m_Depth) GL_CHECK(glDeleteRenderbuffers(1, &m_Depth));
    m_Framebuffer = 0;
    m_Colour[0] = m_Colour[1] = 0;
    m_Depth = 0;
    m_Width = m_Height = 0;
    m_Stale.store(true, std::memory_order_relaxed);
}

bool TerminalRoomCache::Draw(const Key& key, int width, int height, GLuint quadVao,
                             const std::function<void()>& screensDepth, const std::function<void()>& room) {
    if (!m_Enabled || width <= 0 || height <= 0 || quadVao == 0) return false;
    if (!m_Shader) {
        m_Shader = std::make_unique<Shader>();
        m_Shader->Init("terminal room layer", kQuadVertexShader, kRoomLayerFragmentShader);
    }
    if (!m_Shader->m_ShaderProgram) return false;

    GLint frame = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frame);
    const BlendState blend = BlendState::Current();
    if ((width != m_Width || height != m_Height || !m_Framebuffer) && !MakeTarget(width, height)) {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame)));
        return false;
    }
    if (m_Stale.exchange(false, std::memory_order_relaxed) || key != m_Key) {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer));
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        GL_CHECK(glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE));
        screensDepth();
        GL_CHECK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
        // Colour blends as in the frame; alpha keeps what still shows through.
        GL_CHECK(glBlendFuncSeparate(static_cast<GLenum>(blend.srcRgb), static_cast<GLenum>(blend.dstRgb), GL_ZERO,
                                     GL_ONE_MINUS_SRC_ALPHA));
        room();
        blend.Apply();
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 0.0f));
        m_Key = key;
        ++m_Builds;
    }

    // The frame's depth keeps only the screens': nothing after the room reads
    // depth (grain and vignette draw without it, the next frame clears it), and
    // copying it would cost another full-window pass.
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame)));

    GL_CHECK(glDisable(GL_DEPTH_TEST));
    GL_CHECK(glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE));
    m_Shader->Bind();
    m_Shader->SetInt("sceneLayer", 0);
    m_Shader->SetInt("brightLayer", 1);
    GL_CHECK(glActiveTexture(GL_TEXTURE1));
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_Colour[1]));
    GL_CHECK(glActiveTexture(GL_TEXTURE0));
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, m_Colour[0]));
    GL_CHECK(glBindVertexArray(quadVao));
    GL_CHECK(glDrawArrays(GL_TRIANGLES, 0, 6));
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glActiveTexture(GL_TEXTURE1));
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, 0));
    GL_CHECK(glActiveTexture(GL_TEXTURE0));
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, 0));
    Shader::Unbind();
    blend.Apply();
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    return true;
}
