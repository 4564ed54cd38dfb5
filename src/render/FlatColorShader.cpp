/*
 * Draws flat-coloured triangles and lines through one GL program, either shape by shape or as a
 * batch. The single-shape calls use the colour and model matrix already stored in the program's
 * uniforms, so SetColor has to come before them. Those values outlast the unbinding at the end of
 * a draw, because uniforms belong to the program object. DrawItems sets both itself and uploads
 * all its shapes together. m_Vertices is scratch space shared by the marker and batch paths, and
 * nothing here writes the world transform uniform.
 */
#include "render/FlatColorShader.h"

#include <GL/glew.h>

#include <glm/gtc/matrix_transform.hpp>

#include "graphics/GlCheck.h"

namespace {

// One buffer and array per draw, deleted straight after.
void DrawFlat(GLuint program, const float* data, size_t floats, GLenum mode) {
    // Expects `floats` to be a multiple of three: 72 floats become 24 vertices.
    GLuint vao = 0, vbo = 0;
    GL_CHECK(glGenVertexArrays(1, &vao));
    GL_CHECK(glBindVertexArray(vao));
    GL_CHECK(glGenBuffers(1, &vbo));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), data, GL_STATIC_DRAW));
    GL_CHECK(glEnableVertexAttribArray(0));
    GL_CHECK(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr));
    GL_CHECK(glUseProgram(program));
    GL_CHECK(glDrawArrays(mode, 0, static_cast<GLsizei>(floats / 3)));
    GL_CHECK(glUseProgram(0));
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GL_CHECK(glDeleteBuffers(1, &vbo));
    GL_CHECK(glDeleteVertexArrays(1, &vao));
}

}  // namespace

void FlatColorShader::AddVertex(float x, float y, float z) {
    m_Vertices.push_back(x);
    m_Vertices.push_back(y);
    m_Vertices.push_back(z);
}

void FlatColorShader::SetColor(float r, float g, float b, float a) const {
    GL_CHECK(glUseProgram(m_Program));
    GL_CHECK(glUniform4f(m_DrawColorLocation, r, g, b, a));
}

void FlatColorShader::SetModelMatrix(const math::Mat4& model) const {
    GL_CHECK(glUseProgram(m_Program));
    GL_CHECK(glUniformMatrix4fv(m_ModelTransformLocation, 1, GL_FALSE, &model[0][0]));
}

// Four edges at p's y come first, then four at q's y, then the four that join them along y. The
// corners need no ordering, since swapping p and q gives the same box.
std::array<float, 72> FlatColorShader::WireBoxVertices(const math::Vec3& p, const math::Vec3& q) {
    const float px = p.x, py = p.y, pz = p.z, qx = q.x, qy = q.y, qz = q.z;
    return {px, py, pz, px, py, qz,  px, py, pz, qx, py, pz,  px, py, qz, qx, py, qz,  qx, py, pz, qx, py, qz,
            px, qy, pz, px, qy, qz,  px, qy, pz, qx, qy, pz,  px, qy, qz, qx, qy, qz,  qx, qy, pz, qx, qy, qz,
            px, py, pz, px, qy, pz,  qx, py, qz, qx, qy, qz,  px, py, qz, px, qy, qz,  qx, py, pz, qx, qy, pz};
}

void FlatColorShader::DrawWireBox(const math::Vec3& p, const math::Vec3& q) const {
    const std::array<float, 72> vertices = WireBoxVertices(p, q);
    DrawFlat(m_Program, vertices.data(), vertices.size(), GL_LINES);
}

// Works in two passes over the items: the first appends the vertices of boxes and lines, the
// second draws them with a running offset. Both passes must agree on order and vertex counts, or
// later shapes would read their neighbours' vertices.
void FlatColorShader::DrawItems(const std::vector<Item>& items) {
    if (items.empty()) return;
    // The marker's triangle once at the start; every marker moves it by its model matrix.
    m_Vertices.clear();
    AddVertex(-3.0f, -3.0f, 0.0f);
    AddVertex(-3.0f, 3.0f, 0.0f);
    AddVertex(3.0f, 3.0f, 0.0f);
    for (const Item& item : items) {
        if (item.kind == Item::Box) {
            const std::array<float, 72> box = WireBoxVertices(item.a, item.b);
            m_Vertices.insert(m_Vertices.end(), box.begin(), box.end());
        } else if (item.kind == Item::Line) {
            AddVertex(item.a.x, item.a.y, item.a.z);
            AddVertex(item.b.x, item.b.y, item.b.z);
        }
    }
    // Made per call, not kept: a vertex array belongs to one context, and the
    // window (with its context) can be made again.
    GLuint vao = 0, vbo = 0;
    GL_CHECK(glGenVertexArrays(1, &vao));
    GL_CHECK(glBindVertexArray(vao));
    GL_CHECK(glGenBuffers(1, &vbo));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Vertices.size() * sizeof(float)), m_Vertices.data(),
                          GL_STREAM_DRAW));
    GL_CHECK(glEnableVertexAttribArray(0));
    GL_CHECK(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr));
    GL_CHECK(glUseProgram(m_Program));
    // Boxes and lines are stored at their final positions, so they need the identity matrix; only
    // markers are moved.
    const math::Mat4 identity(1.0f);
    GL_CHECK(glUniformMatrix4fv(m_ModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
    bool moved = false;
    // Skips the marker triangle in vertices 0 to 2. For a box, a marker and a line, the box starts
    // at 3, the marker reuses 0, and the line starts at 3 + 24 = 27.
    GLint first = 3;
    for (const Item& item : items) {
        GL_CHECK(glUniform4f(m_DrawColorLocation, item.colour.r, item.colour.g, item.colour.b, item.colour.a));
        if (item.kind == Item::Marker) {
            const math::Mat4 model = glm::translate(identity, item.a);
            GL_CHECK(glUniformMatrix4fv(m_ModelTransformLocation, 1, GL_FALSE, &model[0][0]));
            GL_CHECK(glDrawArrays(GL_TRIANGLES, 0, 3));
            moved = true;
            continue;
        }
        // Restores the identity only after a marker, which saves a uniform upload between
        // consecutive boxes and lines.
        if (moved) {
            GL_CHECK(glUniformMatrix4fv(m_ModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
            moved = false;
        }
        const GLsizei count = item.kind == Item::Box ? 24 : 2;
        GL_CHECK(glDrawArrays(GL_LINES, first, count));
        first += count;
    }
    if (moved) GL_CHECK(glUniformMatrix4fv(m_ModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
    GL_CHECK(glUseProgram(0));
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GL_CHECK(glDeleteBuffers(1, &vbo));
    GL_CHECK(glDeleteVertexArrays(1, &vao));
    // Clearing keeps the vector's capacity, so later calls can fill it without allocating.
    m_Vertices.clear();
}

// The triangle is built around the origin and carried to p by the model matrix, in whatever colour
// was last set.
void FlatColorShader::DrawPointMarker(const math::Vec3& p) {
    m_Vertices.clear();
    SetModelMatrix(glm::translate(math::Mat4(1.0f), p));
    AddVertex(-3.0f, -3.0f, 0.0f);
    AddVertex(-3.0f, 3.0f, 0.0f);
    AddVertex(3.0f, 3.0f, 0.0f);
    DrawFlat(m_Program, m_Vertices.data(), m_Vertices.size(), GL_TRIANGLES);
    m_Vertices.clear();
    SetModelMatrix(math::Mat4(1.0f));
}
