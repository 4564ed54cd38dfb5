#pragma once
#include <GL/glew.h>

#include <vector>

#include "graphics/GlCheck.h"
#include "graphics/GlDelete.h"
#include "graphics/GraphicsBase.h"

class Shader;

// A GPU object owning one vertex array, one vertex buffer and the CPU copy of its
// vertices. GL objects are made lazily on the render thread (InitGl) and, when the
// model dies on any thread, handed to the deferred deletion list.
template <typename Vertex>
class ModelBase : public GraphicsBase {
public:
    ~ModelBase() override {
        QueueGlDelete(static_cast<GLuint>(m_VAO), static_cast<GLuint>(m_VBO));
    }

    void ReleaseGpu() override {
        if (m_VAO != -1) {
            GLuint vao = static_cast<GLuint>(m_VAO);
            GL_CHECK(glDeleteVertexArrays(1, &vao));
        }
        if (m_VBO != -1) {
            GLuint vbo = static_cast<GLuint>(m_VBO);
            GL_CHECK(glDeleteBuffers(1, &vbo));
        }
        m_VAO = -1;
        m_VBO = -1;
    }
    // The GL objects come back at the next draw or upload.
    void CreateGpu() override {}

    virtual void InitGl() = 0;

    int m_VAO = -1;
    int m_VBO = -1;
    std::vector<Vertex> m_Data;
    Shader* m_Shader = nullptr;
    bool m_DynamicBuffer = false;
    int m_DrawType = GL_TRIANGLES;
};
