// The GPU side of a model: its buffers and the lit draw. Render thread only.
#include <cstddef>

#include "core/Game.h"
#include "core/LoopWatchdog.h"
#include "graphics/GlCheck.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"
#include "graphics/ViewTransform.h"

// __LINE__ is expanded where the macro is used, not here, so each SetState in InitGl passes a
// label with its own line.
#define MODEL_INITGL_LABEL "Model " KORVANE_STR(__LINE__) " Model::InitGl"

// Draw calls this when m_VAO is -1. The new names replace the fields without deleting old ones, so
// it must run only while both are -1, as at the start and after ReleaseGpu.
void Model::InitGl() {
    StateStack state(g_RenderThreadWatchdog, MODEL_INITGL_LABEL);
    // Without vertices the buffers stay unmade and the next draw tries again.
    if (m_Data.empty()) return;
    GLuint vao = 0, vbo = 0;
    g_RenderThreadWatchdog.SetState(MODEL_INITGL_LABEL);
    GL_CHECK(glGenVertexArrays(1, &vao));
    GL_CHECK(glGenBuffers(1, &vbo));
    m_VAO = static_cast<int>(vao);
    m_VBO = static_cast<int>(vbo);
    // The vertex array has to be bound first: each glVertexAttribPointer below stores in it the
    // layout together with the buffer then bound to GL_ARRAY_BUFFER. Draw can then bind the array
    // alone.
    GL_CHECK(glBindVertexArray(vao));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
    // An animated model's buffer is refilled every frame, from time 0 at first.
    GLenum usage = GL_STATIC_DRAW;
    if (!m_Frames.empty()) {
        g_RenderThreadWatchdog.SetState(MODEL_INITGL_LABEL);
        // Has to come before glBufferData, which sends whatever m_Data holds. The upload flag is
        // false because the new buffer has no storage yet and is filled just below.
        SetAnimationTime(0.0f, false);
        usage = GL_DYNAMIC_DRAW;
    }
    g_RenderThreadWatchdog.SetState(MODEL_INITGL_LABEL);
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size() * sizeof(Data)), m_Data.data(), usage));
    g_RenderThreadWatchdog.SetState(MODEL_INITGL_LABEL);
    // The locations do not follow the order of the fields: position is 0, color 1, uv 2 and normal
    // 3, and a shader must declare them so. In the 48 bytes of a vertex, position starts at byte
    // 0, normal at 12, uv at 24 and color at 32. The component counts must be changed by hand if a
    // field changes its type.
    GL_CHECK(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Data), (void*)offsetof(Data, position)));
    GL_CHECK(glEnableVertexAttribArray(0));
    GL_CHECK(glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Data), (void*)offsetof(Data, color)));
    GL_CHECK(glEnableVertexAttribArray(1));
    GL_CHECK(glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Data), (void*)offsetof(Data, uv)));
    GL_CHECK(glEnableVertexAttribArray(2));
    GL_CHECK(glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(Data), (void*)offsetof(Data, normal)));
    GL_CHECK(glEnableVertexAttribArray(3));
    g_RenderThreadWatchdog.SetState(MODEL_INITGL_LABEL);
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

// Without a buffer there is nothing to do, since InitGl sends m_Data at the first draw.
// glBufferData replaces the storage but keeps the name, so the vertex array stays valid when the
// number of vertices changes. Draw takes its count from m_Data, so after adding vertices call this
// before the next draw.
void Model::UpdateBuffer() {
    if (m_VBO == -1) return;
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_VBO)));
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size() * sizeof(Data)), m_Data.data(),
                          GL_DYNAMIC_DRAW));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

void Model::ReleaseGpu() {
    if (m_VAO != -1) {
        GLuint vao = static_cast<GLuint>(m_VAO);
        GL_CHECK(glDeleteVertexArrays(1, &vao));
    }
    if (m_VBO != -1) {
        GLuint vbo = static_cast<GLuint>(m_VBO);
        GL_CHECK(glDeleteBuffers(1, &vbo));
    }
    // The -1 in m_VAO is what makes the next Draw call InitGl, which refills from the m_Data kept
    // here; the -1 in m_VBO makes UpdateBuffer do nothing until then.
    m_VAO = -1;
    m_VBO = -1;
}

