/*
 * Draws a ribbon of vertices in one call, with uniforms that tell the shader the current song time
 * and the visible window. The constructor registers the object and the destructor unregisters it.
 * The vertices must be in m_Data before Draw, which creates the vertex array on first use, sets
 * the program, uniforms and texture, and leaves no program or vertex array bound.
 */
#include "graphics/ZigZagModel.h"

#include "core/Game.h"
#include "graphics/Shader.h"
#include "graphics/ViewTransform.h"

ZigZagModel::ZigZagModel() { Register(); }

ZigZagModel::~ZigZagModel() { Unregister(); }

void ZigZagModel::InitGl() {
    if (m_Data.empty()) return;
    // Each entry is location, float count and byte offset, matching ZigZagModelData: position at
    // 0, texture coordinates at 12, frame at 20, alpha at 24. A change to the struct must be
    // repeated here.
    CreateVertexArray(m_DynamicBuffer ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW, {{0, 3, 0}, {1, 2, 12}, {2, 1, 20}, {3, 1, 24}});
}

void ZigZagModel::UpdateBuffer() {
    RefillVertexBuffer();
}

void ZigZagModel::Draw(int diffuseTextureHandle, float showFrame, float songtimeFrames, float alpha,
                       const float* color, float suddenFrames, const float* replaceColor) {
    if (m_Data.empty()) return;
    if (m_VAO == -1) InitGl();
    Game* game = Game::Get();
    Shader* shader = m_Shader ? m_Shader : (game ? game->m_StandardShader.get() : nullptr);
    const GLuint program = shader ? shader->m_ShaderProgram : 0;
    GL_CHECK(glUseProgram( program ));
    // Looking names up at each draw keeps them right after the program is rebuilt. A name the
    // shader lacks gives -1, which glUniform ignores.
    GL_CHECK(glUniform1f( glGetUniformLocation(program, "hyperEndFrame"), showFrame ));
    GL_CHECK(glUniform1f( glGetUniformLocation(program, "allalpha"), alpha ));
    GL_CHECK(glUniform1f( glGetUniformLocation(program, "songtimeFrames"), songtimeFrames ));
    GL_CHECK(glUniform1f( glGetUniformLocation(program, "suddenFrames"), suddenFrames ));
    // Uniforms keep their values between draws, so the flag is sent even for a null colour, to
    // switch off the one of an earlier ribbon.
    GL_CHECK(glUniform1i( glGetUniformLocation(program, "useColor"), color ? 1 : 0 ));
    if (color) GL_CHECK(glUniform4fv( glGetUniformLocation(program, "color"), 1, color ));
    GL_CHECK(glUniform1i( glGetUniformLocation(program, "useReplaceColor"), replaceColor ? 1 : 0 ));
    if (replaceColor) GL_CHECK(glUniform4fv( glGetUniformLocation(program, "replaceColor"), 1, replaceColor ));
    if (game && shader) {
        const ViewTransform& view = game->m_ViewTransform;
        GL_CHECK(glUniformMatrix4fv( shader->m_ProjectionMatrixLocation, 1, GL_FALSE, &view.m_ProjectionMatrix[0][0] ));
        GL_CHECK(glUniformMatrix4fv( shader->m_ViewMatrixLocation, 1, GL_FALSE, &view.m_ViewMatrix[0][0] ));
        GL_CHECK(glUniformMatrix4fv( shader->m_ModelMatrixLocation, 1, GL_FALSE, &view.m_ModelMatrix[0][0] ));
    }
    if (diffuseTextureHandle != -1) {
        GL_CHECK(glActiveTexture( GL_TEXTURE0 ));
        GL_CHECK(glBindTexture( GL_TEXTURE_2D, static_cast<GLuint>(diffuseTextureHandle) ));
        // Handle 0 only unbinds, so there is no texture to set up. Repeat wrapping lets
        // coordinates run past 1: 2.25 samples like 0.25.
        if (diffuseTextureHandle != 0) {
            GL_CHECK(glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT ));
            GL_CHECK(glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT ));
        }
    }
    GL_CHECK(glBindVertexArray( static_cast<GLuint>(m_VAO) ));
    // The count comes from m_Data, not from the buffer, so call UpdateBuffer after a refill and
    // before drawing.
    GL_CHECK(glDrawArrays( static_cast<GLenum>(m_DrawType), 0, static_cast<GLsizei>(m_Data.size()) ));
    GL_CHECK(glBindVertexArray( 0 ));
    GL_CHECK(glUseProgram( 0 ));
}
