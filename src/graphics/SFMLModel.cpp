/*
 * Turns SFML vertices into GL vertex data and draws them with the cheapest 2-D program that gives
 * the right picture. SetVertices converts the list, notes whether it has a single colour and
 * creates or refills the buffer. Draw reads that note, m_OneColour, together with its own
 * arguments to choose a program. It then sets the uniforms, draws the list and unbinds the program
 * and the vertex array.
 */
#include "graphics/SFMLModel.h"

#include <cstddef>

#include "core/Game.h"
#include "graphics/SFMLModelShader.h"

SFMLModel::SFMLModel() { Register(); }

SFMLModel::~SFMLModel() { Unregister(); }

void SFMLModel::SetVertices(const sf::Vertex* vertices, int count) {
    // A negative count is taken as 0, and an empty list leaves m_OneColour true because the loop
    // never runs.
    m_Data.resize(static_cast<size_t>(count > 0 ? count : 0));
    m_OneColour = true;
    for (size_t i = 0; i < m_Data.size(); ++i) {
        const sf::Vertex& in = vertices[i];
        m_OneColour = m_OneColour && in.color == vertices[0].color;
        // Colour bytes become 0..1 (255 gives 1.0), and z stays 0 because the vertices are flat.
        m_Data[i] = {in.position.x, in.position.y, 0.0f,
                     in.color.r / 255.0f, in.color.g / 255.0f, in.color.b / 255.0f, in.color.a / 255.0f,
                     in.texCoords.x, in.texCoords.y};
    }
    // A new buffer is filled as it is made; only an existing one is refilled.
    if (m_VAO == -1)
        InitGl();
    else
        RefillVertexBuffer();
}

// Each triple is attribute location, float count and byte offset: three position floats take 12
// bytes and four colour floats 16, so the texture coordinates start at 28. The locations must
// match the layout lines of the vertex shaders.
void SFMLModel::InitGl() {
    if (m_Data.empty()) return;
    CreateVertexArray(GL_DYNAMIC_DRAW, {{0, 3, 0}, {1, 4, 12}, {2, 2, 28}});
}

void SFMLModel::Draw(int textureHandle, const float* transform, GLenum primitive, bool useVertexColor,
                     float textureWidth, float textureHeight, float alpha, bool doBloom,
                     SFMLModelShader* shader, const glm::vec4* replaceColor) {
    if (m_Data.empty()) return;
    if (m_VAO == -1) InitGl();
    Game* game = Game::Get();
    if (!shader && game) {
        // A program that failed to build has id 0; the choice then falls through to a more general
        // one.
        const auto built = [](const std::unique_ptr<SFMLModelShader>& program) {
            return program && program->m_ShaderProgram != 0;
        };
        // The reduced programs have no bloom, replacement colour or texture colour, so a draw that
        // needs one of these takes the full program.
        const bool plain = useVertexColor && !doBloom && !replaceColor;
        const bool textured = textureHandle != -1;
        // The flat programs take a triangle's colour from one vertex, which is right only when the
        // whole list shares it.
        if (plain && m_OneColour && textured && built(game->m_SFMLTintedShader))
            shader = game->m_SFMLTintedShader.get();
        else if (plain && m_OneColour && !textured && built(game->m_SFMLOneColourShader))
            shader = game->m_SFMLOneColourShader.get();
        else if (plain && !textured && built(game->m_SFMLFlatShader))
            shader = game->m_SFMLFlatShader.get();
        else
            shader = game->m_SFMLModelShader.get();
    }
    GLuint program = shader ? shader->m_ShaderProgram : 0;
    // A uniform that the chosen program lacks has location -1, which glUniform ignores, so the
    // same calls serve the full and the reduced programs.
    GLint windowSizeLocation = shader ? shader->screenSizeLocation : -1;
    GLint transformLocation = shader ? shader->transformLocation : -1;
    GLint useVertexColorLocation = shader ? shader->useVertexColorLocation : -1;
    GLint textureSizeLocation = shader ? shader->textureSizeLocation : -1;
    GLint alphaLocation = shader ? shader->alphaLocation : -1;
    GLint doBloomLocation = shader ? shader->doBloomLocation : -1;
    GLint replaceColorEnabledLocation = shader ? shader->replaceColorEnabledLocation : -1;
    GLint replaceColorLocation = shader ? shader->replaceColorLocation : -1;
    float windowWidth = game ? static_cast<float>(game->m_windowWidth.load()) : 0.0f;
    float windowHeight = game ? static_cast<float>(game->m_windowHeight.load()) : 0.0f;

    GL_CHECK(glUseProgram( program ));
    GL_CHECK(glUniform2f( windowSizeLocation, windowWidth, windowHeight ));
    GL_CHECK(glUniformMatrix4fv( transformLocation, 1, GL_FALSE, transform ));
    GL_CHECK(glUniform1i( useVertexColorLocation, useVertexColor ? 1 : 0 ));
    GL_CHECK(glUniform2f( textureSizeLocation, textureWidth, textureHeight ));
    GL_CHECK(glUniform1f( alphaLocation, alpha ));
    GL_CHECK(glUniform1i( doBloomLocation, doBloom ? 1 : 0 ));
    GL_CHECK(glUniform1i( replaceColorEnabledLocation, replaceColor ? 1 : 0 ));
    if (replaceColor) GL_CHECK(glUniform4fv( replaceColorLocation, 1, &replaceColor->x ));
    GL_CHECK(glActiveTexture( GL_TEXTURE0 ));
    GL_CHECK(glBindTexture( GL_TEXTURE_2D, textureHandle == -1 ? 0u : static_cast<GLuint>(textureHandle) ));
    GL_CHECK(glBindVertexArray( static_cast<GLuint>(m_VAO) ));
    GL_CHECK(glDrawArrays( primitive, 0, static_cast<GLsizei>(m_Data.size()) ));
    GL_CHECK(glBindVertexArray( 0 ));
    GL_CHECK(glUseProgram( 0 ));
    GL_CHECK(glActiveTexture( GL_TEXTURE0 ));
}