GLuint Model::TextureHandle(TextureKind kind) {
    // With a texture parent the search stays within the parent: if it has no such texture the
    // result is 0, even when this model holds one. The parent's own m_TextureParent is not
    // followed.
    Model* source = m_TextureParent ? m_TextureParent : this;
    Bitmap* override = nullptr;
    Bitmap* own = nullptr;
    switch (kind) {
        case TextureKind::Diffuse: override = source->m_DiffuseOverride; own = &source->m_DiffuseBitmap; break;
        case TextureKind::Normal: override = source->m_NormalOverride; own = &source->m_NormalBitmap; break;
        case TextureKind::Emissive: override = source->m_EmissiveOverride; own = &source->m_EmissiveBitmap; break;
        case TextureKind::Reflective:
            override = source->m_ReflectiveOverride;
            own = &source->m_ReflectiveBitmap;
            break;
    }
    // A texture that could not be made (name 0) counts as absent.
    if (override) {
        override->CreateTexture();
        if (override->m_Texture && override->m_Texture->getNativeHandle() != 0)
            return override->m_Texture->getNativeHandle();
    }
    // Also reached when an override exists but gave no name, so the own bitmap is the fallback for
    // it.
    own->CreateTexture();
    return own->m_Texture ? own->m_Texture->getNativeHandle() : 0;
}

GLuint Model::GetDiffuseTextureHandle() { return TextureHandle(TextureKind::Diffuse); }
GLuint Model::GetNormalTextureHandle() { return TextureHandle(TextureKind::Normal); }
GLuint Model::GetEmissiveTextureHandle() { return TextureHandle(TextureKind::Emissive); }

namespace {
// Binds a 2-D texture (or 0) on a unit and says so in its flag uniform. One
// instance per unit, so each unit has its own error-report budget: a texture
// failing on one unit every frame does not silence the others.
template <GLenum Unit>
void BindUnit(GLuint name, GLint flagLocation, bool setFilter, int filter) {
    // The unit is selected first because glBindTexture works on the active one. The uniform at the
    // end goes to the program in use, so Draw must call glUseProgram before this.
    GL_CHECK(glActiveTexture( Unit ));
    GL_CHECK(glBindTexture( GL_TEXTURE_2D, name ));
    // These settings belong to the texture object and not to the unit, so they are set again at
    // each draw in case another model sharing the texture chose a different filter. With name 0
    // they would change the default texture. Repeat wrapping makes a coordinate of 1.25 sample at
    // 0.25.
    if (name != 0) {
        if (setFilter) {
            GL_CHECK(glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ));
            GL_CHECK(glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ));
        }
        GL_CHECK(glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT ));
        GL_CHECK(glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT ));
    }
    GL_CHECK(glUniform1i( flagLocation, name != 0 ? 1 : 0 ));
}
}  // namespace

