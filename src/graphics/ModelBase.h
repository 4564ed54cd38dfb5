#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <initializer_list>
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

    // One float attribute of the vertex layout: its location, component count and
    // byte offset in Vertex.
    struct VertexAttribute {
        GLuint location;
        GLint components;
        size_t offset;
    };

protected:
    // Makes the vertex array and buffer from m_Data with the given layout.
    void CreateVertexArray(GLenum usage, std::initializer_list<VertexAttribute> attributes) {
        GLuint vao = 0, vbo = 0;
        GL_CHECK(glGenVertexArrays(1, &vao));
        GL_CHECK(glGenBuffers(1, &vbo));
        m_VAO = static_cast<int>(vao);
        m_VBO = static_cast<int>(vbo);
        GL_CHECK(glBindVertexArray(vao));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
        GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size() * sizeof(Vertex)), m_Data.data(),
                              usage));
        for (const VertexAttribute& a : attributes) {
            GL_CHECK(glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                           reinterpret_cast<const void*>(a.offset)));
            GL_CHECK(glEnableVertexAttribArray(a.location));
        }
        GL_CHECK(glBindVertexArray(0));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    }
    // Uploads m_Data again into the existing buffer.
    void RefillVertexBuffer() {
        if (m_VBO == -1 || m_Data.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_VBO));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size() * sizeof(Vertex)), m_Data.data(),
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

public:
    int m_VAO = -1;
    int m_VBO = -1;
    std::vector<Vertex> m_Data;
    Shader* m_Shader = nullptr;
    bool m_DynamicBuffer = false;
    int m_DrawType = GL_TRIANGLES;
};
