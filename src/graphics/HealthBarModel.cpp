/*
 * Draws a HUD bar whose filled part is chosen by window pixel column. InitFromModel copies the
 * texture coordinates once, ComputeFit then rewrites the positions and records the bar's leftmost
 * and rightmost pixel, and Draw turns the requested fractions into pixel limits for the shader.
 * InitFromModel has to come before fitting, since fitting only fills vertices that already exist,
 * and fitting before drawing, since Draw reads the recorded pixel range.
 */
#include "graphics/HealthBarModel.h"

#include <algorithm>
#include <cfloat>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"
#include "graphics/ViewTransform.h"
#include "render/RaceFrame.h"

HealthBarModel::HealthBarModel() { Register(); }

HealthBarModel::~HealthBarModel() { Unregister(); }

void HealthBarModel::InitGl() {
    if (m_Data.empty()) return;
    // Attribute 0 is the three position floats at byte 0; attribute 1 is the two texture floats,
    // which start at byte 12 after them. Both must follow the layout of HealthBarModelData.
    CreateVertexArray(m_DynamicBuffer ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW, {{0, 3, 0}, {1, 2, 12}});
}

void HealthBarModel::Draw(float minimum, float maximum, const glm::vec4& colour, float alpha) {
    if (m_Data.empty()) return;
    if (m_VAO == -1) InitGl();
    // Mirroring also swaps the ends, so minimum stays the smaller: 0 to 0.3 becomes 0.7 to 1.
    if (m_Reversed) {
        float lower = 1.0f - maximum;
        float upper = 1.0f - minimum;
        minimum = lower;
        maximum = upper;
    }
    minimum = std::clamp(minimum, 0.0f, 1.0f);
    maximum = std::clamp(maximum, 0.0f, 1.0f);
    // With a bar from pixel 100 to 300, a fraction of 0.25 gives 100 + 200 x 0.25 = 150.
    float minimumPixel = m_MinScreenX + (m_MaxScreenX - m_MinScreenX) * minimum;
    float maximumPixel = m_MinScreenX + (m_MaxScreenX - m_MinScreenX) * maximum;

    Game* game = Game::Get();
    glm::vec4 drawColour = colour;
    if (game && RelaxedLoad(game->m_Bloom)) {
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

void HealthBarModel::InitFromModel(const Model& source) {
    m_DynamicBuffer = true;
    m_DrawType = GL_TRIANGLES;
    Game* game = Game::Get();
    m_Shader = game ? game->m_HealthBarShader.get() : nullptr;
    m_Data.clear();
    m_Data.reserve(source.m_Data.size());
    // Positions are placeholders until ComputeFit runs; the texture coordinates are not touched
    // again.
    for (const Model::Data& vertex : source.m_Data) m_Data.push_back({0.0f, 0.0f, 1.0f, vertex.uv.x, vertex.uv.y});
    ReleaseGpu();
    InitGl();
}

void HealthBarModel::ComputeFit(int player, const Model& source, const math::Vec3 (&edge)[20],
                                const math::Vec3& position, const math::Vec3& forward, const math::Vec3& right,
                                const ViewTransform& view, float width, float height, bool split, float edgeOffset) {
    m_MinScreenX = FLT_MAX;
    m_MaxScreenX = -FLT_MAX;
    const float w = split ? width / 2.0f : width;
    const size_t count = std::min(m_Data.size(), source.m_Data.size());
    for (size_t i = 0; i < count; ++i) {
        const math::Vec3& local = source.m_Data[i].position;
        // Larger local z lies nearer the rig: without an offset, z 0 is 2.8 ahead and z 1 is 0.55
        // ahead.
        const float distance = 2.8f - local.z * 2.25f + edgeOffset;
        const math::Vec3 p = IntersectChainWithPlane(edge, position + forward * distance, forward);
        math::Vec3 s0(0.0f), s1(0.0f);
        view.WorldToScreen(p, s0, true);
        view.WorldToScreen(p + right, s1, true);
        // The projected length of one right vector at this depth, so the bar thins with distance
        // as the track does.
        const float v = glm::length(math::Vec2(s1.x - s0.x, s1.y - s0.y));
        // w / height turns a horizontal clip-space length into the vertical one covering as many
        // pixels. For a 1920 by 1080 view and v = 0.1, a is about 0.356. A zero height gives a
        // flat bar instead of a division by zero.
        const float a = height > 0.0f ? w / height * 2.0f * v : 0.0f;
        HealthBarModelData& out = m_Data[i];
        out.x = s0.x;
        out.y = s0.y + a * 0.2f + a * local.y;
        out.z = 1.0f;
        // Maps clip x from -1..1 to 0..w, then moves player 1 into the right half. In a split 1920
        // window w is 960, so x = 0 is pixel 480 for player 0 and 1440 for player 1.
        float pixelX = (s0.x + 1.0f) * 0.5f * w;
        if (player == 1) pixelX += w;
        m_MinScreenX = std::min(m_MinScreenX, pixelX);
        m_MaxScreenX = std::max(m_MaxScreenX, pixelX);
    }
}

void HealthBarModel::FitToTrackEdge(int player, const Model& source, const math::Vec3 (&edge)[20],
                                    const math::Vec3& position, const math::Vec3& forward, const math::Vec3& right) {
    Game* game = Game::Get();
    if (!game) return;
    ComputeFit(player, source, edge, position, forward, right, game->m_ViewTransform,
               static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed)),
               static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed)),
               game->m_HalfWidthViewport.load(std::memory_order_relaxed), game->m_TrackEdgeHudOffset);
    if (m_VBO != -1 && !m_Data.empty()) {
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_VBO)));
        GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size() * sizeof(HealthBarModelData)),
                              m_Data.data(), GL_DYNAMIC_DRAW));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    }
}
