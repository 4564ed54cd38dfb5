/*
 * Adds a per-instance buffer to a mesh: InitGl wires it into the vertex array Model made,
 * ReleaseGpu deletes it at once, and the destructor merely queues it.
 */
#include "render/ParticleModel.h"

#include "graphics/GlCheck.h"
#include "graphics/GlDelete.h"

ParticleModel::~ParticleModel() {
    // The model's own names are queued by Model; the instance buffer with them.
    if (m_ShaderDataVBO != 0) QueueGlDelete(0xFFFFFFFFu, m_ShaderDataVBO);
}

void ParticleModel::InitGl() {
    Model::InitGl();
    if (m_VAO == -1) return;
    GL_CHECK(glBindVertexArray(static_cast<GLuint>(m_VAO)));
    if (m_ShaderDataVBO == 0) GL_CHECK(glGenBuffers(1, &m_ShaderDataVBO));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, m_ShaderDataVBO));
    for (GLuint column = 0; column < kInstanceColumns; ++column) {
        // Column 3 becomes attribute 7 at byte 48; eight columns fill the 128-byte stride.
        const GLuint attribute = 4 + column;
        GL_CHECK(glEnableVertexAttribArray(attribute));
        GL_CHECK(glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                       reinterpret_cast<void*>(static_cast<uintptr_t>(16 * column))));
        GL_CHECK(glVertexAttribDivisor(attribute, 1));
    }
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

void ParticleModel::ReleaseGpu() {
    if (m_ShaderDataVBO != 0) GL_CHECK(glDeleteBuffers(1, &m_ShaderDataVBO));
    // Zero lets a later InitGl generate a new buffer and keeps the destructor from queueing this
    // one.
    m_ShaderDataVBO = 0;
    Model::ReleaseGpu();
}
