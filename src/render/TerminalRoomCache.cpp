/*
 * Renders the room once into an off-screen layer and composites that layer over later frames with
 * a single quad. Both public draws go through Prepare, which rebuilds the layer when it is stale,
 * resized or keyed differently, and then Lay blends it over whatever framebuffer is bound.
 * DrawOnBlack keeps a second picture made from the layer plus the overlays, copies it into the
 * frame and redraws just the screens' rectangle. A layer rebuild therefore also voids that second
 * picture, and Release drops both together.
 */
#include "render/TerminalRoomCache.h"

#include <algorithm>
#include <vector>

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

// The blend factors in force, read back from GL so that a pass can set its own and then restore
// the caller's. Whether blending is enabled is not part of it: Lay relies on the caller having it
// on.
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

// A framebuffer, left bound, with two colour textures of this format on its first two outputs.
void MakeColourPair(GLuint& framebuffer, GLuint (&colour)[2], GLint internalFormat, GLenum format, int width,
                    int height) {
    GL_CHECK(glGenFramebuffers(1, &framebuffer));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    GL_CHECK(glGenTextures(2, colour));
    for (int i = 0; i < 2; ++i) {
        GL_CHECK(glBindTexture(GL_TEXTURE_2D, colour[i]));
        // The null pointer reserves storage with undefined contents, so a target has to be cleared
        // before its first use.
        GL_CHECK(glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr));
        // The default minification filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and could not be sampled.
        GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, colour[i], 0));
    }
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, 0));
}

}  // namespace

TerminalRoomCache::TerminalRoomCache() = default;

// Deletes no GL objects; Release does that and needs the GL context to be current.
TerminalRoomCache::~TerminalRoomCache() = default;

// Starts from Release, so a change of size drops the whole-picture target too and marks the layer
// stale. The size is recorded only on success: after a failure it stays 0 x 0 and the next Prepare
// tries again. The framebuffer binding is left changed, which Prepare puts right.
bool TerminalRoomCache::MakeTarget(int width, int height) {
    Release();
    MakeColourPair(m_Framebuffer, m_Colour, GL_RGBA8, GL_RGBA, width, height);
    // The room's own depth test against the screens needs a depth buffer; the
    // stencil marks where the screens are.
    GL_CHECK(glGenRenderbuffers(1, &m_Depth));
    GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, m_Depth));
    GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height));
    GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth));
    // A new framebuffer writes to its first attachment alone; without this the shader's
    // BrightColor output would be lost.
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

// Called by DrawOnBlack when the target is first needed. It has no depth buffer, as just the layer
// and the overlays are drawn into it. A failure deletes these objects alone, so the room layer
// stays usable for Draw.
bool TerminalRoomCache::MakeWholeTarget(int width, int height) {
    // As the scene target defines its outputs: a copy between them is a plain copy.
    MakeColourPair(m_WholeFramebuffer, m_Whole, GL_RGB, GL_RGB, width, height);
    const GLenum pair[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    GL_CHECK(glDrawBuffers(2, pair));
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Logger::Get() << "terminal room: its whole-picture target is not complete; the overlays are drawn each frame\n";
        GL_CHECK(glDeleteFramebuffers(1, &m_WholeFramebuffer));
        GL_CHECK(glDeleteTextures(2, m_Whole));
        m_WholeFramebuffer = 0;
        m_Whole[0] = m_Whole[1] = 0;
        return false;
    }
    return true;
}

// Zeroing the names makes a second call harmless and tells Prepare and DrawOnBlack to create the
// targets again.
void TerminalRoomCache::Release() {
    if (m_Framebuffer) GL_CHECK(glDeleteFramebuffers(1, &m_Framebuffer));
    if (m_Colour[0]) GL_CHECK(glDeleteTextures(2, m_Colour));
    if (m_Depth) GL_CHECK(glDeleteRenderbuffers(1, &m_Depth));
    if (m_WholeFramebuffer) GL_CHECK(glDeleteFramebuffers(1, &m_WholeFramebuffer));
    if (m_Whole[0]) GL_CHECK(glDeleteTextures(2, m_Whole));
    m_Framebuffer = 0;
    m_Colour[0] = m_Colour[1] = 0;
    m_Depth = 0;
    m_WholeFramebuffer = 0;
    m_Whole[0] = m_Whole[1] = 0;
    m_WholeValid = false;
    m_Width = m_Height = 0;
    m_Stale.store(true, std::memory_order_relaxed);
}

