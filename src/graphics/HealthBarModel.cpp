#include "graphics/HealthBarModel.h"

#include <algorithm>

#include "core/Game.h"
#include "graphics/Shader.h"

HealthBarModel::HealthBarModel() { Register(); }

HealthBarModel::~HealthBarModel() { Unregister(); }

void HealthBarModel::InitGl() {
    if (m_Data.empty()) return;
    CreateVertexArray(m_DynamicBuffer ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW, {{0, 3, 0}, {1, 2, 12}});
}

void HealthBarModel::Draw(float minimum, float maximum, const glm::vec4& colour, float alpha) {
    if (m_Data.empty()) return;
    if (m_VAO == -1) InitGl();
    if (m_Reversed) {
        float lower = 1.0f - maximum;
        float upper = 1.0f - minimum;
        minimum = lower;
        maximum = upper;
    }
    minimum = std::clamp(minimum, 0.0f, 1.0f);
    maximum = std::clamp(maximum, 0.0f, 1.0f);
    float minimumPixel = m_MinScreenX + (m_MaxScreenX - m_MinScreenX) * minimum;
    float maximumPixel = m_MinScreenX + (m_MaxScreenX - m_MinScreenX) * maximum;

    Game* game = Game::Get();
    glm::vec4 drawColour = colour;
    if (game && game->m_Bloom) {
        drawColour.r *= 0.8f;
        drawColour.g *= 0.8f;
        drawColour.b *= 0.8f;
    }
    Shader* shader = m_Shader ? m_Shader : (game ? game->m_StandardShader.get() : nullptr);
    GLuint program = shader ? shader->m_ShaderProgram : 0;

    GL_CHECK(glUseProgram( program ));
    GLint minLocation = glGetUniformLocation(program, "minHealthPc");
    GLint maxLocation = glGetUniformLocation(program, "maxHealthPc");
    GLint colourLocation = glGetUniformLocation(program, "replaceColor");
    GLint alphaLocation = glGetUniformLocation(program, "alpha");
    GL_CHECK(glUniform1f( minLocation, minimumPixel ));
    GL_CHECK(glUniform1f( maxLocation, maximumPixel ));
    GL_CHECK(glUniform4fv( colourLocation, 1, &drawColour.x ));
    GL_CHECK(glUniform1f( alphaLocation, alpha ));
    GL_CHECK(glBindVertexArray( static_cast<GLuint>(m_VAO) ));
    GL_CHECK(glDrawArrays( static_cast<GLenum>(m_DrawType), 0, static_cast<GLsizei>(m_Data.size()) ));
    GL_CHECK(glBindVertexArray( 0 ));
    GL_CHECK(glUseProgram( 0 ));
    GL_CHECK(glActiveTexture( GL_TEXTURE0 ));
}