void Model::Draw(int textureHandle, const float* color, int specularTextureHandle, int normalTextureHandle, float alpha,
                 int emissiveTextureHandle, float gamma, float saturation, float contrast) {
    if (m_Data.empty()) return;
    if (m_VAO == -1) InitGl();
    if (m_VAO == -1) return;
    Game* game = Game::Get();

    const GLuint ownDiffuse = GetDiffuseTextureHandle();
    // The caller's name wins here: with an own texture 7, an argument of 12 binds 12 and an
    // argument of 0 binds 7. For normal and emissive below, 7 would win over 12.
    const GLuint diffuse = (ownDiffuse != 0 && textureHandle < 1) ? ownDiffuse : static_cast<GLuint>(textureHandle);
    const GLuint ownNormal = GetNormalTextureHandle();
    const GLuint normal = ownNormal != 0 ? ownNormal : static_cast<GLuint>(normalTextureHandle);
    const GLuint ownEmissive = GetEmissiveTextureHandle();
    const GLuint emissive = ownEmissive != 0 ? ownEmissive : static_cast<GLuint>(emissiveTextureHandle);
    const GLuint reflective = TextureHandle(TextureKind::Reflective);
    const GLuint specular = static_cast<GLuint>(specularTextureHandle);

    Shader* shader = m_Shader ? m_Shader : (game ? game->m_StandardShader.get() : nullptr);
    // A Game is needed even when the model has its own shader, because the matrices, the cube map
    // and m_EdgyDarkness come from it.
    if (!shader || !game) return;
    GL_CHECK(glUseProgram( shader->m_ShaderProgram ));

    ViewTransform& view = game->m_ViewTransform;
    if (m_Billboard) {
        // Local +Z towards the eye, +Y as near world +Y as it can be.
        const math::Quat facing = math::LookRotation(view.m_EyePosition - view.m_Position, math::Vec3(0.0f, 1.0f, 0.0f));
        // Has to precede the matrix uploads, which read view.m_ModelMatrix. It writes to the
        // Game's shared ViewTransform, so the turned matrix is still there after this draw.
        view.SetModelMatrix(view.m_Position, facing, math::Vec3(1.0f));
    }

    GL_CHECK(glUniformMatrix4fv( shader->m_ProjectionMatrixLocation, 1, GL_FALSE, &view.m_ProjectionMatrix[0][0] ));
    GL_CHECK(glUniformMatrix4fv( shader->m_ViewMatrixLocation, 1, GL_FALSE, &view.m_ViewMatrix[0][0] ));
    GL_CHECK(glUniformMatrix4fv( shader->m_ModelMatrixLocation, 1, GL_FALSE, &view.m_ModelMatrix[0][0] ));
    GL_CHECK(glUniform1f( shader->m_AlphaLocation, alpha ));
    GL_CHECK(glUniform1f( shader->m_EdgyDarknessLocation, game->m_EdgyDarkness ));
    GL_CHECK(glUniform1f( shader->m_GammaLocation, gamma ));
    GL_CHECK(glUniform1f( shader->m_SaturationLocation, saturation ));
    GL_CHECK(glUniform1f( shader->m_ContrastLocation, contrast ));

    // The units are fixed: 0 diffuse, 1 specular, 2 normal, 3 emissive, 4 cube map, 5 reflective.
    // Draw sets no sampler uniforms, so the shader's samplers must already point to these units.
    BindUnit<GL_TEXTURE0>(diffuse, shader->m_HaveDiffuseTextureLocation, true, m_GLTextureFiltering);
    BindUnit<GL_TEXTURE1>(specular, shader->m_HaveSpecularTextureLocation, false, 0);
    // The strength stands in for a missing map, so it is sent only when the flag above is 0. The
    // reflective strength below follows the same rule.
    if (specular == 0) GL_CHECK(glUniform1f( shader->m_DefaultSpecularStrengthLocation, GetDefaultSpecularStrength() ));
    GL_CHECK(glUniform2fv( shader->m_UVOffsetLocation, 1, &m_UVOffset.x ));
    BindUnit<GL_TEXTURE2>(normal, shader->m_HaveNormalTextureLocation, true, m_GLTextureFiltering);
    BindUnit<GL_TEXTURE3>(emissive, shader->m_HaveEmissiveTextureLocation, false, 0);
    GL_CHECK(glActiveTexture( GL_TEXTURE4 ));
    GL_CHECK(glBindTexture( GL_TEXTURE_CUBE_MAP, game->m_ScreenStuff.m_CubeMapTextureID[game->UseSecondCubeMap() ? 1 : 0] ));
    BindUnit<GL_TEXTURE5>(reflective, shader->m_HaveReflectiveTextureLocation, false, 0);
    if (reflective == 0)
        GL_CHECK(glUniform1f( shader->m_DefaultReflectiveStrengthLocation, GetDefaultReflectiveStrength() ));

    if (color) {
        GL_CHECK(glUniform1i( shader->m_ReplaceColorEnabledLocation, m_ReplaceColorBehavior ));
        GL_CHECK(glUniform4fv( shader->m_ReplaceColorLocation, 1, color ));
    } else {
        // Has to be sent even without a colour: uniforms persist in the program, so the switch
        // from an earlier coloured draw would still hold.
        GL_CHECK(glUniform1i( shader->m_ReplaceColorEnabledLocation, ReplaceColorBehavior_None ));
    }

    GL_CHECK(glBindVertexArray( static_cast<GLuint>(m_VAO) ));
    // The count is in vertices: 36 of them with draw type 4 give 12 triangles.
    GL_CHECK(glDrawArrays( static_cast<GLenum>(m_DrawType), 0, static_cast<GLsizei>(m_Data.size()) ));
    GL_CHECK(glBindVertexArray( 0 ));
    GL_CHECK(glUseProgram( 0 ));
    // Leaves unit 0 active, so later code that binds a texture without choosing a unit does not
    // replace one on units 1 to 5.
    GL_CHECK(glActiveTexture( GL_TEXTURE0 ));
}