// Reads the stencil that Prepare filled and reduces it to one box around every marked pixel. It
// leaves the read framebuffer on the room target; Prepare rebinds the frame afterwards.
void TerminalRoomCache::FindScreenBounds() {
    std::vector<unsigned char> stencil(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height));
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows are packed without padding to match the vector: at a width of 1001 an alignment of 4
    // would write 1004 bytes a row, shifting the rows and running past the end.
    GL_CHECK(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CHECK(glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer));
    // Drops an error left by earlier calls, so that the one fetched below belongs to the read.
    glGetError();
    glReadPixels(0, 0, m_Width, m_Height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    const GLenum error = glGetError();
    GL_CHECK(glPixelStorei(GL_PACK_ALIGNMENT, alignment));
    if (error != GL_NO_ERROR) {
        // Not knowing where the screens are, the whole window stays live.
        Logger::Get() << "terminal room: the screens' stencil cannot be read (GL error " << error
                      << "); the whole window is drawn each frame\n";
        m_ScreenBounds[0] = m_ScreenBounds[1] = 0;
        m_ScreenBounds[2] = m_Width;
        m_ScreenBounds[3] = m_Height;
        return;
    }
    // The box starts inside out, so the first marked pixel sets all four sides, and right stays -1
    // when there is none.
    int left = m_Width, bottom = m_Height, right = -1, top = -1;
    for (int y = 0; y < m_Height; ++y) {
        const unsigned char* row = stencil.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
        for (int x = 0; x < m_Width; ++x) {
            if (!row[x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    // No screen pixel is visible: the empty box makes DrawOnBlack skip its live part.
    if (right < 0) {
        m_ScreenBounds[0] = m_ScreenBounds[1] = m_ScreenBounds[2] = m_ScreenBounds[3] = 0;
        return;
    }
    m_ScreenBounds[0] = left;
    m_ScreenBounds[1] = bottom;
    // Both edges are inclusive: columns 10 to 19 give 19 - 10 + 1 = 10 pixels.
    m_ScreenBounds[2] = right - left + 1;
    m_ScreenBounds[3] = top - bottom + 1;
}

// On success the layer matches the key and the caller's framebuffer is bound again. The depth test
// must be on at entry, since the room is hidden behind the screens by depth alone.
bool TerminalRoomCache::Prepare(const Key& key, int width, int height, const std::function<void()>& screensDepth,
                                const std::function<void()>& room) {
    // Created on first use, when a GL context exists. The object is kept even if its program
    // failed to build, so later calls return false without compiling again.
    if (!m_Shader) {
        m_Shader = std::make_unique<Shader>();
        m_Shader->Init("terminal room layer", kQuadVertexShader, kRoomLayerFragmentShader);
    }
    if (!m_Shader->m_ShaderProgram) return false;

    GLint frame = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frame);
    const BlendState blend = BlendState::Current();
    // The size is compared first, so MakeTarget runs only when the current target cannot serve.
    if ((width != m_Width || height != m_Height || !m_Framebuffer) && !MakeTarget(width, height)) {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame)));
        return false;
    }
    // The flag is taken before building: an Invalidate that arrives during the build sets it again
    // and the next call rebuilds.
    if (m_Stale.exchange(false, std::memory_order_relaxed) || key != m_Key) {
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer));
        // Alpha 1 means that everything beneath shows through, which stays true wherever the room
        // draws nothing.
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
        GL_CHECK(glClearStencil(0));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
        // The screens leave depth and stencil but no colour here, as their changing picture is
        // drawn into the frame itself.
        GL_CHECK(glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE));
        GL_CHECK(glEnable(GL_STENCIL_TEST));
        GL_CHECK(glStencilMask(0xFF));
        GL_CHECK(glStencilFunc(GL_ALWAYS, 1, 0xFF));
        // The mark is written only where the depth test passes too, so the stencil holds 1 at the
        // screens' pixels and 0 elsewhere.
        GL_CHECK(glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE));
        screensDepth();
        GL_CHECK(glDisable(GL_STENCIL_TEST));
        GL_CHECK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
        // Colour blends as in the frame; alpha keeps what still shows through.
        GL_CHECK(glBlendFuncSeparate(static_cast<GLenum>(blend.srcRgb), static_cast<GLenum>(blend.dstRgb), GL_ZERO,
                                     GL_ONE_MINUS_SRC_ALPHA));
        // Each fragment multiplies the stored alpha by one minus its own: from 1, a fragment of
        // 0.25 leaves 0.75 and a further one of 0.5 leaves 0.375.
        room();
        blend.Apply();
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 0.0f));
        FindScreenBounds();
        m_Key = key;
        // The whole picture was composed from the previous layer.
        m_WholeValid = false;
        ++m_Builds;
    }
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame)));
    return true;
}

// Needs a successful Prepare, which supplies the shader and textures, and blending enabled. It
// ends with the depth test on, whatever it was before, so a caller that wants it off has to switch
// it off again.
void TerminalRoomCache::Lay(GLuint quadVao) {
    const BlendState blend = BlendState::Current();
    // The quad must cover the window whatever depth the screens left; with the test off it writes
    // no depth either.
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    // The layer's colour was already weighted when the room was drawn, so it is added as it is:
    // layer 0.3 with alpha 0.25 over 0.8 gives 0.3 + 0.8 x 0.25 = 0.5. The destination's alpha is
    // kept.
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
}

// The caller draws the screens into the frame first; the layer then goes on top and lets them
// through where the room does not cover them.
bool TerminalRoomCache::Draw(const Key& key, int width, int height, GLuint quadVao,
                             const std::function<void()>& screensDepth, const std::function<void()>& room) {
    if (!m_Enabled || width <= 0 || height <= 0 || quadVao == 0) return false;
    if (!Prepare(key, width, height, screensDepth, room)) return false;
    // The frame's depth keeps only the screens': nothing after the room reads
    // depth (grain and vignette draw without it, the next frame clears it), and
    // copying it would cost another full-window pass.
    Lay(quadVao);
    return true;
}

bool TerminalRoomCache::DrawOnBlack(const Key& key, int width, int height, GLuint quadVao,
                                    const std::function<void()>& screens, const std::function<void()>& room,
                                    const std::function<void()>& overlays) {
    if (!m_Enabled || width <= 0 || height <= 0 || quadVao == 0) return false;
    if (!Prepare(key, width, height, screens, room)) return false;
    GLint frame = 0, reading = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frame);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // A scissor box left on would crop both the clears and the copies below.
    GL_CHECK(glDisable(GL_SCISSOR_TEST));
    GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    if (!m_WholeValid) {
        // Size needs no check here: MakeTarget releases this target whenever the window size
        // changes.
        if (!m_WholeFramebuffer && !MakeWholeTarget(width, height)) {
            GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame)));
            GL_CHECK(glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]));
            return false;
        }
        // What the frame holds outside the screens: the room over black, then the overlays.
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, m_WholeFramebuffer));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT));
        Lay(quadVao);
        // Lay has just switched the depth test on, and the overlays are drawn without it.
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        overlays();
        m_WholeValid = true;
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame)));
    }

    // One output at a time: a blit writes every draw buffer.
    GLint drawBuffers[2] = {GL_NONE, GL_NONE};
    // Draw buffers belong to the bound framebuffer, so they are read after the frame is bound
    // again.
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffers[0]);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffers[1]);
    // Changes the read side alone; the frame stays the copy's destination.
    GL_CHECK(glBindFramebuffer(GL_READ_FRAMEBUFFER, m_WholeFramebuffer));
    for (int i = 0; i < 2; ++i) {
        const GLenum output = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        GL_CHECK(glReadBuffer(output));
        GL_CHECK(glDrawBuffers(1, &output));
        GL_CHECK(glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    }
    const GLenum restore[2] = {static_cast<GLenum>(drawBuffers[0]), static_cast<GLenum>(drawBuffers[1])};
    GL_CHECK(glDrawBuffers(2, restore));
    GL_CHECK(glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading)));

    // The screens' part as the frame drawn in full has it: black beneath them.
    const int* b = m_ScreenBounds;
    // The copy already holds the room and overlays here. Clearing the box first keeps them from
    // being blended twice, and the scissor confines the redraw to it. The order matches a full
    // draw: screens, room, overlays.
    if (b[2] > 0 && b[3] > 0) {
        GL_CHECK(glEnable(GL_SCISSOR_TEST));
        // Scissor coordinates count from the bottom left, as do the stencil rows the box came
        // from.
        GL_CHECK(glScissor(b[0], b[1], b[2], b[3]));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT));
        GL_CHECK(glEnable(GL_DEPTH_TEST));
        screens();
        Lay(quadVao);
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        overlays();
        GL_CHECK(glDisable(GL_SCISSOR_TEST));
    }
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    GL_CHECK(glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]));
    return true;
}
